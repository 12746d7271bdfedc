// Web addresses from the game open in a new tab of the player's browser.
#include <emscripten/emscripten.h>

#include "engine/app/open_url.h"
#include "engine/core/log.h"
#include "engine/core/url.h"

namespace eng {

namespace {

// A new tab, never this one: the game keeps running behind it. With noopener
// the browser returns no window even when it opened one, so only an exception
// (or a blocked pop-up the browser reports as one) counts as a failure.
EM_JS(int, j36_open_tab, (const char* url), {
    try {
        window.open(UTF8ToString(url), "_blank", "noopener");
        return 1;
    } catch (e) {
        return 0;
    }
});

}  // namespace

bool openUrl(const std::string& url) {
    std::string why;
    if (!isOpenableUrl(url, &why)) {
        log::info("Address not opened, " + why + ": " + url);
        return false;
    }
    if (!j36_open_tab(url.c_str())) {
        log::error("Could not open " + url);
        return false;
    }
    return true;
}

}  // namespace eng

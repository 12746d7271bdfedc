#include <emscripten/emscripten.h>
#include <stb_image_write.h>

#include "engine/core/log.h"
#include "engine/platform/os.h"

namespace eng {

namespace {

// A new tab, never this one: the game keeps running behind it.
EM_JS(int, j36_open_tab, (const char* url), {
    try {
        window.open(UTF8ToString(url), "_blank", "noopener");
        return 1;  // with noopener the browser returns null even on success
    } catch (e) {
        return 0;
    }
});

}  // namespace

bool openUrl(const std::string& url) {
    if (j36_open_tab(url.c_str())) return true;
    log::error("Could not open " + url);
    return false;
}

bool writeJpeg(const Picture& pic, const std::string& path, int quality) {
    if (pic.width() <= 0 || pic.height() <= 0 ||
        !stbi_write_jpg(path.c_str(), pic.width(), pic.height(), 4, pic.pixels(), quality)) {
        log::error("Cannot write " + path);
        return false;
    }
    return true;
}

}  // namespace eng

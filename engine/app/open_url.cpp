/*
 * Puts isOpenableUrl in front of SDL_OpenURL, so a refused address never reaches the system
 * browser; either failure is logged and returned as false.
 */
#include "engine/app/open_url.h"

#include <SDL.h>

#include "engine/core/log.h"
#include "engine/core/url.h"

namespace eng {

bool openUrl(const std::string& url) {
    std::string why;
    if (!isOpenableUrl(url, &why)) {
        log::info("Address not opened, " + why + ": " + url);
        return false;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        log::error("Could not open " + url + ": " + SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace eng

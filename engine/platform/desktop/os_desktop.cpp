/*
 * Opens URLs with the system's handler and saves pictures as JPEG files, turning a failure of
 * either into a log line and a false return.
 */
#include <SDL.h>
#include <SDL_image.h>

#include "engine/core/log.h"
#include "engine/platform/os.h"

namespace eng {

bool openUrl(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    log::error("Could not open " + url + ": " + SDL_GetError());
    return false;
}

bool writeJpeg(const Picture& pic, const std::string& path, int quality) {
    // The surface borrows the picture's pixels instead of copying them, so pic must outlive it;
    // SDL_FreeSurface leaves them alone.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(pic.pixels()), pic.width(),
                                                        pic.height(), 32, pic.width() * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        log::error("Cannot write " + path + ": " + SDL_GetError());
        return false;
    }
    const int rc = IMG_SaveJPG(s, path.c_str(), quality);
    SDL_FreeSurface(s);
    if (rc != 0) {
        log::error("Cannot write " + path + ": " + IMG_GetError());
        return false;
    }
    return true;
}

}  // namespace eng

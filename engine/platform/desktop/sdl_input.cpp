/*
 * Turns one SDL event at a time into calls on the engine's Input, through a single switch that
 * keeps no state of its own. Mouse positions go over in window pixels, while finger positions pass
 * through fingerToCanvas first and arrive as canvas coordinates. Key presses become named actions,
 * and a paste ends in the same typeText call as ordinary text input. App and window events tell
 * Input when the game is suspended, in front or due for a redraw.
 */
#include "engine/platform/desktop/sdl_input.h"

namespace eng::sdl {

namespace {

/// Finger positions are normalised to the window; the letterbox mapping is in window pixels.
Vec2 fingerToCanvas(const Input& in, const SDL_TouchFingerEvent& f) {
    // Both sizes stay 0 when the event names no known window. The finger is then scaled straight
    // to the canvas without the letterbox mapping, so f.x = 0.5 lands at half of canvas::kWidth.
    int w = 0, h = 0;
    if (SDL_Window* win = SDL_GetWindowFromID(f.windowID)) SDL_GetWindowSize(win, &w, &h);
    if (w <= 0 || h <= 0) return {f.x * canvas::kWidth, f.y * canvas::kHeight};
    return in.windowToCanvas(f.x * float(w), f.y * float(h));
}

}  // namespace

void handleEvent(Input& in, const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            in.mouseDown(float(e.button.x), float(e.button.y));
            break;
        case SDL_MOUSEBUTTONUP:
            // Same filter as for the press, so a button whose press was skipped sends no stray
            // mouseUp.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            in.mouseUp(float(e.button.x), float(e.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            in.mouseMove(float(e.motion.x), float(e.motion.y));
            break;
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            int mx = 0, my = 0;
            // The pointer position comes from SDL's current mouse state; the event itself is read
            // only for its direction and amount.
            SDL_GetMouseState(&mx, &my);
            // A flipped wheel reports its amount with the sign reversed, so -1 becomes 1 here and
            // Input sees one convention.
            const float y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -float(e.wheel.y) : float(e.wheel.y);
            in.wheel(y, float(mx), float(my));
            break;
        }
        case SDL_FINGERDOWN:
            in.fingerDown(static_cast<long long>(e.tfinger.fingerId), fingerToCanvas(in, e.tfinger));
            break;
        case SDL_FINGERMOTION:
            in.fingerMove(static_cast<long long>(e.tfinger.fingerId), fingerToCanvas(in, e.tfinger));
            break;
        case SDL_FINGERUP:
            in.fingerUp(static_cast<long long>(e.tfinger.fingerId), fingerToCanvas(in, e.tfinger));
            break;
        case SDL_KEYDOWN:
            // Auto-repeat is dropped for every key below: holding Backspace or a zoom key acts
            // once per press.
            if (e.key.repeat) break;
            if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) in.backKey();
            if (e.key.keysym.sym == SDLK_F11) in.fullscreenKey();
            // The equals key counts as plus because on many layouts plus is its shifted symbol,
            // and this way zooming in needs no Shift.
            if (e.key.keysym.sym == SDLK_PLUS || e.key.keysym.sym == SDLK_EQUALS || e.key.keysym.sym == SDLK_KP_PLUS)
                in.zoomKey(1);
            if (e.key.keysym.sym == SDLK_MINUS || e.key.keysym.sym == SDLK_KP_MINUS) in.zoomKey(-1);
            if (e.key.keysym.sym == SDLK_BACKSPACE) in.pressBackspace();
            if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) in.pressEnter();
            if (e.key.keysym.sym == SDLK_v && (e.key.keysym.mod & KMOD_CTRL) && SDL_HasClipboardText()) {
                // SDL hands out a copy that the caller must release with SDL_free, after typeText
                // has read it.
                if (char* clip = SDL_GetClipboardText()) {
                    in.typeText(clip);
                    SDL_free(clip);
                }
            }
            break;
        case SDL_TEXTINPUT:
            in.typeText(e.text.text);
            break;
        case SDL_QUIT:
            in.quitEvent();
            break;
        case SDL_DROPBEGIN:
            in.dropBegin();
            break;
        case SDL_DROPFILE:
            if (e.drop.file) {
                in.dropFile(e.drop.file);
                // In SDL 2 the receiver of a drop event owns the file name, so the pointer is dead
                // once dropFile has returned and this line has run.
                SDL_free(e.drop.file);
            }
            break;
        case SDL_DROPCOMPLETE:
            in.dropComplete();
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            in.suspendEvent();
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            in.setInFront(true);
            break;
        case SDL_WINDOWEVENT:
            // A window event carries one code, so at most one of these three conditions holds; the
            // redraw below follows in any case.
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) in.suspendEvent();
            if (e.window.event == SDL_WINDOWEVENT_HIDDEN || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                in.setInFront(false);
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_RESTORED)
                in.setInFront(true);
            in.redrawEvent();  // exposure, resize: redraw
            break;
        default:
            break;
    }
}

}  // namespace eng::sdl

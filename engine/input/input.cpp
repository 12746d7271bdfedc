#include "engine/input/input.h"

namespace eng {

void Input::setWindowMapping(Vec2 offset, float scale) {
    mapOffset_ = offset;
    mapScale_ = scale > 0 ? scale : 1.f;
}

Vec2 Input::toCanvas(float wx, float wy) const {
    return {(wx - mapOffset_.x) / mapScale_, (wy - mapOffset_.y) / mapScale_};
}

Vec2 Input::fingerToCanvas(const SDL_TouchFingerEvent& f) const {
    // Finger positions are normalised to the window; the letterbox mapping is in window pixels.
    int w = 0, h = 0;
    if (SDL_Window* win = SDL_GetWindowFromID(f.windowID)) SDL_GetWindowSize(win, &w, &h);
    if (w <= 0 || h <= 0) return {f.x * canvas::kWidth, f.y * canvas::kHeight};
    return toCanvas(f.x * float(w), f.y * float(h));
}

void Input::pointerDown(Vec2 p) { queue_.push_back({Event::Down, p}); }
void Input::pointerMove(Vec2 p) { queue_.push_back({Event::Move, p}); }
void Input::pointerUp(Vec2 p) { queue_.push_back({Event::Up, p}); }

void Input::handleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            pointerDown(toCanvas(float(e.button.x), float(e.button.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            pointerUp(toCanvas(float(e.button.x), float(e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            pointerMove(toCanvas(float(e.motion.x), float(e.motion.y)));
            break;
        case SDL_FINGERDOWN:
            // The first finger is the primary pointer; others are ignored until it lifts.
            if (fingerDown_) break;
            fingerDown_ = true;
            primaryFinger_ = e.tfinger.fingerId;
            pointerDown(fingerToCanvas(e.tfinger));
            break;
        case SDL_FINGERMOTION:
            if (fingerDown_ && e.tfinger.fingerId == primaryFinger_)
                pointerMove(fingerToCanvas(e.tfinger));
            break;
        case SDL_FINGERUP:
            if (fingerDown_ && e.tfinger.fingerId == primaryFinger_) {
                fingerDown_ = false;
                pointerUp(fingerToCanvas(e.tfinger));
            }
            break;
        case SDL_KEYDOWN:
            if (e.key.repeat) break;
            if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) pendingBack_ = true;
            if (e.key.keysym.sym == SDLK_F11) pendingFullscreen_ = true;
            if (e.key.keysym.sym == SDLK_BACKSPACE) ++pendingBackspaces_;
            if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) pendingEnter_ = true;
            if (e.key.keysym.sym == SDLK_v && (e.key.keysym.mod & KMOD_CTRL) && SDL_HasClipboardText()) {
                if (char* clip = SDL_GetClipboardText()) {
                    typeText(clip);
                    SDL_free(clip);
                }
            }
            break;
        case SDL_TEXTINPUT:
            typeText(e.text.text);
            break;
        case SDL_QUIT:
            pendingQuit_ = true;
            break;
        case SDL_DROPBEGIN:
            dropOpen_ = true;
            dropping_.clear();
            break;
        case SDL_DROPFILE:
            if (e.drop.file) {
                dropping_.emplace_back(e.drop.file);
                SDL_free(e.drop.file);
            }
            // Without a begin (older window systems) every file is its own drop.
            if (!dropOpen_) {
                dropFiles(std::move(dropping_));
                dropping_.clear();
            }
            break;
        case SDL_DROPCOMPLETE:
            if (!dropping_.empty()) dropFiles(std::move(dropping_));
            dropping_.clear();
            dropOpen_ = false;
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            pendingSuspend_ = true;
            inFront_ = false;
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            inFront_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) pendingSuspend_ = true;
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN ||
                e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                inFront_ = false;
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_RESTORED)
                inFront_ = true;
            pendingRedraw_ = true;  // exposure, resize: redraw
            break;
        default:
            break;
    }
}

void Input::beginFrame() {
    // A finger resting still changes nothing; whatever it drives touches its nodes itself.
    active_ = pendingRedraw_ || !queue_.empty() || state_.up;
    pendingRedraw_ = false;
    state_.down = false;
    state_.up = false;
    // Apply moves up to the next button transition; take at most one transition.
    while (!queue_.empty()) {
        Event ev = queue_.front();
        if (ev.kind == Event::Move) {
            state_.position = ev.pos;
            queue_.pop_front();
            continue;
        }
        if (ev.kind == Event::Down) {
            if (state_.held) {  // a second down without an up: treat as a move
                state_.position = ev.pos;
                queue_.pop_front();
                continue;
            }
            state_.down = true;
            state_.held = true;
            state_.position = ev.pos;
            state_.pressPosition = ev.pos;
        } else {
            if (!state_.held) {  // stray up
                state_.position = ev.pos;
                queue_.pop_front();
                continue;
            }
            state_.up = true;
            state_.held = false;
            state_.position = ev.pos;
        }
        queue_.pop_front();
        break;
    }
    // One drop a frame, like button transitions: each batch gets its own handling.
    dropped_.clear();
    if (!drops_.empty()) {
        dropped_ = std::move(drops_.front());
        drops_.erase(drops_.begin());
        active_ = true;
    }
    typed_ = std::move(pendingTyped_);
    pendingTyped_.clear();
    backspaces_ = pendingBackspaces_;
    enter_ = pendingEnter_;
    pendingBackspaces_ = 0;
    pendingEnter_ = false;
    if (!typed_.empty() || backspaces_ || enter_) active_ = true;
    back_ = pendingBack_;
    fullscreen_ = pendingFullscreen_;
    quit_ = quit_ || pendingQuit_;
    suspended_ = pendingSuspend_;
    pendingBack_ = pendingFullscreen_ = pendingSuspend_ = false;
    active_ = active_ || back_ || fullscreen_ || state_.up;
}

void Input::typeText(const std::string& utf8) {
    // A paste may hold line breaks and tabs; a one-line field takes none.
    for (char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) pendingTyped_.push_back(c);
}

void Input::dropFiles(std::vector<std::string> paths) {
    if (!paths.empty()) drops_.push_back(std::move(paths));
}

}  // namespace eng

#include "engine/input/input.h"

namespace eng {

void Input::setWindowMapping(Vec2 offset, float scale) {
    mapOffset_ = offset;
    mapScale_ = scale > 0 ? scale : 1.f;
}

Vec2 Input::toCanvas(float wx, float wy) const {
    return {(wx - mapOffset_.x) / mapScale_, (wy - mapOffset_.y) / mapScale_};
}

void Input::pointerDown(Vec2 p) { queue_.push_back({Event::Down, p}); }
void Input::pointerMove(Vec2 p) { queue_.push_back({Event::Move, p}); }
void Input::pointerUp(Vec2 p) { queue_.push_back({Event::Up, p}); }

void Input::mouseDown(float wx, float wy) { pointerDown(toCanvas(wx, wy)); }
void Input::mouseMove(float wx, float wy) { pointerMove(toCanvas(wx, wy)); }
void Input::mouseUp(float wx, float wy) { pointerUp(toCanvas(wx, wy)); }

void Input::fingerDown(long long finger, Vec2 p) {
    if (fingerDown_) {
        if (!secondDown_ && finger != primaryFinger_) {
            secondDown_ = true;
            secondFinger_ = finger;
            second_ = p;
        }
        return;
    }
    fingerDown_ = true;
    primaryFinger_ = finger;
    pointerDown(p);
}

void Input::fingerMove(long long finger, Vec2 p) {
    if (secondDown_ && finger == secondFinger_) second_ = p;
    if (fingerDown_ && finger == primaryFinger_) pointerMove(p);
}

void Input::fingerUp(long long finger, Vec2 p) {
    if (secondDown_ && finger == secondFinger_) {
        secondDown_ = false;
        second_ = p;
        return;
    }
    if (!fingerDown_ || finger != primaryFinger_) return;
    fingerDown_ = false;
    // The pinch ends with the first finger too: the second never becomes the pointer.
    secondDown_ = false;
    pointerUp(p);
}

void Input::dropBegin() {
    dropOpen_ = true;
    dropping_.clear();
}

void Input::dropFile(std::string path) {
    dropping_.push_back(std::move(path));
    // Without a begin (older window systems) every file is its own drop.
    if (!dropOpen_) {
        dropFiles(std::move(dropping_));
        dropping_.clear();
    }
}

void Input::dropComplete() {
    if (!dropping_.empty()) dropFiles(std::move(dropping_));
    dropping_.clear();
    dropOpen_ = false;
}

void Input::wheel(float notches, float wx, float wy) {
    pendingWheel_ += notches;
    pendingWheelAt_ = toCanvas(wx, wy);
}

void Input::beginFrame() {
    zoomByWheel_ = pendingWheel_ != 0;
    zoom_ = pendingWheel_ + float(pendingZoomKeys_);
    zoomAt_ = zoomByWheel_ ? pendingWheelAt_ : state_.position;
    pendingWheel_ = 0;
    pendingZoomKeys_ = 0;
    // A finger resting still changes nothing; whatever it drives touches its nodes itself.
    active_ = pendingRedraw_ || !queue_.empty() || state_.up || zoom_ != 0 || secondDown_;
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

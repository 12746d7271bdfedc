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
    if (fingerDown_) return;
    fingerDown_ = true;
    primaryFinger_ = finger;
    pointerDown(p);
}

void Input::fingerMove(long long finger, Vec2 p) {
    if (fingerDown_ && finger == primaryFinger_) pointerMove(p);
}

void Input::fingerUp(long long finger, Vec2 p) {
    if (!fingerDown_ || finger != primaryFinger_) return;
    fingerDown_ = false;
    pointerUp(p);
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
    back_ = pendingBack_;
    fullscreen_ = pendingFullscreen_;
    quit_ = quit_ || pendingQuit_;
    suspended_ = pendingSuspend_;
    pendingBack_ = pendingFullscreen_ = pendingSuspend_ = false;
    active_ = active_ || back_ || fullscreen_ || state_.up;
}

}  // namespace eng

/*
 * Turns press, release and click calls into listener calls, a scale change and an image tint.
 * State changes go through setPressed and setInteractable, which finish in applyTint, so the tint
 * follows from the two flags.
 */
#include "engine/ui/button.h"

#include <algorithm>

#include "engine/app/engine.h"
#include "engine/scene/node.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_router.h"

namespace eng {

Button::~Button() { engine().ui().forget(this); }

int Button::addListener(Listener fn) {
    const int id = nextId_++;
    listeners_.emplace_back(id, std::move(fn));
    return id;
}

void Button::removeListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void Button::removeAllListeners() { listeners_.clear(); }

void Button::setInteractable(bool on) {
    if (on == interactable_) return;
    interactable_ = on;
    // interactable_ is already false here, so the release paints the disabled tint; the call below
    // covers a button that was not pressed.
    if (!on) setPressed(false);
    applyTint();
}

void Button::setTargetImage(Image* img) {
    if (img == target_) return;
    // The old target no longer shows this button's state.
    if (Image* old = targetImage(); old && old != img) old->setTransitionTint(Color::white());
    target_ = img;
    applyTint();
}

Image* Button::targetImage() const { return target_ ? target_ : node().get<Image>(); }

void Button::click() {
    ++clicks_;
    // A listener may remove itself or others, or add new ones (a screen that
    // rebinds its buttons); they take effect from the next click.
    const auto copy = listeners_;
    for (const auto& l : copy)
        if (l.second) l.second();
}

void Button::setPressed(bool on) {
    if (on == pressed_) return;
    pressed_ = on;
    Node& n = node();
    if (on) {
        scaleAtPress_ = n.localScale();
        scaleWhilePressed_ = {scaleAtPress_.x * pressedScale, scaleAtPress_.y * pressedScale, scaleAtPress_.z};
        n.setLocalScale(scaleWhilePressed_);
        // Runs after the scale is set but before the pressed tint is applied.
        if (onPress) onPress();
    } else if (n.localScale() == scaleWhilePressed_) {
        n.setLocalScale(scaleAtPress_);
    }
    applyTint();
}

void Button::onActiveChanged(bool activeInHierarchy) {
    // A button hidden mid-press would otherwise reappear shrunken and tinted.
    if (!activeInHierarchy) setPressed(false);
}

void Button::applyTint() {
    Image* img = targetImage();
    if (!img) return;
    // Disabled wins over pressed.
    img->setTransitionTint(!interactable_ ? disabledTint : pressed_ ? pressedTint : normalTint);
}

}  // namespace eng

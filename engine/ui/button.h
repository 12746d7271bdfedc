#pragma once
// Button: clicks on release over the same button when no drag began (see
// UiRouter). Listeners are identified by the id add() returns, so they can be
// removed one by one or all at once. While pressed, the target image gets the
// pressed tint; a non-interactable button ignores the pointer and shows the
// disabled tint.
#include <functional>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace eng {

class Image;

class Button : public Component {
public:
    using Listener = std::function<void()>;

    int addListener(Listener fn);
    void removeListener(int id);
    void removeAllListeners();
    std::size_t listenerCount() const { return listeners_.size(); }

    bool interactable() const { return interactable_; }
    void setInteractable(bool on);

    /// Image whose transition tint shows the button state; defaults to the node's own Image.
    void setTargetImage(Image* img) { target_ = img; }
    Image* targetImage() const;

    Color normalTint = Color::white();
    Color pressedTint = Color::rgb8(200, 200, 200);
    Color disabledTint = Color::rgb8(200, 200, 200, 128);
    /// Scale while pressed (a small squash reads well on touch screens).
    float pressedScale = 0.96f;

    /// Runs every listener (a copy of the list, so listeners may change it).
    void click();
    /// Router hooks.
    void setPressed(bool pressed);
    bool pressed() const { return pressed_; }
    int clickCount() const { return clicks_; }

private:
    void applyTint();
    std::vector<std::pair<int, Listener>> listeners_;
    int nextId_ = 1;
    bool interactable_ = true;
    bool pressed_ = false;
    Image* target_ = nullptr;
    int clicks_ = 0;
};

}  // namespace eng

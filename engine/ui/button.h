#pragma once
// Button: clicks on release over the same button when no drag began (see
// UiRouter). Listeners are identified by the id add() returns, so they can be
// removed one by one or all at once. While pressed, the target image gets the
// pressed tint and the node shrinks to pressedScale; a non-interactable button
// ignores the pointer and shows the disabled tint. Main thread only.
#include <functional>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace eng {

class Image;

class Button : public Component {
public:
    using Listener = std::function<void()>;

    ~Button() override;

    /// Returns an id (> 0, never reused by this button) for removeListener.
    int addListener(Listener fn);
    /// Unknown ids are ignored.
    void removeListener(int id);
    void removeAllListeners();
    std::size_t listenerCount() const { return listeners_.size(); }

    bool interactable() const { return interactable_; }
    /// Switching off while pressed releases the button without a click.
    void setInteractable(bool on);

    /// Image whose transition tint shows the button state; defaults to the node's
    /// own Image. Not owned; it must outlive the button (or be reset first).
    void setTargetImage(Image* img);
    Image* targetImage() const;

    Color normalTint = Color::white();
    Color pressedTint = Color::rgb8(200, 200, 200);
    Color disabledTint = Color::rgb8(200, 200, 200, 128);
    /// Scale while pressed, relative to the scale at the press (a small squash
    /// reads well on touch screens).
    float pressedScale = 0.96f;
    /// Runs when a finger or the button goes down on it, before any click
    /// (which may never come: a drag, a release elsewhere). Starts work the
    /// click would wait on.
    Listener onPress;

    /// Runs every listener, in the order they were added, over a copy of the
    /// list so listeners may add or remove listeners. Runs whatever the
    /// interactable flag says: it is also the programmatic click; the router
    /// checks interactable before calling it.
    void click();
    /// Router hooks. Releasing restores the scale the node had at the press,
    /// unless something else changed the scale in between (then it is left alone).
    void setPressed(bool pressed);
    bool pressed() const { return pressed_; }
    /// Clicks so far (listeners may be empty).
    int clickCount() const { return clicks_; }

    void start() override { applyTint(); }
    void onActiveChanged(bool activeInHierarchy) override;

private:
    void applyTint();
    std::vector<std::pair<int, Listener>> listeners_;
    int nextId_ = 1;
    bool interactable_ = true;
    bool pressed_ = false;
    Image* target_ = nullptr;
    int clicks_ = 0;
    Vec3 scaleAtPress_{1, 1, 1};
    Vec3 scaleWhilePressed_{1, 1, 1};
};

}  // namespace eng

#include "engine/app/engine.h"

#include <algorithm>
#include <limits>

#include "engine/anim/tween.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/display.h"
#include "engine/routine/routine.h"
#include "engine/scene/canvas.h"
#include "engine/store/memory_store.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_router.h"

namespace eng {

Engine::Engine()
    : root_(makeNode("root")),
      input_(std::make_unique<Input>()),
      ui_(std::make_unique<UiRouter>(*this)),
      tweens_(std::make_unique<Tweens>()),
      routines_(std::make_unique<Routines>(clock_)),
      physics_(std::make_unique<Physics>(*this)),
      store_(std::make_unique<MemoryStore>()),
      http_(std::make_unique<NullHttp>()),
      assets_(std::make_unique<LocalAssets>()),
      audio_(std::make_unique<RecordingAudio>()),
      haptics_(std::make_unique<RecordingHaptics>()) {}

Engine::~Engine() {
    // Routines may point at components; end them before the tree goes.
    routines_->stopAll();
    root_.reset();
}

Node* Engine::makeNode(std::string name) { return new Node(this, std::move(name)); }

Node& Engine::createRootCanvas(std::string name, int sortingOrder) {
    Node& n = root_->createChild(std::move(name));
    n.setSize({canvas::kWidth, canvas::kHeight});
    n.setLocalScale(1.f / canvas::kUnitsPerWorld);
    n.add<Canvas>(sortingOrder, true);
    return n;
}

void Engine::registerComponent(Component* c) {
    c->creationSeq_ = ++seq_;
    c->startSlot_ = unsigned(unstarted_.size());
    unstarted_.push_back(c);
    if (c->wantsUpdate()) {
        c->updateSlot_ = unsigned(updatables_.size());
        updatables_.push_back(c);
    }
    if (c->isLayoutGroup()) {
        c->layoutSlot_ = unsigned(layoutGroups_.size());
        layoutGroups_.push_back(c);
    }
}

void Engine::unregisterComponent(Component* c) {
    // Slots, not searches: tearing down a scene of many thousand components stays linear.
    if (c->updateSlot_ != Component::kNoSlot) {
        updatables_[c->updateSlot_] = nullptr;  // compacted after the update pass
        c->updateSlot_ = Component::kNoSlot;
        updateHoles_ = true;
    }
    if (c->startSlot_ != Component::kNoSlot) {
        unstarted_[c->startSlot_] = nullptr;
        c->startSlot_ = Component::kNoSlot;
        unstartedHoles_ = true;
    }
    if (c->layoutSlot_ != Component::kNoSlot) {
        layoutGroups_[c->layoutSlot_] = nullptr;
        c->layoutSlot_ = Component::kNoSlot;
        layoutHoles_ = true;
    }
}

bool Engine::layoutWaiting() {
    if (layoutHoles_) {
        std::erase(layoutGroups_, nullptr);
        for (std::size_t i = 0; i < layoutGroups_.size(); ++i) layoutGroups_[i]->layoutSlot_ = unsigned(i);
        layoutHoles_ = false;
    }
    for (Component* c : layoutGroups_) {
        // The same groups the layout pass would lay out: enabled, shown, changed.
        if (!c->enabled() || !c->node().activeInHierarchy()) continue;
        if (static_cast<LayoutGroup*>(c)->needsLayout()) return true;
    }
    return false;
}

void Engine::queueStart(Component* c) {
    if (c->started_ || c->startSlot_ != Component::kNoSlot) return;
    c->startSlot_ = unsigned(unstarted_.size());
    unstarted_.push_back(c);
    unstartedUnordered_ = true;
}

double Engine::idleWait() const {
    // A frame that changed something is followed by one more: whatever moves
    // (particles, a fling, an effect) changes every frame, so only a frame
    // that changed nothing shows that all is still.
    if (dirty_ || changed_ || input_->hasQueued()) return 0;
    const double tween = tweens_->secondsUntilMoving();
    if (tween <= 0) return 0;
    // Tweens waiting out their delays: the app sleeps until the first moves.
    double t = std::min({wakeAt_, routines_->nextDue(), clock_.now() + tween});
    // Transfers in flight are polled a few times a second at most.
    if (http_->pending() > 0) t = std::min(t, clock_.now() + 0.02);
    if (t == std::numeric_limits<double>::infinity()) return -1;
    return std::max(0.0, t - clock_.now());
}

void Engine::skipIdle(double seconds) {
    clock_.skip(seconds);
    tweens_->waitOut(float(seconds));  // delays are time too
}

void Engine::frame(double dt) {
    clock_.advance(dt);
    wakeAt_ = std::numeric_limits<double>::infinity();
    // 1. input
    input_->beginFrame();
    if (input_->activeThisFrame()) dirty_ = true;
    if (input_->quitRequested()) quit_ = true;
    if (input_->backPressed() && onBack) onBack();
    if (input_->fullscreenToggled() && display_) display_->toggleFullscreen();
    if (!input_->droppedThisFrame().empty() && onDrop) onDrop(input_->droppedThisFrame());
    if (input_->suspendedThisFrame()) {
        store_->flush();
        if (onSuspend) onSuspend();
    }
    // 2. UI routing
    ui_->route();
    // 3. scene start for components not started yet (creation order), then
    //    updates in creation order; components added during the pass wait a frame.
    //    Components of hidden or disabled nodes leave the queue until they are
    //    shown or enabled, so thousands of culled cards cost nothing a frame.
    stats_ = {};
    if (unstartedUnordered_) {
        // Queued again out of order: starts still go in creation order.
        std::erase(unstarted_, nullptr);
        std::stable_sort(unstarted_.begin(), unstarted_.end(),
                         [](const Component* a, const Component* b) { return a->creationSeq_ < b->creationSeq_; });
        for (std::size_t i = 0; i < unstarted_.size(); ++i) unstarted_[i]->startSlot_ = unsigned(i);
        unstartedUnordered_ = false;
    }
    for (std::size_t i = 0; i < unstarted_.size(); ++i) {
        Component* c = unstarted_[i];
        ++stats_.startVisited;
        if (!c) continue;
        unstarted_[i] = nullptr;
        c->startSlot_ = Component::kNoSlot;
        unstartedHoles_ = true;
        if (!c->enabled() || !c->node().activeInHierarchy()) continue;  // dormant until shown or enabled
        c->started_ = true;
        c->start();
    }
    if (unstartedHoles_) {
        std::erase(unstarted_, nullptr);
        for (std::size_t i = 0; i < unstarted_.size(); ++i) unstarted_[i]->startSlot_ = unsigned(i);
        unstartedHoles_ = false;
    }
    const std::size_t n = updatables_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = updatables_[i];
        if (!c || !c->started_ || !c->enabled() || !c->node().activeInHierarchy()) continue;
        ++stats_.updateVisited;
        c->update();
    }
    if (updateHoles_) {
        std::erase(updatables_, nullptr);
        for (std::size_t i = 0; i < updatables_.size(); ++i) updatables_[i]->updateSlot_ = unsigned(i);
        updateHoles_ = false;
    }
    // 4. routines on seconds
    routines_->resumeTimed();
    // 5. tweens
    // Only a tween that moved changes the picture: one waiting out its delay does not.
    if (tweens_->advance(float(clock_.dt()))) dirty_ = true;
    // 6. layouts
    if (layoutWaiting()) runLayouts(*root_);
    // 7. render
    if (display_ && dirty_) {
        display_->render(*this);
        ++drawn_;
    }
    changed_ = dirty_;
    dirty_ = false;
    // 8. end of frame routines
    routines_->resumeEndOfFrame();
    // 9. store commit
    store_->commitFrame();
    http_->poll();
    assets_->poll();
    // The audio device goes quiet after a while of silence, and asks for a
    // frame when it is time to look again.
    wakeAt(audio_->tick(clock_.now()));
}

void Engine::run(double seconds, double dt) {
    const double end = clock_.now() + seconds - 1e-9;
    while (clock_.now() < end) frame(dt);
}

Vec3 Engine::screenToWorld(Vec2 s) {
    return {(s.x - canvas::kWidth / 2) / canvas::kUnitsPerWorld, (canvas::kHeight / 2 - s.y) / canvas::kUnitsPerWorld, 0};
}

Vec2 Engine::worldToScreen(Vec3 w) {
    return {w.x * canvas::kUnitsPerWorld + canvas::kWidth / 2, canvas::kHeight / 2 - w.y * canvas::kUnitsPerWorld};
}

std::string Engine::version() { return J36_VERSION; }

Engine& Component::engine() const { return node_->engine(); }

void Component::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (!node_) return;
    if (on && !started_ && node_->activeInHierarchy()) node_->engine().queueStart(this);
    node_->touch();
}

}  // namespace eng

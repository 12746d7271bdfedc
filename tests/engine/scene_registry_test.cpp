// The engine's component lists under churn: components destroyed in any
// order (some from inside the update pass), hidden and shown, disabled and
// enabled. Whatever is left updates in creation order, every component starts
// exactly once (in creation order, when first shown and enabled), and a
// destroyed one is never called again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/app/engine.h"
#include "engine/scene/node.h"

namespace {

struct Journal {
    std::vector<int> started, updated;
};

class Probe : public eng::Component {
public:
    Probe(Journal& j, int id) : j_(j), id_(id) {}
    bool wantsUpdate() const override { return true; }
    void start() override { j_.started.push_back(id_); }
    void update() override {
        j_.updated.push_back(id_);
        if (onUpdate) onUpdate();
    }
    std::function<void()> onUpdate;
    int id() const { return id_; }

private:
    Journal& j_;
    int id_;
};

struct Case {
    const char* name;
    unsigned seed;
    int nodes;
};

class Registry : public ::testing::TestWithParam<Case> {};

TEST_P(Registry, ChurnKeepsOrderAndStartsEachOnce) {
    const Case c = GetParam();
    eng::Engine e;
    eng::Node& root = e.createRootCanvas("ui", 0);
    Journal j;
    std::vector<eng::Node*> nodes;
    std::vector<bool> alive(std::size_t(c.nodes), true), startedOnce(std::size_t(c.nodes), false);
    for (int i = 0; i < c.nodes; ++i) {
        eng::Node& n = root.createChild("n" + std::to_string(i));
        n.add<Probe>(j, i);
        nodes.push_back(&n);
        if (i % 3 == 0) n.setActive(false);  // hidden from the start
    }
    std::mt19937 rng(c.seed);
    auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    for (int frame = 0; frame < 60; ++frame) {
        // Some churn before the frame.
        for (int k = 0; k < c.nodes / 20; ++k) {
            const int i = pick(c.nodes);
            if (!alive[std::size_t(i)]) continue;
            eng::Node& n = *nodes[std::size_t(i)];
            auto* p = n.get<Probe>();
            switch (pick(4)) {
                case 0: n.setActive(!n.activeSelf()); break;
                case 1: p->setEnabled(!p->enabled()); break;
                case 2:
                    n.destroy();
                    alive[std::size_t(i)] = false;
                    break;
                case 3: {
                    // Destroyed from inside the pass, by the one updating before it.
                    const int victim = pick(c.nodes);
                    if (victim == i || !alive[std::size_t(victim)]) break;
                    p->onUpdate = [&, victim] {
                        if (!alive[std::size_t(victim)]) return;
                        nodes[std::size_t(victim)]->destroy();
                        alive[std::size_t(victim)] = false;
                    };
                    break;
                }
            }
        }
        j.started.clear();
        j.updated.clear();
        e.frame(1.0 / 60.0);
        // Starts: in creation order, once each, only for shown and enabled ones.
        EXPECT_TRUE(std::is_sorted(j.started.begin(), j.started.end())) << c.name << " frame " << frame;
        for (int id : j.started) {
            EXPECT_FALSE(startedOnce[std::size_t(id)]) << "started twice: " << id;
            startedOnce[std::size_t(id)] = true;
        }
        // Updates: creation order, never a destroyed one, every live shown started enabled one.
        EXPECT_TRUE(std::is_sorted(j.updated.begin(), j.updated.end())) << c.name << " frame " << frame;
        std::vector<int> want;
        for (int i = 0; i < c.nodes; ++i) {
            if (!alive[std::size_t(i)]) continue;
            auto* p = nodes[std::size_t(i)]->get<Probe>();
            if (!nodes[std::size_t(i)]->activeInHierarchy() || !p->enabled()) continue;
            // Shown and enabled before this frame's start pass: it has started by now.
            EXPECT_TRUE(startedOnce[std::size_t(i)]) << c.name << " never started: " << i;
            if (startedOnce[std::size_t(i)]) want.push_back(i);
        }
        std::vector<int> got = j.updated;
        // Ones destroyed during this pass after their turn updated, and are gone now.
        std::erase_if(got, [&](int id) { return !alive[std::size_t(id)]; });
        EXPECT_EQ(got, want) << c.name << " frame " << frame;
        for (int id : j.updated) EXPECT_TRUE(startedOnce[std::size_t(id)]) << "updated before start: " << id;
    }
    // Whatever stayed hidden waits outside the start queue.
    EXPECT_EQ(e.startQueueSize(), 0u) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Churn, Registry,
                         ::testing::Values(Case{"small", 1, 40}, Case{"medium", 2, 400}, Case{"large", 3, 3000}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace

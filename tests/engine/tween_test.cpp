// Value animations: easing curves, start value after the delay, completion
// order and chaining, killing without completion, fades, dead targets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/tween.h"
#include "engine/app/engine.h"
#include "engine/scene/canvas.h"
#include "engine/scene/node.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace {

using eng::Ease;
using eng::Node;
using eng::Vec2;
using eng::Vec3;

// t may lie outside 0..1, as the last row of the table uses.
struct EaseCase {
    Ease ease;
    float t, expected;
};

TEST(TweenEase, KnownValues) {
    // The values follow from the formulas. OutQuad is 1 - (1-t)^2, so 0.25 gives 1 - 0.5625 =
    // 0.4375. The first arc of the bounce is 7.5625 t^2, so 0.2 gives 0.3025. The two points of
    // OutBack above 1 are its overshoot.
    const EaseCase cases[] = {
        {Ease::Linear, 0.f, 0.f},        {Ease::Linear, 0.3f, 0.3f},          {Ease::Linear, 1.f, 1.f},
        {Ease::OutQuad, 0.25f, 0.4375f}, {Ease::OutQuad, 0.5f, 0.75f},        {Ease::OutQuad, 1.f, 1.f},
        // 1 + 2.70158 (t-1)^3 + 1.70158 (t-1)^2
        {Ease::OutBack, 0.f, 0.f},       {Ease::OutBack, 0.5f, 1.0876975f},   {Ease::OutBack, 0.8f, 1.0464506f},
        {Ease::OutBack, 1.f, 1.f},
        // The four arcs of the bounce.
        {Ease::OutBounce, 0.2f, 0.3025f}, {Ease::OutBounce, 0.5f, 0.765625f}, {Ease::OutBounce, 0.8f, 0.94f},
        {Ease::OutBounce, 0.95f, 0.98453125f}, {Ease::OutBounce, 1.f, 1.f},
        // Outside 0..1 the curve is held at its ends.
        {Ease::OutBack, -0.5f, 0.f},     {Ease::OutQuad, 1.5f, 1.f},
    };
    for (const EaseCase& c : cases)
        EXPECT_NEAR(eng::applyEase(c.ease, c.t), c.expected, 1e-5f) << int(c.ease) << " at t=" << c.t;
}

TEST(TweenEase, OutBackOvershootsAndBounceNeverDoes) {
    float peak = 0, bounceMax = 0;
    // Samples the curves in steps of a hundredth. The peak need not fall on a sample, hence the
    // tolerance; the bounce gets none, as even a rounding error above 1 would show as an
    // overshoot.
    for (int i = 0; i <= 100; ++i) {
        peak = std::max(peak, eng::applyEase(Ease::OutBack, i / 100.f));
        bounceMax = std::max(bounceMax, eng::applyEase(Ease::OutBounce, i / 100.f));
    }
    EXPECT_NEAR(peak, 1.1f, 0.01f);  // the classic 10% overshoot of s = 1.70158
    EXPECT_LE(bounceMax, 1.f);
}

// The engine is declared first because the other three members are references into it and members
// are built in order. Tests move time with tw.advance(), so only the tweens run and no frame is
// drawn.
class TweenTest : public ::testing::Test {
protected:
    eng::Engine engine;
    eng::Tweens& tw = engine.tweens();
    Node& canvas = engine.createRootCanvas("canvas", 0);
    Node& node = canvas.createChild("node");
};

TEST_F(TweenTest, StartValueIsReadWhenTheDelayEnds) {
    int completed = 0;
    // The node is at 0 now but at -1 when the delay ends. Halfway from -1 to 1 is 0, while a start
    // value read at this call would give 0.5 there.
    tw.move(node, {1, 0, 0}, 1.f).setDelay(0.5f).setEase(Ease::Linear).onComplete([&] { ++completed; });
    tw.advance(0.25f);
    EXPECT_EQ(node.worldPosition(), Vec3(0, 0, 0)) << "nothing moves during the delay";
    node.setWorldPosition({-1, 0, 0});  // moved by someone else while the tween waits
    tw.advance(0.25f);                  // delay over, no time left for the animation
    EXPECT_NEAR(node.worldPosition().x, -1.f, 1e-5f);
    tw.advance(0.5f);
    EXPECT_NEAR(node.worldPosition().x, 0.f, 1e-5f) << "halfway from where it was when it started";
    EXPECT_EQ(completed, 0);
    tw.advance(0.5f);
    EXPECT_NEAR(node.worldPosition().x, 1.f, 1e-5f);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(tw.count(), 0);
    tw.advance(1.f);
    EXPECT_EQ(completed, 1) << "completes once";
}

TEST_F(TweenTest, TimeLeftOverFromTheDelayGoesIntoTheAnimation) {
    // An advance of 0.75 s spends 0.5 on the delay and 0.25 on the move, a quarter of the way to
    // 100. Dropping the rest would make delayed tweens late by up to a frame.
    tw.moveAnchored(node, {100, 0}, 1.f).setDelay(0.5f).setEase(Ease::Linear);
    tw.advance(0.75f);
    EXPECT_NEAR(node.anchoredPosition().x, 25.f, 1e-4f);
}

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
    tw.moveAnchored(node, {100, 0}, 1.f);
    // Half the time under OutQuad is 1 - 0.5^2 = 0.75 of the way. A linear default would give 50.
    tw.advance(0.5f);
    EXPECT_NEAR(node.anchoredPosition().x, 75.f, 1e-4f);
}

TEST_F(TweenTest, EachKindDrivesItsProperty) {
    node.setAnchoredPosition({7, 3});
    tw.moveAnchoredY(node, 103, 1.f).setEase(Ease::Linear);
    Node& s = canvas.createChild("s");
    tw.scale(s, {1, 1, 0}, 1.f).setEase(Ease::Linear);
    // Set after the tween was made, yet it is the start value: even without a delay the start is
    // read on the first advance. Read earlier, x would run from 1 to 1 and never be 0.5.
    s.setLocalScale(0.f);
    std::vector<float> values;
    tw.value(10, 20, 1.f, [&](float v) { values.push_back(v); }).setEase(Ease::Linear);
    tw.advance(0.5f);
    EXPECT_EQ(node.anchoredPosition().x, 7.f) << "anchored y leaves x alone";
    EXPECT_NEAR(node.anchoredPosition().y, 53.f, 1e-4f);
    EXPECT_NEAR(s.localScale().x, 0.5f, 1e-5f) << "started from the scale set before the first advance";
    EXPECT_NEAR(s.localScale().z, 0.f, 1e-5f);
    tw.advance(0.5f);
    // Compared exactly: the last step must land on the end value itself, with no rounding left
    // over.
    EXPECT_EQ(node.anchoredPosition(), Vec2(7, 103));
    EXPECT_EQ(s.localScale(), Vec3(1, 1, 0));
    // The callback runs once per advance, and the last call gets the end value. There is no extra
    // call with the start value 10.
    EXPECT_EQ(values, (std::vector<float>{15.f, 20.f}));
}

TEST_F(TweenTest, ZeroDurationCompletesOnTheFirstAdvance) {
    int completed = 0;
    tw.scale(node, 3.f, 0.f).onComplete([&] { ++completed; });
    EXPECT_EQ(completed, 0) << "nothing happens before the frame's tween step";
    // Even an advance of no time at all applies the end value and completes a tween of zero
    // duration.
    tw.advance(0.f);
    EXPECT_EQ(node.localScale(), Vec3(3, 3, 3));
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, CompletionsRunInStartOrderAfterTheirFinalValue) {
    std::vector<std::string> log;
    Node& a = canvas.createChild("a");
    Node& b = canvas.createChild("b");
    // The callback logs the scale it finds, which proves that the end value is applied before it
    // runs. int() cuts off the fraction, so a scale just short of 2 would log as 1.
    tw.scale(b, 2.f, 0.2f).onComplete([&] { log.push_back("b at " + std::to_string(int(b.localScale().x))); });
    tw.scale(a, 4.f, 0.1f).onComplete([&] { log.push_back("a at " + std::to_string(int(a.localScale().x))); });
    for (int i = 0; i < 12; ++i) tw.advance(1.f / 60.f);  // both are over by 0.2 s
    // Here a ends first because it is shorter, although b was started first. Start order decides
    // only between tweens that end in the same advance, as below.
    EXPECT_EQ(log, (std::vector<std::string>{"a at 4", "b at 2"}));

    log.clear();
    tw.scale(b, 1.f, 0.1f).onComplete([&] { log.push_back("b"); });
    tw.scale(a, 1.f, 0.1f).onComplete([&] { log.push_back("a"); });
    tw.advance(0.5f);  // same frame: the one started first completes first
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));
}

TEST_F(TweenTest, RoundDurationsEndOnTheirFrame) {
    int completed = 0;
    tw.scale(node, 2.f, 0.2f).onComplete([&] { ++completed; });
    // Eleven frames make 0.183 s of the 0.2, so the tween must still be running. This bounds the
    // rounding allowance from the other side: it may not end a tween a frame early.
    for (int i = 0; i < 11; ++i) tw.advance(1.f / 60.f);
    EXPECT_EQ(completed, 0);
    tw.advance(1.f / 60.f);  // 12 x 1/60 sums a hair under 0.2 in float
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, CompletionMayChainAndKillSafely) {
    std::vector<std::string> log;
    Node& other = canvas.createChild("other");
    Node& cover = canvas.createChild("cover");
    auto& img = cover.add<eng::Image>();
    img.setAlpha(0.f);
    // The fade-in/fade-out chain of a level change, plus a tween killed by a completion.
    tw.fade(cover, 1.f, 0.15f).onComplete([&] {
        log.push_back("in");
        // Both tweens end in this same advance. The fade was started first, so its completion runs
        // while the other has yet to take its last step, and the kill must still stop it.
        tw.killTarget(other);
        // Starts a tween while the tweens are being advanced. It must be added without upsetting
        // the pass and must get none of this advance's time.
        tw.fade(cover, 0.f, 0.1f).onComplete([&] { log.push_back("out"); });
    });
    tw.scale(other, 5.f, 0.15f).setId(7).onComplete([&] { log.push_back("other"); });
    tw.advance(0.15f);
    EXPECT_EQ(log, (std::vector<std::string>{"in"}));
    EXPECT_FLOAT_EQ(img.alpha(), 1.f);
    EXPECT_NE(other.localScale().x, 5.f) << "killed before it could apply its end value";
    EXPECT_FALSE(tw.isRunning(7));
    EXPECT_EQ(tw.count(), 1) << "only the chained fade-out is left";
    EXPECT_FLOAT_EQ(img.alpha(), 1.f) << "the chained tween waits for the next frame";
    tw.advance(0.05f);
    EXPECT_GT(img.alpha(), 0.f);
    EXPECT_LT(img.alpha(), 1.f);
    tw.advance(0.05f);
    EXPECT_FLOAT_EQ(img.alpha(), 0.f);
    EXPECT_EQ(log, (std::vector<std::string>{"in", "out"}));
}

TEST_F(TweenTest, KillByIdStopsWithoutEndValueOrCompletion) {
    int completed = 0;
    Node& m1 = canvas.createChild("m1");
    Node& m2 = canvas.createChild("m2");
    tw.scale(node, 2.f, 1.f).setId(101).onComplete([&] { ++completed; });
    // Shares id 105 with the next tween and is still in its delay at the kill, so the kill must
    // reach waiting tweens as well as moving ones.
    tw.moveAnchored(m1, {0, 100}, 0.75f).setId(105).setDelay(0.1f).onComplete([&] { ++completed; });
    tw.scale(m2, 2.f, 0.15f).setId(105).onComplete([&] { ++completed; });
    tw.advance(0.05f);
    EXPECT_TRUE(tw.isRunning(105));
    EXPECT_EQ(tw.killId(105), 2) << "the delayed one counts too";
    EXPECT_EQ(tw.killId(105), 0);
    EXPECT_FALSE(tw.isRunning(105));
    EXPECT_TRUE(tw.isRunning(101));
    // Taken after the kill, a third of the way through the tween, so it is neither the start nor
    // the end value. Any later write would show as a difference.
    Vec3 m2Scale = m2.localScale();
    // Brings the total to 1.05 s, past the end of all three tweens, so the survivor completes and
    // a killed one would have had time to.
    tw.advance(1.f);
    EXPECT_EQ(m2.localScale(), m2Scale) << "stays where the kill left it";
    EXPECT_EQ(m1.anchoredPosition(), Vec2(0, 0));
    EXPECT_EQ(completed, 1) << "only the 101 tween completed";
}

TEST_F(TweenTest, KillByTargetStopsEveryTweenOfThatNodeOnly) {
    int completed = 0;
    Node& keep = canvas.createChild("keep");
    tw.scale(node, 2.f, 1.f).onComplete([&] { ++completed; });
    tw.moveAnchored(node, {50, 50}, 1.f).setDelay(2.f).onComplete([&] { ++completed; });
    // A value tween has no node of its own. The last argument ties it to one, so killing by target
    // finds it too.
    tw.value(0, 1, 1.f, [](float) {}, &node).onComplete([&] { ++completed; });
    tw.scale(keep, 2.f, 1.f);
    EXPECT_EQ(tw.killTarget(node), 3);
    EXPECT_EQ(tw.count(), 1);
    tw.advance(3.f);
    EXPECT_EQ(completed, 0);
    // The kill came before the first advance, so the scale was never touched and is still the
    // default 1.
    EXPECT_EQ(node.localScale(), Vec3(1, 1, 1));
    EXPECT_EQ(keep.localScale(), Vec3(2, 2, 2));
}

TEST_F(TweenTest, FadeDrivesGroupElseImageElseText) {
    Node& grouped = canvas.createChild("grouped");
    auto& group = grouped.add<eng::CanvasGroup>();
    auto& groupedImage = grouped.add<eng::Image>();
    Node& imaged = canvas.createChild("imaged");
    auto& image = imaged.add<eng::Image>();
    auto& imagedText = imaged.add<eng::Text>();
    Node& texted = canvas.createChild("texted");
    auto& text = texted.add<eng::Text>();
    // Each node tests one step of the choice: a group wins over an image, an image over a text,
    // and a text is used when it is alone. The component passed over must keep its alpha of 1.
    for (Node* n : {&grouped, &imaged, &texted}) tw.fade(*n, 0.f, 1.f).setEase(Ease::Linear);
    tw.advance(0.25f);
    EXPECT_NEAR(group.alpha(), 0.75f, 1e-5f);
    EXPECT_FLOAT_EQ(groupedImage.alpha(), 1.f);
    EXPECT_NEAR(image.alpha(), 0.75f, 1e-5f);
    EXPECT_FLOAT_EQ(imagedText.alpha(), 1.f);
    EXPECT_NEAR(text.alpha(), 0.75f, 1e-5f);
}

TEST_F(TweenTest, DestroyedTargetsAreNeverTouched) {
    int completed = 0;
    Node& doomed = canvas.createChild("doomed");
    doomed.createChild("child");
    Node& child = *doomed.child(0);
    tw.scale(doomed, 2.f, 1.f).onComplete([&] { ++completed; });
    // Still waiting when its node dies, so the clean-up has to cover tweens that have not yet read
    // their start value.
    tw.move(child, {1, 1, 0}, 1.f).setDelay(0.5f).onComplete([&] { ++completed; });
    tw.scale(node, 2.f, 1.f).onComplete([&] { ++completed; });
    tw.advance(0.25f);
    doomed.destroy();  // takes the child with it
    // Checked before the next advance: destroying the parent drops its own tween and the child's
    // at once, leaving only the one on node.
    EXPECT_EQ(tw.count(), 1);
    tw.advance(1.f);  // under ASan a write to the dead nodes would fail here
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, ACompletionMayDestroyItsOwnTarget) {
    Node& doomed = canvas.createChild("doomed");
    bool done = false;
    tw.scale(doomed, 2.f, 0.1f).onComplete([&] {
        // Destroys the node from inside its own tween's completion. The callback may not use
        // doomed after this, and neither may the rest of the advance, where the second tween on it
        // is still to come.
        doomed.destroy();
        done = true;
    });
    tw.scale(doomed, 3.f, 1.f);  // a second tween on it, later in the same advance
    tw.advance(0.2f);
    EXPECT_TRUE(done);
    EXPECT_EQ(tw.count(), 0);
    // Another pass with nothing left to run, in case a tween on the dead node had stayed behind
    // uncounted.
    tw.advance(1.f);
}

// Ended and killed tweens make room for new ones: what their actions held is
// let go at once, and a tween started in their place starts from nothing
// (no delay, id, ease or action left over from the one before).
TEST_F(TweenTest, EndedTweensLetGoOfTheirActionsAndLeaveNothingToTheNext) {
    struct Case {
        const char* name;
        bool kill;  // killed by id, else run to its end
    };
    for (const Case c : {Case{"completed", false}, Case{"killed", true}}) {
        SCOPED_TRACE(c.name);
        // The use count shows who still holds the action: one for this variable and one for the
        // copy captured by the callback.
        auto held = std::make_shared<int>(7);
        int completed = 0;
        // The second round would otherwise start from the scale the first one left behind, which
        // is 2.
        node.setLocalScale(1.f);
        tw.scale(node, 3.f, 0.5f)
            .setDelay(0.25f)
            .setId(121)
            .setEase(Ease::OutBounce)
            .onComplete([held, &completed] { completed += *held; });
        EXPECT_EQ(held.use_count(), 2);
        if (c.kill) EXPECT_EQ(tw.killId(121), 1);
        else tw.advance(1.f);
        EXPECT_EQ(held.use_count(), 1) << "the ended tween keeps no copy of its action";
        EXPECT_EQ(completed, c.kill ? 0 : 7);
        EXPECT_EQ(tw.count(), 0);

        // The next tween takes the ended one's place and is only what it is told.
        node.setLocalScale(1.f);
        // Half a second in, the scale must be 1.5. A delay of 0.25 left over would give 1.25, and
        // a leftover OutBounce would give about 1.77.
        tw.scale(node, 2.f, 1.f).setEase(Ease::Linear);
        EXPECT_FALSE(tw.isRunning(121));
        tw.advance(0.5f);
        EXPECT_NEAR(node.localScale().x, 1.5f, 1e-4f) << "no delay or easing left over";
        tw.advance(0.5f);
        // The callback adds 7 each time it runs, so a second run would show as 14, and a killed
        // one coming back as 7.
        EXPECT_EQ(completed, c.kill ? 0 : 7) << "no action left over";
        EXPECT_EQ(tw.count(), 0);
    }
}

}  // namespace

namespace {

// A tween waiting out its delay changes nothing on screen: the engine draws
// no frame for it and lets the app sleep until it moves; the sleep counts
// towards the delay, so it moves on time.
TEST(TweenIdle, ADelayDrawsNothingAndTheSleepCountsTowardsIt) {
    eng::Engine e;
    Node& canvas = e.createRootCanvas("C", 0);
    Node& n = canvas.createChild("N");
    e.run(0.1);  // the scene's first frames
    e.tweens().move(n, Vec3{1, 0, 0}, 1.0f).setDelay(0.5f).setEase(Ease::Linear);
    e.frame(1.0 / 60);
    e.frame(1.0 / 60);  // the frame after a change
    EXPECT_FALSE(e.dirty());
    // Two frames have used 2/60 s of the 0.5 s delay, which leaves about 0.467 s to sleep.
    const double wait = e.idleWait();
    EXPECT_NEAR(wait, 0.5 - 2.0 / 60, 1e-3) << "the app should sleep until the tween moves";

    // Credits the time slept to the delay. Without it about 0.45 s of delay would remain after the
    // next frame and the node would still be at 0.
    e.skipIdle(wait);
    e.frame(1.0 / 60);
    EXPECT_GT(n.worldPosition().x, 0.f) << "the delay did not count the sleep";
    EXPECT_EQ(e.idleWait(), 0) << "a moving tween needs every frame";
}

}  // namespace

#pragma once
// A fresh engine with one root canvas, and helpers that press, drag and tap
// the way a player does: through scripted pointer input and whole frames.
#include <gtest/gtest.h>

#include <string>

#include "engine/app/engine.h"
#include "engine/input/input.h"
#include "engine/scene/node.h"
#include "engine/ui/image.h"

namespace j36test {

class UiFixture : public ::testing::Test {
protected:
    eng::Engine engine;
    eng::Node& canvas = engine.createRootCanvas("ui", 0);

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine.frame(1.0 / 60.0);
    }

    /// Screen pixel of a point given in canvas units from the canvas centre, y up.
    static eng::Vec2 screenOf(eng::Vec2 canvasPos) { return {540.f + canvasPos.x, 960.f - canvasPos.y}; }

    /// A node with an Image (a raycast target), centred on `pos` (canvas units from its parent's centre).
    eng::Node& box(eng::Node& parent, std::string name, eng::Vec2 pos, eng::Vec2 size) {
        eng::Node& n = parent.createChild(std::move(name));
        n.setAnchoredPosition(pos);
        n.setSize(size);
        n.add<eng::Image>();
        return n;
    }

    void press(eng::Vec2 screen) {
        engine.input().pointerDown(screen);
        step();
    }
    void moveTo(eng::Vec2 screen) {
        engine.input().pointerMove(screen);
        step();
    }
    void release(eng::Vec2 screen) {
        engine.input().pointerUp(screen);
        step();
    }
    void tap(eng::Vec2 screen) {
        press(screen);
        release(screen);
    }
};

}  // namespace j36test

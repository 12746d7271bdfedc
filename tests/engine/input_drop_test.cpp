// Files dropped on the window and typing reach the game once each, one drop a frame.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include "engine/input/input.h"
#include "engine/platform/desktop/sdl_input.h"

namespace {

SDL_Event dropEvent(Uint32 type, const char* file = nullptr) {
    SDL_Event e{};
    e.type = type;
    if (file) {
        e.drop.file = static_cast<char*>(SDL_malloc(std::strlen(file) + 1));  // the input frees it, as SDL's own
        std::strcpy(e.drop.file, file);
    }
    return e;
}

}  // namespace

TEST(InputDrop, OneBatchPerDropGestureOneBatchPerFrame) {
    eng::Input in;
    eng::sdl::handleEvent(in, dropEvent(SDL_DROPBEGIN));
    eng::sdl::handleEvent(in, dropEvent(SDL_DROPFILE, "/p/a.jpg"));
    eng::sdl::handleEvent(in, dropEvent(SDL_DROPFILE, "/p/b.png"));
    eng::sdl::handleEvent(in, dropEvent(SDL_DROPCOMPLETE));
    // A window system without begin and complete: each file is its own drop.
    eng::sdl::handleEvent(in, dropEvent(SDL_DROPFILE, "/q/c.jpg"));
    in.dropFiles({"/r/folder"});

    const std::vector<std::vector<std::string>> frames = {
        {"/p/a.jpg", "/p/b.png"}, {"/q/c.jpg"}, {"/r/folder"}, {}};
    for (const auto& want : frames) {
        in.beginFrame();
        EXPECT_EQ(in.droppedThisFrame(), want);
        EXPECT_EQ(in.activeThisFrame(), !want.empty()) << "a drop wakes a still game";
    }
    // An empty gesture (a drag of text) hands out nothing.
    eng::sdl::handleEvent(in, dropEvent(SDL_DROPBEGIN));
    eng::sdl::handleEvent(in, dropEvent(SDL_DROPCOMPLETE));
    in.beginFrame();
    EXPECT_TRUE(in.droppedThisFrame().empty());
}

TEST(InputTyping, TextBackspaceAndEnterArriveOnce) {
    eng::Input in;
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    std::strcpy(t.text.text, "ab");
    eng::sdl::handleEvent(in, t);
    in.typeText("c\n\td");  // a paste: no control characters in a one-line field
    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.keysym.sym = SDLK_BACKSPACE;
    eng::sdl::handleEvent(in, k);
    k.key.keysym.sym = SDLK_RETURN;
    eng::sdl::handleEvent(in, k);
    in.beginFrame();
    EXPECT_EQ(in.typedThisFrame(), "abcd");
    EXPECT_EQ(in.backspacesThisFrame(), 1);
    EXPECT_TRUE(in.enterPressed());
    EXPECT_TRUE(in.activeThisFrame());
    in.beginFrame();
    EXPECT_EQ(in.typedThisFrame(), "");
    EXPECT_EQ(in.backspacesThisFrame(), 0);
    EXPECT_FALSE(in.enterPressed());
}

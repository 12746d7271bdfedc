// Whether the window is in front, as the platform's window and app events say.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/platform/desktop/sdl_input.h"

namespace {

SDL_Event windowEvent(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    // SDL keeps the window event id in a one-byte field, hence the cast from the enum.
    e.window.event = Uint8(id);
    return e;
}

SDL_Event appEvent(SDL_EventType type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

}  // namespace

// The steps share one Input, so each expectation depends on the rows before it. The resize expects
// false only because the window was minimised just before; it must keep that state, not set one.
TEST(InputFocus, FollowsTheWindowAndAppEvents) {
    struct Step {
        const char* what;
        SDL_Event event;
        bool inFront;
    } steps[] = {
        {"another window takes the focus", windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), false},
        {"focus back", windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), true},
        {"minimised", windowEvent(SDL_WINDOWEVENT_MINIMIZED), false},
        {"a resize changes nothing", windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED), false},
        {"restored", windowEvent(SDL_WINDOWEVENT_RESTORED), true},
        {"hidden", windowEvent(SDL_WINDOWEVENT_HIDDEN), false},
        {"focus back again", windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), true},
        {"the app goes to the background", appEvent(SDL_APP_WILLENTERBACKGROUND), false},
        {"and comes back", appEvent(SDL_APP_DIDENTERFOREGROUND), true},
    };
    eng::Input in;
    // The default matters on a platform that sends no focus event at start.
    EXPECT_TRUE(in.inFront()) << "in front until told otherwise";
    for (const Step& s : steps) {
        eng::sdl::handleEvent(in, s.event);
        // The state is read after beginFrame(), at the point where a frame would look at it.
        in.beginFrame();
        EXPECT_EQ(in.inFront(), s.inFront) << s.what;
    }
}

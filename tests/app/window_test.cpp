// The desktop window's manners: the remembered place, fitting it to today's
// displays, and what minimising, hiding, focus loss and closing do.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/platform/desktop/window.h"
#include "engine/app/engine.h"
#include "engine/audio/audio.h"
#include "engine/store/memory_store.h"
#include "support/helpers.h"

namespace fs = std::filesystem;
using eng::desktop::DisplayArea;
using eng::desktop::WindowPlace;

namespace {

// Gives the running test a scratch directory named after itself, so the tests that both use
// window.json never share a file. Only the directory is created; the file is left to the caller,
// who also removes the directory through parent_path().
fs::path tempFile(const std::string& name) {
    const auto* t = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path dir = j36test::scratchPath(std::string("window-") + t->name());
    fs::create_directories(dir);
    return dir / name;
}

// Counts flushes in an int owned by the test, because the engine takes ownership of the store.
// That int must outlive the store: the test declares it before the engine, so it is destroyed
// after it and a late flush would still write to a live variable.
class CountingStore : public eng::MemoryStore {
public:
    void flush() override {
        MemoryStore::flush();
        ++*flushes;
    }
    int* flushes;
    explicit CountingStore(int* f) : flushes(f) {}
};

// The braces zero the whole event, so every field but the type and the window event code, the
// window id included, reads as 0.
SDL_Event windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

}  // namespace

// First a place with every field changed survives a save and a load, then a table of texts is
// written over the same file to see which ones load refuses.
TEST(WindowPlaceFile, RoundTripAndUnusableFiles) {
    const fs::path file = tempFile("window.json");
    WindowPlace p;
    p.x = -300;  // left of the main display: a second screen
    p.y = 40;
    p.width = 720;
    p.height = 1280;
    p.positioned = true;
    p.fullscreen = true;
    p.maximized = true;
    ASSERT_TRUE(eng::desktop::saveWindowPlace(file.string(), p));
    auto back = eng::desktop::loadWindowPlace(file.string());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->x, -300);
    EXPECT_EQ(back->y, 40);
    EXPECT_EQ(back->width, 720);
    EXPECT_EQ(back->height, 1280);
    EXPECT_TRUE(back->positioned);
    EXPECT_TRUE(back->fullscreen);
    EXPECT_TRUE(back->maximized);
    // A finished save leaves no partial file beside the real one.
    EXPECT_FALSE(fs::exists(file.string() + ".part"));

    struct Case {
        const char* what;
        std::string text;
        bool usable;
        // Compared only when the text is usable; for refused files the value has no effect.
        bool positioned;
    } cases[] = {
        {"no position: centred", R"({"width":600,"height":900})", true, false},
        {"not JSON", "{width: 600", false, false},
        {"a number where a size goes", R"({"width":"wide","height":900})", false, false},
        {"no height", R"({"width":600})", false, false},
        {"too small to play", R"({"width":20,"height":900})", false, false},
        {"absurdly large", R"({"width":600,"height":99999})", false, false},
        {"an array", "[1,2,3]", false, false},
        {"huge file", std::string(10000, ' ') + R"({"width":600,"height":900})", false, false},
    };
    for (const Case& c : cases) {
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the load below opens the file.
        std::ofstream(file, std::ios::trunc) << c.text;
        auto got = eng::desktop::loadWindowPlace(file.string());
        EXPECT_EQ(got.has_value(), c.usable) << c.what;
        if (got) {
            EXPECT_EQ(got->positioned, c.positioned) << c.what;
        }
    }
    fs::remove(file);
    EXPECT_FALSE(eng::desktop::loadWindowPlace(file.string())) << "no file yet";
    fs::remove_all(file.parent_path());
}

TEST(WindowPlaceFit, KeepsWhatFitsAndMendsWhatDoesNot) {
    // Each area is x, y, width, height. The second display lies left of the main one, covering x
    // from -1280 to 0, so a window at x = -1000 is fully visible only while that display is
    // connected.
    const std::vector<DisplayArea> two = {{0, 0, 1920, 1040}, {-1280, 0, 1280, 1024}};
    struct Case {
        const char* what;
        WindowPlace in;
        std::vector<DisplayArea> displays;
        // Expected size and whether the position survives; the resulting x and y are not compared.
        // For the tall case the scale is 1040 / 1920, so the width becomes 1080 * 1040 / 1920 =
        // 585. A window whose position is lost still keeps its size.
        int width, height;
        bool positioned;
    } cases[] = {
        {"fits on the main display", {100, 50, 540, 960, true, false}, two, 540, 960, true},
        {"on the second display", {-1000, 10, 540, 960, true, false}, two, 540, 960, true},
        {"that display is gone", {-1000, 10, 540, 960, true, false}, {{0, 0, 1920, 1040}}, 540, 960, false},
        {"title bar above every display", {100, -200, 540, 600, true, false}, two, 540, 600, false},
        {"taller than any display: scaled, aspect kept", {0, 0, 1080, 1920, true, false}, two, 585, 1040, true},
        {"no displays known: as it was", {5, 5, 4000, 4000, true, false}, {}, 4000, 4000, true},
    };
    for (const Case& c : cases) {
        const WindowPlace out = eng::desktop::fitToDisplays(c.in, c.displays);
        EXPECT_EQ(out.width, c.width) << c.what;
        EXPECT_EQ(out.height, c.height) << c.what;
        EXPECT_EQ(out.positioned, c.positioned) << c.what;
    }
}

TEST(WindowManners, HiddenPausesSoundAndFlushesFocusLossAndCloseFlush) {
    // Declared before the engine so that it outlives the store that points at it.
    int flushes = 0;
    eng::Engine engine;
    engine.setStore(std::make_unique<CountingStore>(&flushes));
    auto audio = std::make_unique<eng::RecordingAudio>();
    // Taken before the move below empties the unique_ptr; the engine owns the recorder from then
    // on, so this pointer is good only while the engine lives.
    eng::RecordingAudio* rec = audio.get();
    engine.setAudio(std::move(audio));
    // There is no window behind it: the state under test comes from the events alone.
    eng::desktop::WindowManners manners(nullptr, engine);

    // The steps share one WindowManners, so their order matters, and flushes is a running total,
    // not a count per step. Minimised raises it from 1 to 2, and the hidden event that follows
    // leaves it at 2 because the window is already paused. After a restore, hiding counts again
    // and gives 3.
    struct Step {
        const char* what;
        SDL_Event event;
        bool paused;
        int flushes;
    } steps[] = {
        {"focus lost", windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), false, 1},
        {"minimised", windowEvent(SDL_WINDOWEVENT_MINIMIZED), true, 2},
        {"hidden as well: one pause", windowEvent(SDL_WINDOWEVENT_HIDDEN), true, 2},
        {"restored", windowEvent(SDL_WINDOWEVENT_RESTORED), false, 2},
        {"hidden", windowEvent(SDL_WINDOWEVENT_HIDDEN), true, 3},
        {"shown", windowEvent(SDL_WINDOWEVENT_SHOWN), false, 3},
        {"moved: nothing to flush", windowEvent(SDL_WINDOWEVENT_MOVED), false, 3},
        {"close asked", windowEvent(SDL_WINDOWEVENT_CLOSE), false, 4},
        {"quit", SDL_Event{.type = SDL_QUIT}, false, 5},
    };
    for (const Step& s : steps) {
        manners.handleEvent(s.event);
        EXPECT_EQ(manners.paused(), s.paused) << s.what;
        EXPECT_EQ(rec->paused(), s.paused) << s.what << ": sound follows the window";
        EXPECT_EQ(flushes, s.flushes) << s.what;
    }
}

TEST(WindowManners, RemembersWhetherTheWindowWasMaximised) {
    eng::Engine engine;
    eng::desktop::WindowManners manners(nullptr, engine);
    // Each step builds on the state left by the one before. The last one has to leave the window
    // maximised, since that state is what gets saved below.
    struct Step {
        const char* what;
        Uint8 event;
        bool maximized;
    } steps[] = {
        {"opened", SDL_WINDOWEVENT_SHOWN, false},
        {"maximised", SDL_WINDOWEVENT_MAXIMIZED, true},
        {"moved while maximised", SDL_WINDOWEVENT_MOVED, true},
        {"restored", SDL_WINDOWEVENT_RESTORED, false},
        {"maximised again", SDL_WINDOWEVENT_MAXIMIZED, true},
    };
    for (const Step& s : steps) {
        manners.handleEvent(windowEvent(s.event));
        EXPECT_EQ(manners.place().maximized, s.maximized) << s.what;
    }
    const fs::path file = tempFile("window.json");
    ASSERT_TRUE(eng::desktop::saveWindowPlace(file.string(), manners.place()));
    const auto back = eng::desktop::loadWindowPlace(file.string());
    // Loading refuses sizes outside its limits, so this also shows that the place kept without a
    // window has a usable size.
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->maximized) << "the next start opens maximised";
    fs::remove_all(file.parent_path());
}

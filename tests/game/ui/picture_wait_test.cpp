// A level whose picture is still downloading: the play screen says
// "Loading the picture" until the pieces are there, and never otherwise.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/asset_fetch.h"
#include "engine/platform/desktop/renderer.h"
#include "engine/render/picture.h"
#include "engine/ui/button.h"
#include "game/board/cutter.h"
#include "game/board/game_level_manager.h"
#include "game/ui/picture_wait.h"
#include "ui_helpers.h"

namespace {

/// Files that arrive only when the test says so.
struct SlowAssets : eng::AssetFetch {
    // Callbacks held back for each path; several requests for one file queue up together and are
    // all answered by one arrive().
    std::map<std::string, std::vector<Done>> waiting;
    std::set<std::string> arrived;
    void fetch(const std::string& path, Done done) override {
        // For a file that is ready, done runs before fetch returns, so the caller can go on within
        // the same call. An empty callback is allowed here and in arrive().
        if (ready(path)) {
            if (done) done(true);
            return;
        }
        waiting[path].push_back(std::move(done));
    }
    bool ready(const std::string& path) const override {
        // Thumbnails count as present from the start; other files, the full level pictures among
        // them, wait for arrive().
        return arrived.count(path) || path.find("/levels/thumbs/") != std::string::npos;
    }
    void arrive(const std::string& path) {
        // The path is marked as arrived before the callbacks run. A callback that fetches the same
        // path again is then answered at once; otherwise it would be added to the very list the
        // loop is walking, which could invalidate the iteration.
        arrived.insert(path);
        for (Done& d : waiting[path])
            if (d) d(true);
        // This also removes the empty entry that waiting[path] creates when nobody had asked for
        // the file.
        waiting.erase(path);
    }
};

TEST(PictureWait, ThePlayScreenSaysThePictureIsComingUntilThePiecesAreThere) {
    j36test::Fixture fx(uitest::opts(3));
    auto slow = std::make_unique<SlowAssets>();
    // The reference is taken before the move, because the engine owns the object afterwards and
    // the test still has to call arrive() on it.
    SlowAssets& assets = *slow;
    fx.engine().setAssets(std::move(slow));
    j36::PictureWait& wait = *j36::PictureWait::Instance;
    EXPECT_FALSE(wait.showing()) << "home";

    j36::Levels* card = nullptr;
    for (j36::Levels* c : uitest::browser()._allLevel)
        if (!card && !c->lockShown() && uitest::shown(c->node().find("Body"))) card = c;
    ASSERT_NE(card, nullptr);
    uitest::tapCard(fx, *card);
    fx.step(0.5);
    ASSERT_TRUE(uitest::shown(fx.ui().screens()._gamePlayPanel));
    EXPECT_TRUE(wait.showing()) << "the picture has not arrived";
    {
        eng::Renderer r(eng::RendererConfig{.headless = true, .windowWidth = 540, .windowHeight = 960});
        fx.engine().setDisplay(&r);
        fx.engine().markDirty();
        fx.frame();
        // The note's own face, not the board drawn over it.
        const eng::Vec2 at = j36test::Fixture::screenOf(fx.node("PictureWait").find("Note")->find("Label") ? *fx.node("PictureWait").find("Note") : fx.node("PictureWait"));
        if (std::getenv("J36_WRITE_SCREENS")) r.screenshot(J36_SOURCE_DIR "/docs/screens/play-picture-coming.png");
        // The shot is half the size of the screen coordinates, hence the division by 2; the sample
        // then lies 120 pixels left of the point. With at.x = 540 it reads column 270 - 120 = 150.
        const std::uint32_t px = r.readPixels()->at(int(at.x / 2) - 120, int(at.y / 2));
        EXPECT_EQ(px, eng::Picture::pack(255, 255, 255, 255)) << "the note is on top";
        // The renderer lives only in this block, so it is detached before it goes out of scope.
        fx.engine().setDisplay(nullptr);
    }
    EXPECT_NE(uitest::text(fx.node("PictureWait").find("Note/Label")->get<eng::Text>()).find("Loading the picture"),
              std::string::npos);

    // This runs the callbacks queued since the tap, inside the call; the short step after it gives
    // the game frames to put the pieces on the board and take the note down.
    assets.arrive(card->_currentData->picturePath);
    fx.step(0.1);
    EXPECT_FALSE(wait.showing()) << "the pieces are there";
    EXPECT_EQ(fx.board()._currentLevel, card);

    // Back and into the same level again: its picture is here now, no note.
    fx.tap(fx.ui().tools()._gamePlayBTN.back()->node());
    uitest::tapCard(fx, *card);
    fx.frame();
    EXPECT_FALSE(wait.showing());
}

/// The first cards a player sees, unlocked.
std::vector<j36::Levels*> openCards() {
    // Cards come in the order of the browser's own list. The result may be empty, so callers check
    // its size before they index it.
    std::vector<j36::Levels*> cards;
    for (j36::Levels* c : uitest::browser()._allLevel)
        if (!c->lockShown() && uitest::shown(c->node().find("Body"))) cards.push_back(c);
    return cards;
}

TEST(PictureWait, APictureCutAcrossFramesKeepsTheNoteUpThenBringsTheSamePieces) {
    // No time to spare (one step a frame), and all the time wanted (the whole cut in one frame).
    for (const bool hurried : {true, false}) {
        SCOPED_TRACE(hurried ? "one step a frame" : "all steps in a frame");
        j36test::Fixture fx(uitest::opts(3));
        auto slow = std::make_unique<SlowAssets>();
        SlowAssets& assets = *slow;
        fx.engine().setAssets(std::move(slow));
        j36::GameLevelManager& board = fx.board();
        // The second argument is the time a frame may spend on cutting: 0.0 still lets one step
        // through, so the cut always moves on, while 1e9 never runs out.
        board.spreadCuts(true, hurried ? 0.0 : 1e9);
        j36::PictureWait& wait = *j36::PictureWait::Instance;
        const std::vector<j36::Levels*> cards = openCards();
        ASSERT_GE(cards.size(), 2u);
        j36::Levels& card = *cards[0];
        const std::string path = card._currentData->picturePath;
        // Read before the tap, so that the loop below can tell the load by the count changing.
        const int loads = board.loadCount();

        uitest::tapCard(fx, card);
        fx.step(0.5);
        assets.arrive(path);
        // One step a frame, the first beside the cut's set-up; with the time
        // for it, set-up, steps and the load in one frame.
        const j36::PieceCutter probe(eng::loadPicture(path), 1);
        // The probe cuts nothing and is only asked for its number of steps. It gets the plain seed
        // 1 instead of the level's own, so this relies on the count not depending on the seed.
        const int expected = hurried ? probe.jobs() : 1;
        int frames = 0;
        // The arrival only begins the cut here, and the frames do the work. The limit of 100 ends
        // the loop if the load never comes, and the frame count and current level are then checked
        // below.
        while (board.loadCount() == loads && frames < 100) {
            EXPECT_TRUE(wait.showing()) << "frame " << frames << " of the cut";
            EXPECT_TRUE(board.cutting(&card));
            fx.frame();
            ++frames;
        }
        EXPECT_EQ(frames, expected) << "the steps each frame has time for";
        EXPECT_EQ(board._currentLevel, &card);
        EXPECT_FALSE(board.cutting(&card));
        // The note gets one more frame after the load before it has to be gone.
        fx.frame();
        EXPECT_FALSE(wait.showing()) << "the pieces are there";
        EXPECT_EQ(fx.placedCount(), 0);

        // The pieces the one-go cut makes, pixel for pixel.
        const j36::PieceSet whole =
            j36::cutPieces(*eng::loadPicture(path), j36::shapeSeedFor(card._currentData->_levelName));
        const std::shared_ptr<eng::Picture>& atlas = board.piecesAtlas();
        ASSERT_TRUE(atlas);
        // Both sizes must match before memcmp, which reads width x height x 4 bytes from each
        // picture and would run past the end of a smaller one.
        ASSERT_EQ(atlas->width(), whole.atlas->width());
        ASSERT_EQ(atlas->height(), whole.atlas->height());
        EXPECT_EQ(0, std::memcmp(atlas->pixels(), whole.atlas->pixels(),
                                 std::size_t(atlas->width()) * std::size_t(atlas->height()) * 4));
        // Asserted, not just expected, because the loop indexes both lists by the same k.
        ASSERT_EQ(card._currentData->_allLevelSprite.size(), whole.pieces.size());
        for (std::size_t k = 0; k < whole.pieces.size(); ++k)
            EXPECT_EQ(card._currentData->_allLevelSprite[k].pivot, whole.pieces[k].pivot) << "piece " << k;
    }
}

TEST(PictureWait, APictureThereBeforeTheTapIsCutAndOnTheBoardInTheTapsFrame) {
    // The press on a card fetched the picture already; a cut that fits the
    // frame's budget loses no frame to waiting.
    j36test::Fixture fx(uitest::opts(3));
    auto slow = std::make_unique<SlowAssets>();
    SlowAssets& assets = *slow;
    fx.engine().setAssets(std::move(slow));
    j36::GameLevelManager& board = fx.board();
    board.spreadCuts(true, 1e9);
    const std::vector<j36::Levels*> cards = openCards();
    ASSERT_FALSE(cards.empty());
    j36::Levels& card = *cards[0];
    // Nobody has asked for the picture yet, so no callback runs; the path is only marked as ready,
    // and the load below finds it there.
    assets.arrive(card._currentData->picturePath);
    const int loads = board.loadCount();
    // Called directly and not through a tap, with no frame run before the checks, so a load count
    // one higher proves that the whole cut happened inside this call.
    board.Loadlevel(&card);
    EXPECT_EQ(board.loadCount(), loads + 1) << "no frame between the ask and the pieces";
    EXPECT_FALSE(board.cutting(&card));
    EXPECT_EQ(board._currentLevel, &card);
}

TEST(PictureWait, AnotherLevelAskedForDuringACutTakesItsPlace) {
    j36test::Fixture fx(uitest::opts(3));
    auto slow = std::make_unique<SlowAssets>();
    SlowAssets& assets = *slow;
    fx.engine().setAssets(std::move(slow));
    j36::GameLevelManager& board = fx.board();
    // With no time to spare each frame does a single step, which keeps the first cut unfinished
    // long enough to be interrupted.
    board.spreadCuts(true, 0.0);
    const std::vector<j36::Levels*> cards = openCards();
    ASSERT_GE(cards.size(), 2u);
    j36::Levels& first = *cards[0];
    j36::Levels& second = *cards[1];

    uitest::tapCard(fx, first);
    fx.step(0.5);
    assets.arrive(first._currentData->picturePath);
    fx.frame();
    fx.frame();
    // If the cut were already over, the rest of the test would not show a cut being replaced, so
    // it stops here.
    ASSERT_TRUE(board.cutting(&first));
    fx.tap(fx.ui().tools()._gamePlayBTN.back()->node());
    fx.step(0.5);
    uitest::tapCard(fx, second);
    fx.step(0.5);
    // The second level was tapped while its picture was still missing, so it waits for the file
    // first and is then cut one step a frame during the second that follows.
    assets.arrive(second._currentData->picturePath);
    fx.step(1.0);
    EXPECT_FALSE(board.cutting(&first));
    EXPECT_FALSE(board.cutting(&second));
    EXPECT_EQ(board._currentLevel, &second);
    // Pieces are expected only on the level that ended up on the board; the half-done cut must not
    // have handed any to its own level.
    EXPECT_TRUE(first._currentData->_allLevelSprite.empty()) << "the dropped cut left nothing behind";
    EXPECT_EQ(second._currentData->_allLevelSprite.size(), std::size_t(board.pieceCount()));
    EXPECT_FALSE(j36::PictureWait::Instance->showing());
}

}  // namespace

// Progress to a file and back: what a save holds (the larger counts and the
// puzzle of the day too), what a load refuses (and then changes nothing), what
// it mends, how the puzzle of the day meets this device's, and the settings'
// panel as a player uses it on the desktop (a path in the data folder) and
// where the platform has a file chooser (the browser's download and file input).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/app/file_exchange.h"
#include "engine/app/install_offer.h"
#include "engine/platform/desktop/renderer.h"
#include "engine/store/memory_store.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/board/board_records.h"
#include "game/data/board_state.h"
#include "game/data/daily.h"
#include "game/data/piece_counts.h"
#include "game/data/progress_file.h"
#include "game/data/project_id.h"
#include "game/ui/continue_strip.h"
#include "game/ui/progress_panel.h"
#include "../ui/ui_helpers.h"

namespace {

namespace fs = std::filesystem;
using j36::ProjectID::Coin;
using j36::ProjectID::LevelData;
using j36::ProjectID::Projectid;

// Heron's board at 64 pieces. A board at 36 sits under the plain key "board.Heron", so a level can
// have a board left at several counts at once.
const std::string kBoard64 = j36::countKey(64, "board", "Heron");

// Flattens a store into a map that can be compared with ==, whatever order the entries come in.
// The prefix keeps the types apart: the integer 1 becomes "i1" and the text "1" becomes "s1", so a
// value that comes back with the wrong type shows up as a difference.
std::map<std::string, std::string> dump(const eng::Store& s) {
    std::map<std::string, std::string> out;
    for (const eng::StoreEntry& e : s.entries()) out[e.key] = e.isInt ? "i" + std::to_string(e.number) : "s" + e.text;
    return out;
}

// A small board for 36 pieces: 12.5 seconds, two drops and piece 3 lying loose, with no start
// string or joins set. It loads under "board.Heron" and is refused under the key for 64.
std::string boardText() {
    j36::BoardState b;
    b.seconds = 12.5;
    b.drops = 2;
    b.loose.push_back({3, 0.5f, -1.f});
    return j36::encodeBoardState(b);
}

/// A board left at a count: a piece placed, two loose ones joined, numbers
/// only that count's grid has (the last pieces), so no other grid reads it.
std::string boardAt(int pieces) {
    const j36::Grid g = j36::gridForPieces(pieces);
    // At 64 pieces the side is 8 and the last piece is 63. Piece 63 is marked in the start string,
    // 62 and 54 lie loose, and the join ties 54 to 62, its neighbour one row further on. At 100
    // the same steps give 99, 98 and 88.
    const int last = g.pieces() - 1;
    j36::BoardState b;
    b.seconds = 40.5;
    b.drops = 3;
    b.start = std::string(std::size_t(g.pieces()), '0');
    b.start[std::size_t(last)] = '1';
    // The two joined pieces share their x and differ in y alone, as neighbours in one column do.
    b.loose = {{last - 1, 1.5f, -2.f}, {last - 1 - g.side(), 1.5f, -90.f}};
    b.joins = {{last - 1 - g.side(), last - 1}};
    return j36::encodeBoardState(b);
}

// A solve with a single drop, that of the grid's last piece, and a start string with one '0' for
// each piece. At 144 the drop names piece 143, a number the grid of 100 does not have, and the
// refused cases below rely on that.
std::string solveAt(int pieces) {
    const j36::Grid g = j36::gridForPieces(pieces);
    j36::Solve s;
    s.seconds = 95;
    s.drops = 2;
    s.start = std::string(std::size_t(g.pieces()), '0');
    j36::Drop d;
    d.index = g.pieces() - 1;
    d.x = 4;
    d.y = -3;
    d.time = 12.5;
    s.log = {d};
    return j36::encodeSolve(s);
}

/// A store as a player's would be after some play.
void played(eng::Store& s) {
    s.setInt(Coin, 1250);
    s.setInt(j36::ProjectID::PendingCoin, 40);
    s.setInt(j36::ProjectID::Tutorial, 2);
    // Yellow Daisy is a finished level with lock state 2 and a best time. Heron is under way, with
    // two pieces placed, lock state 1 and a board.
    s.setString(LevelData + "Yellow Daisy", std::string(36, '1'));
    s.setInt(Projectid + "Yellow Daisy", 2);
    s.setString(LevelData + "Heron", "110000000000000000000000000000000000");
    s.setInt(Projectid + "Heron", 1);
    s.setString("board.Heron", boardText());
    s.setInt("best.Yellow Daisy", 1234);
    s.setString(j36::kLastPlayedKey, "Heron");
    s.setInt("Music", 2);
    s.setInt("RemoveAds", 1);
    s.setInt("consent.status", 3);      // this device's answer: stays here
    s.setString("window.somewhere", "x");  // not the game's progress
}

TEST(ProgressFile, SaveHoldsTheProgressAndLoadBringsItBackExactly) {
    eng::MemoryStore a;
    played(a);
    const std::string text = j36::saveProgress(a);
    const nlohmann::json doc = nlohmann::json::parse(text);
    EXPECT_EQ(doc["version"], j36::kProgressFileVersion);
    EXPECT_EQ(doc["values"][Coin], 1250);
    EXPECT_FALSE(doc["values"].contains("consent.status")) << "consent belongs to the device";
    EXPECT_FALSE(doc["values"].contains("window.somewhere"));

    eng::MemoryStore b;
    // The receiving device has a different consent answer, 1 against 3, so a load that touched it
    // would show. Committing now leaves nothing pending, so the commit counted further down holds
    // the load's values alone.
    b.setInt("consent.status", 1);
    b.commitFrame();
    const int commits = b.commits();
    const j36::ProgressLoad r = j36::loadProgress(b, text);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.mended, 0);
    auto want = dump(a), got = dump(b);
    // What b must hold is all of a's store, less the key that is not the game's, and with b's own
    // consent answer in place of a's.
    want.erase("window.somewhere");
    want["consent.status"] = "i1";
    EXPECT_EQ(got, want);
    EXPECT_EQ(b.commits(), commits) << "written as pending values, for the frame's one commit";
    EXPECT_EQ(b.commitFrame(), r.values + 0) << "one commit takes every value";
    // The game's own key builders agree with the file's families.
    for (const char* k : {"board.x", "best.x", "solve.x", "play.lastLevel", "Sound", "Music", "Haptic", "RemoveAds"})
        EXPECT_TRUE(j36::isProgressKey(k)) << k;
}

/// A paid date with its streak and longest streak, into a file's JSON.
void paidWith(nlohmann::json& d, int streak, int best) {
    // The date is always set along with the streaks, because a streak without a paid date is
    // refused for that reason alone and would hide the check under test.
    d["values"]["daily.paid"] = "2027-01-10";
    d["values"]["daily.streak"] = streak;
    d["values"]["daily.best"] = best;
}

TEST(ProgressFile, AFileThatFailsAnyCheckChangesNothing) {
    eng::MemoryStore a;
    played(a);
    const std::string good = j36::saveProgress(a);
    // Each edited case parses the good text afresh and changes its own copy, so no change carries
    // over into the next case.
    auto edit = [&](auto fn) {
        nlohmann::json d = nlohmann::json::parse(good);
        fn(d);
        return d.dump();
    };
    struct Case {
        const char* what;
        // The text handed to loadProgress. A case needs some error message, but its wording is not
        // checked.
        std::string text;
    } cases[] = {
        {"not JSON", "{\"game\": \"jigsaw36\", \"values\": {"},
        {"cut short", good.substr(0, good.size() / 2)},
        {"another program's", edit([](auto& d) { d["game"] = "other"; })},
        {"a newer version", edit([](auto& d) { d["version"] = j36::kProgressFileVersion + 1; })},
        {"no version", edit([](auto& d) { d.erase("version"); })},
        {"an unknown key", edit([](auto& d) { d["values"]["consent.status"] = 3; })},
        {"coins as text", edit([](auto& d) { d["values"][Coin] = "lots"; })},
        {"coins beyond 32 bits", edit([](auto& d) { d["values"][Coin] = 5000000000LL; })},
        {"progress as a number", edit([](auto& d) { d["values"][LevelData + "Heron"] = 7; })},
        {"a damaged board", edit([](auto& d) { d["values"]["board.Heron"] = "garbage"; })},
        {"a damaged solve", edit([](auto& d) { d["values"]["solve.Heron"] = "x"; })},
        {"remove-ads of 5", edit([](auto& d) { d["values"]["RemoveAds"] = 5; })},
        {"values not an object", edit([](auto& d) { d["values"] = nlohmann::json::array(); })},
        // The larger counts: their own grid, their own counts.
        {"a damaged board at 64", edit([](auto& d) { d["values"][kBoard64] = "garbage"; })},
        {"a 36-piece board at 64", edit([](auto& d) { d["values"][kBoard64] = boardText(); })},
        {"a 64-piece board at 36", edit([](auto& d) { d["values"]["board.Heron"] = boardAt(64); })},
        {"a 100-piece board at 144",
         edit([](auto& d) { d["values"][j36::countKey(144, "board", "Heron")] = boardAt(100); })},
        {"a 144-piece solve at 100",
         edit([](auto& d) { d["values"][j36::countKey(100, "solve", "Heron")] = solveAt(144); })},
        {"a count of 81", edit([](auto& d) { d["values"]["pieces81.board.Heron"] = boardAt(81); })},
        {"36 as a count's key", edit([](auto& d) { d["values"]["pieces36.best.Heron"] = 100; })},
        {"a count spelt 064", edit([](auto& d) { d["values"]["pieces064.best.Heron"] = 100; })},
        {"a record no count keeps", edit([](auto& d) { d["values"]["pieces64.lock.Heron"] = 1; })},
        {"a count's record without a level", edit([](auto& d) { d["values"]["pieces64.best."] = 100; })},
        {"progress at 64 as a number", edit([](auto& d) { d["values"]["pieces64.progress.Heron"] = 7; })},
        {"a best time at 100 below none", edit([](auto& d) { d["values"]["pieces100.best.Heron"] = -2; })},
        {"a count last played of 50", edit([](auto& d) { d["values"][j36::kLastPiecesPrefix + "Heron"] = 50; })},
        {"a count last played as text", edit([](auto& d) { d["values"][j36::kLastPiecesPrefix + "Heron"] = "64"; })},
        // The puzzle of the day: dates as it writes them, streaks within their bound.
        {"a paid date that is no date", edit([](auto& d) { d["values"]["daily.paid"] = "2027-02-30"; })},
        {"a paid date in another form", edit([](auto& d) { d["values"]["daily.paid"] = "10/01/2027"; })},
        {"a paid date as a number", edit([](auto& d) { d["values"]["daily.paid"] = 20270110; })},
        {"a daily picture without a date", edit([](auto& d) { d["values"]["daily.day"] = "Heron"; })},
        {"a daily picture without a name", edit([](auto& d) { d["values"]["daily.day"] = "2027-01-10="; })},
        {"a negative streak", edit([](auto& d) { paidWith(d, -1, 0); })},
        {"a streak beyond its bound",
         edit([](auto& d) { paidWith(d, j36::kDailyStreakMax + 1, j36::kDailyStreakMax + 1); })},
        {"a longest streak shorter than the streak", edit([](auto& d) { paidWith(d, 5, 3); })},
        {"a streak without a paid date", edit([](auto& d) { d["values"]["daily.streak"] = 2; })},
        // A version 1 file was saved before these travelled.
        {"a count's record in a version 1 file", edit([](auto& d) {
             // The same kind of record is accepted in a version 2 file, as the test of the larger
             // counts shows with a best time at 64, so here it is the version that gets it
             // refused.
             d["version"] = 1;
             d["values"]["pieces64.best.Heron"] = 100;
         })},
        {"the puzzle of the day in a version 1 file", edit([](auto& d) {
             // A paid date in valid form, so the version is again what the load objects to.
             d["version"] = 1;
             d["values"]["daily.paid"] = "2027-01-10";
         })},
    };
    for (const Case& c : cases) {
        // Every case gets a new store that already holds coins, boards at two counts and a paid
        // day, so a load that wrote part of a file before it failed would overwrite something
        // visible.
        eng::MemoryStore b;
        b.setInt(Coin, 7);
        b.setString("board.Heron", boardText());
        b.setString(kBoard64, boardAt(64));
        b.setString("daily.paid", "2027-01-09");
        b.setInt("daily.streak", 2);
        // Clears the pending values, so that the commit after the load returns 0 if, and only if,
        // the refused file left nothing waiting to be written.
        b.commitFrame();
        const auto before = dump(b);
        const j36::ProgressLoad r = j36::loadProgress(b, c.text);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_FALSE(r.error.empty()) << c.what;
        EXPECT_EQ(dump(b), before) << c.what;
        EXPECT_EQ(b.commitFrame(), 0) << c.what << ": nothing written";
    }
}

TEST(ProgressFile, LoadMendsWhatTheStoredValueCheckMendsAndBringsALevelOverWhole) {
    // Written by hand as a version 1 file, with values of the right type but out of range or badly
    // formed. A wrong type would get the whole file refused instead of mended.
    nlohmann::json d = {{"game", "jigsaw36"}, {"version", 1},
                        {"values",
                         {{Coin, -50},
                          {LevelData + "Heron", "11x1"},
                          {Projectid + "Heron", 7},
                          {LevelData + "Daisy", std::string(36, '1')},
                          {Projectid + "Daisy", 9},
                          {"Sound", 5}}}};
    eng::MemoryStore b;
    b.setString("board.Heron", boardText());  // this device's board of a level the file holds
    b.setInt("best.Heron", 900);
    b.setString("board.Other", boardText());  // a level the file does not hold
    const j36::ProgressLoad r = j36::loadProgress(b, d.dump());
    ASSERT_TRUE(r.ok) << r.error;
    // The five are the coins (-50 to 0), Heron's progress, both lock states (7 to 1 and 9 to 2)
    // and Sound (5 to 2). Daisy's progress string is valid and is not counted.
    EXPECT_EQ(r.mended, 5);
    EXPECT_EQ(b.getInt(Coin, 1), 0);
    // The 'x' becomes '0' and the string is filled up with zeros from 4 to 36 characters.
    EXPECT_EQ(b.getString(LevelData + "Heron", ""), "1101" + std::string(32, '0'));
    EXPECT_EQ(b.getInt(Projectid + "Heron", 0), 1) << "a bad lock state of an unfinished level";
    EXPECT_EQ(b.getInt(Projectid + "Daisy", 0), 2) << "a bad lock state of a finished level";
    EXPECT_EQ(b.getInt("Sound", 0), 2);
    // The file holds Heron without a board or a best time, so this device's own are cleared and do
    // not get mixed with the file's progress. Cleared means stored as an empty text or as -1; the
    // fallbacks "?" and 0 would show if the keys were missing instead.
    EXPECT_EQ(b.getString("board.Heron", "?"), "");
    EXPECT_EQ(b.getInt("best.Heron", 0), -1);
    EXPECT_EQ(b.getString("board.Other", ""), boardText());
}

// --- the larger counts and the puzzle of the day ----------------------------------------------

/// One stored value: an integer when `number` is set, else `text`.
struct Stored {
    const char* what;
    std::string key;
    std::optional<int> number;
    std::string text;
};

void put(eng::Store& s, const Stored& v) {
    if (v.number) s.setInt(v.key, *v.number);
    else s.setString(v.key, v.text);
}

TEST(ProgressFile, TheLargerCountsAndThePuzzleOfTheDayTravelWithTheRest) {
    using j36::countKey;
    // One record of each kind at the larger counts, some finished and some not, plus the puzzle of
    // the day. 36 is a legal value for the count last played, although a key that begins with
    // "pieces36" is refused.
    const Stored values[] = {
        {"progress at 64", countKey(64, "progress", "Heron"), {}, "1" + std::string(63, '0')},
        {"board at 64", kBoard64, {}, boardAt(64)},
        {"best at 64", countKey(64, "best", "Heron"), 812, {}},
        {"progress at 100", countKey(100, "progress", "Yellow Daisy"), {}, std::string(100, '1')},
        {"best at 100", countKey(100, "best", "Yellow Daisy"), 2345, {}},
        {"solve at 100", countKey(100, "solve", "Yellow Daisy"), {}, solveAt(100)},
        {"progress at 144", countKey(144, "progress", "Heron"), {}, std::string(144, '0')},
        {"board at 144", countKey(144, "board", "Heron"), {}, boardAt(144)},
        {"solve at 144", countKey(144, "solve", "Heron"), {}, solveAt(144)},
        {"count last played", j36::kLastPiecesPrefix + "Heron", 144, {}},
        {"count last played, back at 36", j36::kLastPiecesPrefix + "Yellow Daisy", 36, {}},
        {"daily picture", j36::kDailyDayKey, {}, "2027-01-10=Heron"},
        {"daily paid", j36::kDailyPaidKey, {}, "2027-01-09"},
        {"daily streak", j36::kDailyStreakKey, 4, {}},
        {"daily longest streak", j36::kDailyBestKey, 9, {}},
    };
    eng::MemoryStore a;
    played(a);
    for (const Stored& v : values) put(a, v);
    a.setString("pieces81.board.Heron", boardAt(81));  // no count the game plays: stays behind
    const std::string text = j36::saveProgress(a);
    const nlohmann::json doc = nlohmann::json::parse(text);
    // The number is written out here rather than taken from the constant, so a change of file
    // version has to be made knowingly in this test too.
    EXPECT_EQ(doc["version"], 2);
    for (const Stored& v : values) {
        ASSERT_TRUE(doc["values"].contains(v.key)) << v.what;
        // Numbers must be JSON numbers and texts JSON strings: the comparison fails if a value was
        // saved as the other type.
        if (v.number) EXPECT_EQ(doc["values"][v.key], *v.number) << v.what;
        else EXPECT_EQ(doc["values"][v.key], v.text) << v.what;
    }
    EXPECT_FALSE(doc["values"].contains("pieces81.board.Heron"));

    eng::MemoryStore b;
    const j36::ProgressLoad r = j36::loadProgress(b, text);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.mended, 0);
    // The receiving store began empty, so there is nothing to merge and the result must be a's
    // store less the three keys that do not travel.
    auto want = dump(a);
    want.erase("window.somewhere");
    want.erase("consent.status");
    want.erase("pieces81.board.Heron");
    EXPECT_EQ(dump(b), want);
    // What the game reads back at each count.
    EXPECT_TRUE(j36::decodeBoardState(b.getString(kBoard64, ""), j36::Grid{8}));
    EXPECT_TRUE(j36::countCompleted(b, 100, "Yellow Daisy"));
    // The last paid date is 9 January. The 10th is therefore still unpaid, yet the streak of 4
    // still stands on that day because it follows directly on the paid one.
    EXPECT_FALSE(j36::dailyPaid(b, j36::dayNumber({2027, 1, 10})));
    EXPECT_EQ(j36::currentStreak(b, j36::dayNumber({2027, 1, 10})), 4);
}

TEST(ProgressFile, ProgressAtACountIsMendedToItsOwnLength) {
    nlohmann::json d = {{"game", "jigsaw36"}, {"version", 2},
                        {"values",
                         {{"pieces64.progress.Heron", "11x1"}, {"pieces100.progress.Heron", std::string(130, '1')}}}};
    eng::MemoryStore b;
    const j36::ProgressLoad r = j36::loadProgress(b, d.dump());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.mended, 2);
    // The length comes from the count in the key: four characters are filled up to 64 with the 'x'
    // read as '0', and 130 ones are cut down to 100.
    EXPECT_EQ(b.getString("pieces64.progress.Heron", ""), "1101" + std::string(60, '0'));
    EXPECT_EQ(b.getString("pieces100.progress.Heron", ""), std::string(100, '1'));
}

TEST(ProgressFile, ALevelComesOverWholeAtEachCountOnItsOwn) {
    // Returns a new store on each call, so the two loads below start from the same device: Heron
    // with boards at 36, 64 and 100, and 100 as the count last played.
    auto device = [] {
        eng::MemoryStore s;
        s.setString("board.Heron", boardText());
        s.setString(kBoard64, boardAt(64));
        s.setInt("pieces64.best.Heron", 900);
        s.setString("pieces100.board.Heron", boardAt(100));
        s.setInt(j36::kLastPiecesPrefix + "Heron", 100);
        return s;
    };
    // The file holds Heron at 36 and at 64, with neither board.
    nlohmann::json d = {{"game", "jigsaw36"}, {"version", 2},
                        {"values",
                         {{LevelData + "Heron", "1" + std::string(35, '0')},
                          {"pieces64.progress.Heron", "11" + std::string(62, '0')}}}};
    eng::MemoryStore b = device();
    ASSERT_TRUE(j36::loadProgress(b, d.dump()).ok);
    // The fallback "?" tells a board that was stored as empty from a key that is not there at all.
    EXPECT_EQ(b.getString("board.Heron", "?"), "");
    EXPECT_EQ(b.getString(kBoard64, "?"), "");
    EXPECT_EQ(b.getInt("pieces64.best.Heron", 0), -1);
    EXPECT_EQ(b.getString("pieces100.board.Heron", ""), boardAt(100)) << "a count the file does not hold stays";
    EXPECT_EQ(b.getInt(j36::kLastPiecesPrefix + "Heron", 0), 36) << "no count last played in the file: 36";

    // A version 1 file knows no counts: the count last played here stays.
    d["version"] = 1;
    // The record at 64 has to go along with the version, as a version 1 file that holds a count's
    // record is refused outright.
    d["values"].erase("pieces64.progress.Heron");
    eng::MemoryStore c = device();
    ASSERT_TRUE(j36::loadProgress(c, d.dump()).ok);
    EXPECT_EQ(c.getString("board.Heron", "?"), "");
    // The file now holds Heron at 36 alone, so the board at 64 that the first load cleared is left
    // as it was.
    EXPECT_EQ(c.getString(kBoard64, ""), boardAt(64));
    EXPECT_EQ(c.getInt(j36::kLastPiecesPrefix + "Heron", 0), 100);
}

TEST(ProgressFile, ThePuzzleOfTheDayNeverPaysADateTwice) {
    struct Daily {
        const char* day;   // "" = none
        const char* paid;  // "" = none (no streak either)
        int streak, best;
    };
    struct Case {
        const char* what;
        // The side with the later paid date gives the picture and the streak. On equal dates the
        // longer streak counts and the file's picture is taken. The longest streak is the larger
        // of the two in each case: the first one has 3 here and 8 in the file, and ends with a
        // streak of 3 and a longest of 8.
        Daily device, file, want;
    } cases[] = {
        {"saved before this device paid: the device's date and streak stay",
         {"2027-01-10=Heron", "2027-01-10", 3, 3}, {"2027-01-08=Daisy", "2027-01-08", 6, 8},
         {"2027-01-10=Heron", "2027-01-10", 3, 8}},
        {"the file paid later", {"2027-01-08=Daisy", "2027-01-08", 6, 6}, {"2027-01-10=Heron", "2027-01-10", 2, 4},
         {"2027-01-10=Heron", "2027-01-10", 2, 6}},
        {"the same date: the device's longer streak", {"2027-01-10=Heron", "2027-01-10", 5, 5},
         {"2027-01-10=Daisy", "2027-01-10", 2, 2}, {"2027-01-10=Daisy", "2027-01-10", 5, 5}},
        {"the same date: the file's longer streak", {"", "2027-01-10", 2, 7}, {"", "2027-01-10", 5, 5},
         {"", "2027-01-10", 5, 7}},
        {"never paid here", {"", "", 0, 0}, {"2027-01-10=Heron", "2027-01-10", 2, 4},
         {"2027-01-10=Heron", "2027-01-10", 2, 4}},
        {"never paid in the file", {"2027-01-10=Heron", "2027-01-10", 3, 3}, {"", "", 0, 0},
         {"2027-01-10=Heron", "2027-01-10", 3, 3}},
    };
    auto store = [](eng::Store& s, const Daily& d) {
        // The first character of an empty text is its terminator, so *d.day is false for "" and no
        // key is written.
        if (*d.day) s.setString(j36::kDailyDayKey, d.day);
        // Without a paid date the streaks are left out too, since the load refuses a streak that
        // has no paid date.
        if (!*d.paid) return;
        s.setString(j36::kDailyPaidKey, d.paid);
        s.setInt(j36::kDailyStreakKey, d.streak);
        s.setInt(j36::kDailyBestKey, d.best);
    };
    for (const Case& c : cases) {
        eng::MemoryStore from, here;
        // The file also carries ordinary progress, while the receiving device has the daily values
        // alone.
        played(from);
        store(from, c.file);
        store(here, c.device);
        const j36::ProgressLoad r = j36::loadProgress(here, j36::saveProgress(from));
        ASSERT_TRUE(r.ok) << c.what << ": " << r.error;
        EXPECT_EQ(here.getString(j36::kDailyDayKey, ""), c.want.day) << c.what;
        EXPECT_EQ(here.getString(j36::kDailyPaidKey, ""), c.want.paid) << c.what;
        EXPECT_EQ(here.getInt(j36::kDailyStreakKey, 0), c.want.streak) << c.what;
        EXPECT_EQ(here.getInt(j36::kDailyBestKey, 0), c.want.best) << c.what;
        // The last date either side paid pays nothing now; the next one does.
        const std::int64_t last = j36::dayNumber(*j36::parseDate(c.want.paid));
        EXPECT_FALSE(j36::payDaily(here, last).paid) << c.what;
        // A date before the last paid one is refused as well, so moving the calendar back a day
        // earns nothing.
        EXPECT_FALSE(j36::payDaily(here, last - 1).paid) << c.what;
        // The two refused calls must have left the streak alone, as the next day adds exactly one.
        // In the first case 11 January takes it from 3 to 4.
        const j36::DailyPay next = j36::payDaily(here, last + 1);
        EXPECT_TRUE(next.paid) << c.what;
        EXPECT_EQ(next.streak, c.want.streak + 1) << c.what;
    }
}

// --- the settings' panel -------------------------------------------------------------------------

struct DataDir {
    // A folder of the test's own under the system's temporary one, named after the running test so
    // that two tests do not share files.
    fs::path path;
    DataDir() {
        const auto* t = ::testing::UnitTest::GetInstance()->current_test_info();
        path = fs::temp_directory_path() / (std::string("j36-progress-") + t->name());
        // Clears what an earlier run may have left, for instance one that was stopped before its
        // destructor ran.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    // Tests declare the DataDir before their fixture. Locals are destroyed in reverse order, so
    // the fixture and its open store are gone before the folder is removed.
    ~DataDir() { fs::remove_all(path); }
};

void openPanel(j36test::Fixture& fx) {
    // Has to start from the home screen: this button opens the settings, and the progress button
    // is then looked up inside that panel.
    fx.tap(fx.ui().screens()._homePanelBTN[2]->node());
    fx.tap(uitest::child(*fx.ui().screens()._settingPanel, "ProgressButton"));
    // A failed ASSERT in a helper leaves the helper only; the calling test goes on.
    ASSERT_TRUE(uitest::shown(fx.find("ProgressPanel")));
}

eng::Node& inPanel(j36test::Fixture& fx, std::string_view path) { return uitest::child(fx.node("ProgressPanel"), path); }
// The panel's message line. Many checks below also print it on failure, because it tells what the
// panel made of the request.
std::string message(j36test::Fixture& fx) { return inPanel(fx, "Card/Message").get<eng::Text>()->text(); }

TEST(ProgressPanel, OnTheDesktopSavesToTheDataFolderAndLoadsATypedPathBack) {
    DataDir d;
    j36test::FixtureOptions o = uitest::opts(3);
    o.dataDir = d.path.string();
    j36test::Fixture fx(o);
    fx.store().setInt(Coin, 1250);
    openPanel(fx);
    EXPECT_TRUE(uitest::shown(&inPanel(fx, "Card/PathField")));
    // Runs only when the variable is set. The rest of the test does not need a display.
    if (std::getenv("J36_WRITE_SCREENS")) {
        eng::Renderer r(eng::RendererConfig{.headless = true, .windowWidth = 540, .windowHeight = 960});
        fx.engine().setDisplay(&r);
        fx.engine().markDirty();
        fx.frame();
        r.screenshot(J36_SOURCE_DIR "/docs/screens/progress.png");
        // The renderer is a local of this block, so the engine must let go of it before the block
        // ends, or it would keep a pointer to a destroyed object.
        fx.engine().setDisplay(nullptr);
    }
    fx.tap(inPanel(fx, "Card/SaveProgressButton"));
    const fs::path file = d.path / j36::kProgressFileName;
    ASSERT_TRUE(fs::exists(file)) << message(fx);
    // Once the save is done, no file with the extra ".part" ending may be left beside the real
    // one.
    EXPECT_FALSE(fs::exists(file.string() + ".part"));

    // Spent meanwhile; the saved file brings the balance back, on screen too.
    fx.ui().setCoin(10);
    fx.tap(inPanel(fx, "Card/LoadProgressButton"));
    EXPECT_EQ(fx.store().getInt(Coin, 0), 1250) << message(fx);
    EXPECT_EQ(fx.ui().coins()._topBar1CoinTXT->text(), "1250");
    EXPECT_NE(message(fx).find("Progress loaded"), std::string::npos) << message(fx);

    // A typed path to a damaged file: refused, the balance untouched.
    const fs::path bad = d.path / "other.json";
    // Well-formed JSON with a valid version, so that the coins given as text are what the load
    // trips over. The stream is a temporary and closes at the end of this statement, so the file
    // is complete before it is read.
    std::ofstream(bad) << "{\"game\": \"jigsaw36\", \"version\": 1, \"values\": {\"KWEL00734Coin\": \"x\"}}";
    auto* panel = j36::ProgressPanel::Instance;
    // The field already holds a path, which is deleted with one key press per character. The
    // presses take effect in the frame after the loop. With a frame inside the loop the size would
    // shrink while i grows, and it would stop about halfway.
    for (std::size_t i = 0; i < panel->typedPath().size(); ++i) fx.engine().input().pressBackspace();
    fx.frame();
    EXPECT_EQ(panel->typedPath(), "");
    fx.engine().input().typeText(bad.string());
    fx.frame();
    EXPECT_EQ(panel->filePath(), bad.string());
    fx.tap(inPanel(fx, "Card/LoadProgressButton"));
    EXPECT_EQ(fx.store().getInt(Coin, 0), 1250);
    EXPECT_NE(message(fx).find("Nothing changed"), std::string::npos) << message(fx);
    fx.engine().input().backKey();
    fx.frame();
    EXPECT_FALSE(uitest::shown(fx.find("ProgressPanel")));
}

// Replaces the path in the field. The first frame lets the deletions happen before the new text is
// typed, the second lets the panel take the text in.
void typePath(j36test::Fixture& fx, const std::string& path) {
    auto* panel = j36::ProgressPanel::Instance;
    for (std::size_t i = 0; i < panel->typedPath().size(); ++i) fx.engine().input().pressBackspace();
    fx.frame();
    fx.engine().input().typeText(path);
    fx.frame();
}

void backHome(j36test::Fixture& fx) {
    // The last of these buttons leaves the board for the home screen, where openPanel can start.
    fx.tap(fx.ui().tools()._gamePlayBTN.back()->node());
    fx.frame();
}

// A picture left part-way at 64 pieces on one desktop comes over to another
// (its own data folder and store) through the panels: the home strip offers it
// at 64, and it opens with the pieces where they were left.
TEST(ProgressPanel, ABoardLeftAt64PiecesComesOverAt64) {
    DataDir d;
    // Each device gets a folder and a settings database of its own, so the saved file is the one
    // thing that passes between them. The folder is made before the fixture opens its database
    // there.
    auto options = [&d](const char* device) {
        const fs::path dir = d.path / device;
        fs::create_directories(dir);
        j36test::FixtureOptions o = uitest::opts(3);
        o.dataDir = dir.string();
        o.sqlitePath = (dir / "settings.db").string();
        return o;
    };
    const fs::path file = d.path / "phone" / j36::kProgressFileName;
    std::string name;
    // The name, the spot and the time are declared outside the block below, since they are
    // compared after the first fixture is gone.
    eng::Vec2 spot;
    double seconds = 0;
    const int loose = 27;  // an inner piece, left lying on the board
    {
        // The first device lives in this block alone and has ended before the second one starts.
        j36test::Fixture fx(options("phone"));
        j36::Levels* card = nullptr;
        // Keeps the first card that shows no lock; later ones do not replace it.
        for (j36::Levels* c : uitest::browser()._allLevel)
            if (!c->lockShown()) card = card ? card : c;
        ASSERT_NE(card, nullptr);
        name = card->_currentData->_levelName;
        // Finished at 36 pieces, then opened at 64 from its card's chip.
        uitest::storeProgress(fx.engine().store(), name, {});
        card->SetLevelLockUnlock(2);
        uitest::tapCard(fx, *card);
        backHome(fx);
        // The chip on the card leads to the choice of counts, which is where 64 is picked.
        fx.tap(uitest::child(card->node(), "Body/PiecesChip/Face"));
        fx.tap(uitest::child(fx.node("PieceChoice"), "Panel/Pieces64"));
        ASSERT_EQ(fx.board().pieceCount(), 64);
        uitest::placePieces(fx, {0, 1, 2, 3});
        ASSERT_TRUE(fx.scrollTrayTo(loose));
        // The spot lies near the target of piece 36, not of piece 27, so the piece stays loose
        // where it is dropped and does not settle into its own place.
        spot = fx.targetScreen(36) + eng::Vec2{7, 5};
        fx.dragPieceTo(loose, spot);
        ASSERT_TRUE(fx.onBoard(loose) && !fx.placed(loose));
        // Lets the board's clock run on, so the time compared at the end is clearly more than
        // zero.
        fx.step(3.0);
        seconds = j36::BoardRecords::Instance->seconds();
        backHome(fx);
        openPanel(fx);
        fx.tap(inPanel(fx, "Card/SaveProgressButton"));
        ASSERT_TRUE(fs::exists(file)) << message(fx);
    }
    j36test::Fixture fx(options("desktop"));
    EXPECT_FALSE(uitest::shown(&fx.ui().screens()._continueStrip->node())) << "nothing played here yet";
    openPanel(fx);
    typePath(fx, file.string());
    fx.tap(inPanel(fx, "Card/LoadProgressButton"));
    ASSERT_NE(message(fx).find("Progress loaded"), std::string::npos) << message(fx);
    // Two panels are open on top of each other: the button closes the progress panel, and the back
    // key then closes the settings under it, so that the home strip can be seen.
    fx.tap(inPanel(fx, "Card/CloseButton"));
    fx.engine().input().backKey();
    fx.frame();

    j36::ContinueStrip& strip = *fx.ui().screens()._continueStrip;
    ASSERT_TRUE(uitest::shown(&strip.node()));
    ASSERT_NE(strip.card(), nullptr);
    EXPECT_EQ(strip.card()->_currentData->_levelName, name);
    EXPECT_EQ(strip.pieces(), 64);
    // The strip opens the board directly, without the choice of counts, so 64 has to come from the
    // loaded records.
    fx.tap(strip.node());
    ASSERT_EQ(fx.board().pieceCount(), 64);
    EXPECT_EQ(fx.placedCount(), 4);
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(fx.placed(k)) << k;
    ASSERT_TRUE(fx.onBoard(loose) && !fx.placed(loose));
    EXPECT_NEAR(fx.pieceScreen(loose).x, spot.x, 1.5f);
    EXPECT_NEAR(fx.pieceScreen(loose).y, spot.y, 1.5f);
    // The clock goes on from the saved time. If the board's seconds had not come over, it would be
    // near zero and at least three seconds off.
    EXPECT_NEAR(j36::BoardRecords::Instance->seconds(), seconds, 0.11);
}

/// A platform chooser that answers with a prepared file and keeps what was offered.
struct FakeChooser : eng::FileExchange {
    // The answer is the path that the chooser hands back; left empty, it stands for a player who
    // picked nothing.
    std::string offeredName, offered, answer;
    bool offer(const std::string& name, const std::string&, const std::string& bytes) override {
        offeredName = name;
        offered = bytes;
        return true;
    }
    void choose(const std::string&, bool, std::function<void(std::vector<std::string>)> done) override {
        // The callback runs at once, inside choose(), so a test can check the result right after
        // the tap. No choice is passed on as an empty list.
        done(answer.empty() ? std::vector<std::string>{} : std::vector<std::string>{answer});
    }
};

struct FakeInstall : eng::InstallOffer {
    bool on = false;
    int asked = 0;
    bool offered() const override { return on; }
    void ask() override {
        // Asking uses the offer up, so offered() is false from then on until a test sets it again.
        ++asked;
        on = false;
    }
};

TEST(ProgressPanel, WithAFileChooserSavesADownloadLoadsTheChosenFileAndOffersInstall) {
    DataDir d;
    FakeChooser chooser;
    FakeInstall install;
    // Both fakes are in place before the fixture starts, and the fixture has a block of its own so
    // that it ends while they still exist.
    eng::setFileExchange(&chooser);
    eng::setInstallOffer(&install);
    {
        j36test::Fixture fx(uitest::opts(3));
        fx.store().setInt(Coin, 777);
        openPanel(fx);
        EXPECT_FALSE(uitest::shown(&inPanel(fx, "Card/PathField"))) << "the chooser needs no path";
        fx.tap(inPanel(fx, "Card/SaveProgressButton"));
        EXPECT_EQ(chooser.offeredName, j36::kProgressFileName);
        // The panel hands over the bytes themselves and not a path. The text searched for has a
        // space after the colon, so the JSON is expected in its indented form.
        ASSERT_NE(chooser.offered.find("\"KWEL00734Coin\": 777"), std::string::npos);

        chooser.answer = (d.path / "chosen.json").string();
        // The bytes offered for download are written out unchanged as the chosen file, so this is
        // a full round trip: saved at 777, spent down to 5, loaded back to 777.
        std::ofstream(chooser.answer) << chooser.offered;
        fx.ui().setCoin(5);
        fx.tap(inPanel(fx, "Card/LoadProgressButton"));
        EXPECT_EQ(fx.store().getInt(Coin, 0), 777);
        // From here on the chooser reports no choice, which the panel must answer with a message
        // of its own.
        chooser.answer.clear();
        fx.tap(inPanel(fx, "Card/LoadProgressButton"));
        EXPECT_NE(message(fx).find("No file chosen"), std::string::npos);
        fx.tap(inPanel(fx, "Card/CloseButton"));

        eng::Node& btn = fx.node("InstallButton");
        EXPECT_FALSE(uitest::shown(&btn)) << "no offer, no button";
        install.on = true;
        // The button follows the offer from frame to frame, so a change shows after the next
        // frame, both here and once the offer has been used.
        fx.frame();
        ASSERT_TRUE(uitest::shown(&btn));
        fx.tap(btn);
        EXPECT_EQ(install.asked, 1);
        fx.frame();
        EXPECT_FALSE(uitest::shown(&btn)) << "the offer is used up";
    }
    eng::setFileExchange(nullptr);
    eng::setInstallOffer(nullptr);
}

}  // namespace

namespace {

// One half of the trip between the browser and the desktop (tests/web/phone.js
// drives it): a file the browser saved is loaded through the desktop's panel
// into the desktop's real store, the desktop plays on (50 coins more) and
// saves its own file for the browser to load back.
TEST(ProgressPanel, DesktopHalfOfTheTripFromTheBrowser) {
    // Both paths come from the environment. Without either of them the test is skipped, so an
    // ordinary run passes over it.
    const char* in = std::getenv("J36_PROGRESS_IN");
    const char* out = std::getenv("J36_PROGRESS_OUT");
    if (!in || !out) GTEST_SKIP() << "run by tests/web/phone.js";
    DataDir d;
    j36test::FixtureOptions o = uitest::opts(3);
    o.dataDir = d.path.string();
    // A database file in the test's folder, so the load goes through the store that is kept on
    // disk.
    o.sqlitePath = (d.path / "settings.db").string();
    j36test::Fixture fx(o);
    openPanel(fx);
    auto* panel = j36::ProgressPanel::Instance;
    for (std::size_t i = 0; i < panel->typedPath().size(); ++i) fx.engine().input().pressBackspace();
    fx.frame();
    fx.engine().input().typeText(in);
    fx.frame();
    fx.tap(inPanel(fx, "Card/LoadProgressButton"));
    ASSERT_NE(message(fx).find("Progress loaded"), std::string::npos) << message(fx);
    // Read after the load, so it is the balance the browser saved; -1 would mean that the file
    // brought no coins.
    const int coins = fx.engine().store().getInt(Coin, -1);
    fx.ui().setCoin(coins + 50);
    fx.frame();
    // The field still holds the path of the file that was loaded. It is cleared first, so that the
    // save goes to the output path and does not overwrite the input.
    for (std::size_t i = 0; i < panel->typedPath().size(); ++i) fx.engine().input().pressBackspace();
    fx.frame();
    fx.engine().input().typeText(out);
    fx.frame();
    fx.tap(inPanel(fx, "Card/SaveProgressButton"));
    ASSERT_TRUE(fs::exists(out)) << message(fx);
    // Reports the final balance to whoever started the run: 200 coins in the loaded file print as
    // 250.
    std::printf("desktop coins %d\n", coins + 50);
}

}  // namespace

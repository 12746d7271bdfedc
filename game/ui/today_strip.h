#pragma once
// The "Today" strip at the top of the home screen: the puzzle of the day
// (game/data/daily.h) with its picture, its name and what it pays or that it
// has paid, and the player's streak of days. A tap plays it whatever its
// lock: a locked level is free on its day (its card keeps the lock until the
// puzzle is won, which completes the level for good). Winning it on its date
// pays the day's reward once, on top of the win's own coins, and a rising
// note says so.
//
// The date is the device's local date, looked at again in the first frame of
// every second of the clock, so a game left open past midnight moves on to the
// next picture.
// Main thread only.
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "game/data/daily.h"

namespace eng {
class Image;
class Node;
class Text;
class Picture;
}  // namespace eng

namespace j36 {

class Levels;
struct SceneContext;

class TodayStrip : public eng::Component {
public:
    static TodayStrip* Instance;

    // --- scene references (set by the builder) ---------------------------------------
    eng::Node* strip = nullptr;   ///< the strip on the home screen (shown while there is a puzzle)
    eng::Image* picture = nullptr;
    eng::Text* name = nullptr;
    eng::Text* status = nullptr;  ///< "+100 coins" or "Done today"
    eng::Text* streak = nullptr;  ///< "3-day streak"
    eng::Node* check = nullptr;   ///< shown once today's puzzle has paid
    std::string levelsDir, cacheDir;

    /// The host's daily list (from the pack list); the choice of a date
    /// already settled stays as it is.
    void setDailyList(DailyList list);
    /// Chooses today's picture (once per date) and shows it.
    void refresh();
    /// Today's card (null while there is none).
    Levels* card() const { return card_; }
    std::int64_t day() const { return day_; }
    /// Button sound, then today's level opens, free.
    void PlayTodayBtnClick();

    void awake() override;
    ~TodayStrip() override;
    bool wantsUpdate() const override { return true; }
    void update() override;

private:
    /// Today's day number (the device's local date).
    std::int64_t today();
    void showState();
    void payIfWon();
    Levels* card_ = nullptr;
    std::int64_t day_ = INT64_MIN;
    std::time_t clockSecond_ = 0;          ///< the clock's second of clockDay_
    std::int64_t clockDay_ = INT64_MIN;
    DailyList list_;
    bool sawWin_ = false;
    bool hasPicture_ = false;
    std::shared_ptr<eng::Picture> thumb_;
};

/// Builds the strip on the home panel at `top` (canvas units from the top)
/// with the given size; it is hidden until a level can be chosen.
TodayStrip& buildTodayStrip(eng::Node& home, SceneContext& ctx, float top, float width, float height);

}  // namespace j36

/*
 * Chooses the level of the day, shows it on a strip of the home screen and pays coins when that
 * level is won. refresh() settles the day's level through the store and finds its card; day_ and
 * card_ then drive the labels, the picture, the payment and the tap. update() first follows the
 * date, then checks for a win, then fetches the picture if it is still wanting. It does nothing
 * until the browser has built its cards. buildTodayStrip() makes the views and connects them to
 * the component.
 */
#include "game/ui/today_strip.h"

#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/net/asset_fetch.h"
#include "engine/scene/node.h"
#include "engine/store/store.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/board/game_level_manager.h"
#include "game/data/levels.h"
#include "game/data/stored_values.h"
#include "game/data/thumbnails.h"
#include "game/scene/scene_context.h"
#include "game/ui/card_view.h"
#include "game/ui/game_load_category_datas.h"
#include "game/ui/puzzles_ui_manager.h"
#include "game/ui/theme.h"
#include "game/ui/ui_calls.h"

namespace j36 {

TodayStrip* TodayStrip::Instance = nullptr;

void TodayStrip::awake() { Instance = this; }

TodayStrip::~TodayStrip() {
    // Clears the pointer only if it is still this strip's, so one that woke later stays
    // registered.
    if (Instance == this) Instance = nullptr;
}

void TodayStrip::setDailyList(DailyList list) {
    list_ = std::move(list);
    // INT64_MIN marks that no day has been chosen yet; the list is then just kept, and update()
    // makes the first refresh.
    if (day_ != INT64_MIN) refresh();
}

void TodayStrip::refresh() {
    GameLoadCategoryDatas* browser = GameLoadCategoryDatas::Instance;
    day_ = today();
    // Remembered so that a refresh ending on the same card keeps the picture already shown.
    Levels* before = card_;
    card_ = nullptr;
    if (browser && browser->built()) {
        // available takes each card that has a record, builtIn only those whose record names no
        // pack folder.
        std::vector<std::string> builtIn, available;
        for (Levels* c : browser->_allLevel) {
            if (!c->_currentData) continue;
            available.push_back(c->_currentData->_levelName);
            if (c->_currentData->packDir.empty()) builtIn.push_back(c->_currentData->_levelName);
        }
        eng::Store& store = engine().store();
        std::string chosen;
        // The host's entry for today wins over an earlier fallback (the list
        // may arrive a moment after start); otherwise the date's choice stays.
        if (auto it = list_.find(day_); it != list_.end() && browser->cardNamed(it->second)) {
            // Reached only when the entry's level has a card here; an entry with an unknown name
            // takes the other branch.
            chosen = settleDaily(store, day_, {}, [&] { return it->second; });
        } else {
            chosen = settleDaily(store, day_, available,
                                 [&] { return dailyLevelFor(day_, builtIn, available, list_); });
        }
        card_ = chosen.empty() ? nullptr : browser->cardNamed(chosen);
    }
    if (strip) strip->setActive(card_ != nullptr);
    if (card_ != before) {
        // A different card needs its own picture. Until update() finds one, the image is fully
        // transparent and the placeholder behind it shows.
        hasPicture_ = false;
        thumb_.reset();
        if (picture) picture->setColor(eng::Color::white().withAlpha(0));
    }
    if (!card_) return;
    if (name) theme::setFittingText(*name, card_->_currentData->_levelName, name->node().size().x);
    showState();
}

std::int64_t TodayStrip::today() {
    // An overridden clock bypasses the cached day, so a changed date is seen at once.
    if (dailyClockOverride()) return dayNumber(todayLocal());
    // The local date moves on with the clock's seconds: looked up once a second, not once a frame.
    const std::time_t now = std::time(nullptr);
    // Compares for inequality, not for later, so a clock set back also renews the cached day.
    if (now != clockSecond_ || clockDay_ == INT64_MIN) {
        clockSecond_ = now;
        clockDay_ = dayNumber(localDate(now));
    }
    return clockDay_;
}

void TodayStrip::showState() {
    eng::Store& store = engine().store();
    const bool paid = dailyPaid(store, day_);
    const int days = currentStreak(store, day_);
    if (status) {
        if (paid) {
            status->setText("Done today");
        } else {
            const int next = days + 1;
            // The first day of a streak earns the plain reward and each following day one more
            // bonus, up to the cap. With 2 days behind, next is 3 and the bonus counts twice if
            // the cap allows.
            const int coins = kDailyReward + kDailyStreakBonus * std::min(next - 1, kDailyStreakCap);
            status->setText("+" + std::to_string(coins) + " coins");
        }
    }
    if (streak) streak->setText(days > 0 ? std::to_string(days) + "-day streak" : "");
    if (check) check->setActive(paid);
}

void TodayStrip::update() {
    GameLoadCategoryDatas* browser = GameLoadCategoryDatas::Instance;
    if (!browser || !browser->built()) return;
    // Runs before payIfWon(), so a win seen after midnight is compared with the new day's card.
    if (today() != day_) refresh();
    payIfWon();
    if (hasPicture_ || !card_ || !picture) return;
    // Reuses the sprite the card already shows, which saves loading the same picture again.
    if (cardHasPicture(*card_)) {
        picture->setSprite(card_->_imageOfLevel->sprite());
    } else {
        // The card may lie far down the list, where nothing has loaded its picture yet.
        LevelData& rec = *card_->_currentData;
        const std::string dir = rec.packDir.empty() ? levelsDir : rec.packDir;
        const std::string shipped = shippedThumbnailPath(rec, dir);
        eng::AssetFetch& assets = engine().assets();
        if (!shipped.empty() && !assets.ready(shipped)) {
            eng::Engine* e = &engine();
            // The callback only wakes the engine, and a later update() repeats these checks and
            // loads the file. It captures the engine and not the strip, so it holds nothing that
            // dies with the strip.
            assets.fetch(shipped, [e](bool) { e->wakeAt(e->clock().now()); });
            return;
        }
        std::shared_ptr<eng::Picture> pic = rec.thumbnail ? rec.thumbnail : loadThumbnail(rec, dir, cacheDir);
        if (!pic) {
            hasPicture_ = true;  // the placeholder stays; one error line was written
            return;
        }
        // Rounded at the view's own width and kept in thumb_ while the strip shows it.
        thumb_ = theme::roundedSquare(*pic, int(picture->node().size().x), 24);
        if (!thumb_) return;
        picture->setSprite(eng::Sprite::whole(thumb_));
    }
    picture->setColor(eng::Color::white());
    hasPicture_ = true;
}

void TodayStrip::payIfWon() {
    Puzzles_UIManager* ui = Puzzles_UIManager::Instance;
    GameLevelManager* board = GameLevelManager::Instance;
    if (!ui || !board) return;
    if (!ui->isGameWon()) {
        // Re-arms the check once the win is over. While a win lasts, sawWin_ limits the code below
        // to one run.
        sawWin_ = false;
        return;
    }
    if (sawWin_) return;
    // Set before the level is compared, so a win on another level is not looked at again in every
    // update.
    sawWin_ = true;
    Levels* won = board->_currentLevel;
    // Compares names and not card pointers, so the level counts even if it was started from a
    // different card object.
    if (!card_ || !won || !won->_currentData || won->_currentData->_levelName != card_->_currentData->_levelName)
        return;
    const DailyPay pay = payDaily(engine().store(), day_);
    // With nothing paid, the balance, the note and the labels stay as they are.
    if (!pay.paid) return;
    // Paid in the frame of the win, before any flight reads the balance.
    ui->setCoin(addClamped(ui->Coin(), pay.coins));
    eng::log::info("Puzzle of the day " + dateText(fromDayNumber(day_)) + " paid " + std::to_string(pay.coins) +
                   " coins; streak " + std::to_string(pay.streak));
    ui->ShowNote("Puzzle of the day: +" + std::to_string(pay.coins) + " coins", 300);
    showState();
}

void TodayStrip::PlayTodayBtnClick() {
    if (!card_) return;
    Puzzles_UIManager* ui = Puzzles_UIManager::Instance;
    if (!ui) return;
    // A locked card holds no progress copy yet: the board reads the stored one.
    if (card_->_currenLevelData.empty()) {
        const std::string s = card_->LevelData();
        card_->_currenLevelData.assign(s.begin(), s.end());
    }
    ui->StartGamePlay(card_);
}

TodayStrip& buildTodayStrip(eng::Node& home, SceneContext& ctx, float top, float w, float h) {
    using namespace theme;
    namespace col = theme::color;
    eng::Node& strip = home.createChild("TodayStrip");
    // The anchor is the parent's top left and the pivot the strip's centre, hence half the height:
    // top 220 and h 180 give y -310. The x of 540 is the middle of the 1080 canvas.
    theme::place(strip, {0, 1}, {0.5f, 0.5f}, {540, -(top + h / 2)}, {w, h});
    shadow(strip, "Shadow", {w, h}, kCardRadius, 18).node().setAnchoredPosition({0, -8});
    eng::Image& face = panel(strip, "Face", {w, h}, col::kPrimary, kCardRadius);
    face.node().stretch();

    const float side = h - 36;
    // Takes the same square as the picture created after it, so it shows through until the picture
    // turns opaque.
    eng::Image& ph = panel(strip, "Placeholder", {side, side}, col::kPrimaryDark, 24);
    theme::place(ph.node(), {0, 0.5f}, {0, 0.5f}, {18, 0}, {side, side});
    ph.raycastTarget = false;
    icon(ph.node(), "Icon", "today", 64, col::kPrimarySoft).node().stretch();
    eng::Node& picNode = strip.createChild("Picture");
    theme::place(picNode, {0, 0.5f}, {0, 0.5f}, {18, 0}, {side, side});
    eng::Image& pic = picNode.add<eng::Image>();
    pic.setColor(eng::Color::white().withAlpha(0));
    pic.raycastTarget = false;

    // The 250 leaves room for the reward pill, centred 134 from the right edge and 220 wide, so it
    // starts 244 from that edge.
    const float textX = 18 + side + 28, textW = w - textX - 250;
    eng::Text& head = label(strip, "Heading", "Today", kSmallSize - 2, col::kPrimarySoft, true, eng::HAlign::Left);
    theme::place(head.node(), {0, 1}, {0, 1}, {textX, -14}, {textW, 46});
    eng::Text& nm = label(strip, "Name", "", kBodySize, col::kSurface, true, eng::HAlign::Left);
    theme::place(nm.node(), {0, 0.5f}, {0, 0.5f}, {textX, -8}, {textW, 64});
    eng::Text& st = label(strip, "Streak", "", kSmallSize - 4, col::kPrimarySoft, true, eng::HAlign::Left);
    theme::place(st.node(), {0, 0}, {0, 0}, {textX, 18}, {textW, 46});

    eng::Image& reward = panel(strip, "Reward", {220, 84}, col::kGold, 42);
    theme::place(reward.node(), {1, 0.5f}, {0.5f, 0.5f}, {-134, 0}, {220, 84});
    reward.raycastTarget = false;
    eng::Text& rt = label(reward.node(), "Label", "", kSmallSize - 4, col::kInk, true);
    rt.node().stretch(8, 0, 8, 0);
    eng::Text& done = icon(reward.node(), "Check", "check_circle", 44, col::kSuccess);
    theme::place(done.node(), {0, 0.5f}, {0.5f, 0.5f}, {-10, 0}, {56, 56});
    done.node().setActive(false);

    // The controller lives beside the menus, not on the strip: it keeps
    // watching the date and the board while the home screen is hidden.
    TodayStrip& ts = ctx.menuCanvas->createChild("DailyPuzzle").add<TodayStrip>();
    ts.strip = &strip;
    ts.picture = &pic;
    ts.name = &nm;
    ts.status = &rt;
    ts.streak = &st;
    ts.check = &done.node();
    ts.levelsDir = ctx.options.assetDir + "/levels";
    ts.cacheDir = ctx.options.dataDir;
    eng::Button& b = strip.add<eng::Button>();
    b.setTargetImage(&face);
    b.pressedTint = eng::Color::rgb8(220, 214, 255);
    b.pressedScale = 0.98f;
    // The listener refers to the component, which lives on another node, so the component must
    // exist for as long as the strip can be pressed.
    b.addListener([&ts] {
        ui::buttonSound();
        ts.PlayTodayBtnClick();
    });
    // Hidden until refresh() finds a card for the day.
    strip.setActive(false);
    return ts;
}

}  // namespace j36

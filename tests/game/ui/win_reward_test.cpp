// A won reward survives the game ending at any moment: it is owed from the
// winning placement on (stored in the same frame commit as the completed
// level), moves into the balance as the coins land, and a game that ended
// first pays what is still owed at its next start, once.
//
// A kill is a copy of the store at a frame boundary (every frame ends with a
// commit, so that is what a killed game leaves on disk); a new game is then
// built over the copy.
#include <gtest/gtest.h>

#include <map>

#include "engine/ads/scripted_ads.h"
#include "game/ads/api_manager.h"
#include "game/ads/google_ads.h"
#include "game/data/stored_values.h"
#include "support/document_http.h"
#include "ui_helpers.h"

namespace {

using j36::Levels;
using j36test::Fixture;
using uitest::browser;
using uitest::child;
using uitest::shown;

/// A memory store that also keeps, per frame commit, the keys written in it with their last value.
class CommitLog : public eng::MemoryStore {
public:
    using Batch = std::map<std::string, std::string>;
    void setInt(const std::string& k, std::int32_t v) override {
        MemoryStore::setInt(k, v);
        open_[k] = std::to_string(v);
    }
    void setString(const std::string& k, const std::string& v) override {
        MemoryStore::setString(k, v);
        open_[k] = v;
    }
    int commitFrame() override {
        if (!open_.empty()) commits.push_back(std::move(open_));
        open_.clear();
        return MemoryStore::commitFrame();
    }
    std::vector<Batch> commits;

private:
    Batch open_;
};

enum class Path { Next, Home, Double, DoubleVideoFails };

struct RewardCase {
    const char* name;
    Path path;
    friend void PrintTo(const RewardCase& c, std::ostream* os) { *os << c.name; }
};

/// What a killed game left: the stored values, and the coins owed by then.
struct Kill {
    std::string when;
    std::shared_ptr<eng::MemoryStore> store;
    std::int32_t owed;
};

class WonReward : public ::testing::TestWithParam<RewardCase> {};

/// The first open card of the home list, one piece short, played from the home list.
Levels& playAlmostDone(Fixture& fx, bool noNext) {
    const auto& home = browser()._allLevel;
    std::size_t at = 0;
    while (at < home.size() && home[at]->lockShown()) ++at;
    if (at == home.size()) throw std::runtime_error("no open card");
    Levels& card = *home[at];
    if (noNext)
        for (std::size_t i = at + 1; i < home.size(); ++i) fx.store().setInt(home[i]->lockKey(), 2);
    uitest::storeProgress(fx.store(), card._currentData->_levelName, {35});
    card.SetLevelLockUnlock(1);
    uitest::bringIntoView(fx, card);
    uitest::tapCard(fx, card);
    return card;
}

TEST_P(WonReward, IsNeverLostAndNeverPaidTwice) {
    const RewardCase& c = GetParam();
    j36test::FixtureOptions o = uitest::opts();
    auto log = std::make_shared<CommitLog>();
    log->setInt("consent.status", 3);
    o.store = log;
    const bool ads = c.path == Path::Double || c.path == Path::DoubleVideoFails;
    o.scriptedAds = ads;
    Fixture fx(o);
    auto& u = fx.ui();
    const std::int32_t W = u.win()._winAmount;
    ASSERT_GT(W, 0);
    if (ads) {
        // Advertising on (a settings document fetched now), one rewarded
        // advertisement ready for the double-coin button.
        fx.engine().setHttp(std::make_unique<j36test::DocumentHttp>(R"({"ads": true, "video": true})"));
        fx.engine().routines().start(j36::ApiManager::instance->GetDataFromAPI());
        fx.step(0.2);
        ASSERT_TRUE(fx.ads()->fillRewarded());
        fx.frame();
        ASSERT_TRUE(j36::GoogleAds::instance->rewardedCanShow());
    }
    const std::int32_t before = u.Coin();
    Levels& card = playAlmostDone(fx, c.path == Path::Home);

    std::vector<Kill> kills;
    std::int32_t owed = 0;
    auto killHere = [&](const std::string& when) {
        kills.push_back({when, std::make_shared<eng::MemoryStore>(fx.store()), owed});
    };
    // Between any two frames the balance and what is owed add up to what was won.
    auto frames = [&](double seconds, const std::string& when) {
        for (int i = 0, n = int(seconds * 60 + 0.5); i < n; ++i) {
            fx.frame();
            ASSERT_EQ(u.Coin() + u.PendingCoin(), before + owed) << when << ", frame " << i;
        }
        killHere(when);
    };

    killHere("before the win");
    log->commits.clear();
    uitest::placePieces(fx, {35});
    ASSERT_TRUE(u.win()._isgameWin);
    owed = W;
    // The completed level and the reward it owes went to the store in one commit.
    const std::string completedAt = "2";
    bool found = false;
    for (const CommitLog::Batch& b : log->commits) {
        auto lock = b.find(card.lockKey());
        if (lock == b.end() || lock->second != completedAt) continue;
        found = true;
        auto pending = b.find(j36::ProjectID::PendingCoin);
        ASSERT_NE(pending, b.end()) << "the commit that completes the level owes nothing";
        EXPECT_EQ(pending->second, std::to_string(W));
    }
    EXPECT_TRUE(found);
    killHere("at the winning placement");
    frames(3.1, "win panel open");
    ASSERT_TRUE(shown(u.win()._winPanel));

    switch (c.path) {
    case Path::Next:
        ASSERT_TRUE(shown(u.win()._winNextBtn));
        fx.tap(*u.win()._winNextBtn);
        break;
    case Path::Home:
        ASSERT_TRUE(shown(u.win()._winHomeBtn));
        fx.tap(*u.win()._winHomeBtn);
        break;
    case Path::Double:
        fx.tap(child(*u.win()._winPanel, "DoubleCoinsButton"));
        ASSERT_NE(fx.ads()->showing(), nullptr);
        frames(0.5, "during the video");
        fx.ads()->earnReward();
        fx.frame();  // the reward arrives with the next pump: the second half is owed from here
        owed = 2 * W;
        ASSERT_EQ(u.Coin() + u.PendingCoin(), before + owed);
        frames(0.1, "video paid, still on screen");
        fx.ads()->close();
        fx.frame();
        ASSERT_EQ(u.Coin() + u.PendingCoin(), before + owed);
        killHere("video closed");
        break;
    case Path::DoubleVideoFails:
        // A video that fails to open pays nothing: only the base reward stays owed, and next pays it.
        fx.ads()->failNextShow = eng::ads::AdError{eng::ads::AdError::Internal, "The ad could not be shown."};
        fx.tap(child(*u.win()._winPanel, "DoubleCoinsButton"));
        frames(0.5, "after the failed video");
        EXPECT_EQ(fx.ads()->showing(), nullptr);
        ASSERT_TRUE(shown(u.win()._winNextBtn));
        fx.tap(*u.win()._winNextBtn);
        break;
    }
    frames(0.8, "coins flying");
    frames(0.6, "coins landing");
    frames(0.3, "coins landing");
    frames(2.0, "flight over");
    EXPECT_EQ(u.Coin(), before + owed);
    EXPECT_EQ(u.PendingCoin(), 0);
    EXPECT_EQ(uitest::text(u.coins()._topBar1CoinTXT), std::to_string(before + owed));

    // Every kill point, reopened: what was owed is paid at the start, once.
    for (const Kill& k : kills) {
        SCOPED_TRACE(k.when);
        j36test::FixtureOptions again = uitest::opts();
        again.store = k.store;
        {
            Fixture next(again);
            EXPECT_EQ(next.ui().Coin(), before + k.owed);
            EXPECT_EQ(next.ui().PendingCoin(), 0);
            EXPECT_EQ(uitest::text(next.ui().coins()._topBar1CoinTXT), std::to_string(before + k.owed));
        }
        Fixture third(again);  // and the start after that pays nothing more
        EXPECT_EQ(third.ui().Coin(), before + k.owed);
    }
}

INSTANTIATE_TEST_SUITE_P(WinPanel, WonReward,
                         ::testing::Values(RewardCase{"Next", Path::Next}, RewardCase{"Home", Path::Home},
                                           RewardCase{"DoubleCoins", Path::Double},
                                           RewardCase{"DoubleCoinsVideoFails", Path::DoubleVideoFails}),
                         [](const ::testing::TestParamInfo<RewardCase>& i) { return std::string(i.param.name); });

// A hand-edited store that owes a negative amount takes nothing from the balance.
TEST(WonReward, AnOwedValueBelowZeroReadsAsNothingOwed) {
    j36test::FixtureOptions o = uitest::opts();
    o.store->setInt(j36::ProjectID::PendingCoin, -40);
    o.store->setInt(j36::ProjectID::Coin, 30);
    Fixture fx(o);
    EXPECT_EQ(fx.ui().Coin(), 30);
    EXPECT_EQ(fx.ui().PendingCoin(), 0);
    EXPECT_EQ(fx.store().getInt(j36::ProjectID::PendingCoin, -1), 0);
}

}  // namespace

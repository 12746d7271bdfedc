#pragma once
// The controller of everything the player sees outside the board: splash,
// top bars, home / categories / settings / category pages, the gameplay panel
// with its tool buttons, the pop-ups, coins and the win sequence.
// Every reference is set by the scene builder before start().
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/routine/routine.h"
#include "engine/scene/component.h"
#include "game/ui/screens_state.h"

namespace eng {
class Node;
class Text;
class Image;
class Button;
class ParticleEffect;
class Picture;
struct Sprite;
}  // namespace eng

namespace j36 {

/// Identifier of the not-enough-coins messages' animations.
inline constexpr int kNotEnoughCoinTweenId = 105;
/// Identifier of the animations of the other rising notes (ShowNote).
inline constexpr int kNoteTweenId = 106;
/// What the rising note says when a video-paid button finds no video to show.
inline constexpr const char* kNoVideoNote = "No video right now; try again in a moment";
inline constexpr const char* kNoPolicyNote = "No privacy policy address yet; try again later";
inline constexpr const char* kPolicyFailedNote = "The privacy policy could not be opened";

class Puzzles_UIManager : public eng::Component {
public:
    // The screens' controller keeps the name the game's design gives it (see
    // GameLevelManager for the board's kept names), and so do its handlers and
    // the references the scene builder fills (screens_state.h), in their own
    // spelling: a "player" is a puzzle piece (_playerPutParticle plays where a
    // piece is put), a "puzzle" or "level" is a level card (_currentGetPuzzle,
    // the card the get-puzzle panel offers; _nextLevelPuzzle, the card after
    // the won one), "black bg" is the dimming layer under the pop-ups,
    // _intrectablePanel is the input blocker that swallows touches during
    // coin flights and effects, _loadLevelIMG the level cover, menupanal the
    // side menu, "eye" the finished-picture view; Cliam and Catogory are
    // claim and category, TXT, BTN and IMG a text label, a button and an image.
    //
    // It listens to the board's and the cards' events from creation to its end
    // (board_link.h), and other controllers reach it only through what is
    // public here.
    static Puzzles_UIManager* Instance;

    // --- lifecycle ---------------------------------------------------------------
    void awake() override;
    void start() override;
    ~Puzzles_UIManager() override;

    // --- what the scene builder fills, and what others may read ---------------------
    /// The scene builder's hand on every reference and editor value, used
    /// while it builds the scene (before start()), the way an editor sets them.
    struct Wiring {
        ScreenSet& screens;
        AboutViews& about;
        CoinPanel& coins;
        GetPuzzlePanel& getPuzzle;
        ToolButtons& tools;
        WinPanel& win;
    };
    Wiring wiring() { return {screens_, about_, coins_, getPuzzle_, tools_, win_}; }
    /// Read-only views of the same state, for whoever looks at what the screens show.
    const ScreenSet& screens() const { return screens_; }
    const AboutViews& about() const { return about_; }
    const CoinPanel& coins() const { return coins_; }
    const GetPuzzlePanel& getPuzzle() const { return getPuzzle_; }
    const ToolButtons& tools() const { return tools_; }
    const WinPanel& win() const { return win_; }
    /// The current level is won and its win sequence or panel is on (until the next level or home).
    bool isGameWon() const { return win_._isgameWin; }
    /// The play screen is open (whatever lies over it).
    bool playScreenOpen() const;
    /// Opens an address through this instead of the system browser.
    void setOpenUrl(std::function<bool(const std::string&)> open) { about_.openUrl = std::move(open); }

    // --- screen flow ---------------------------------------------------------------
    void OpenClosePanel(const std::vector<eng::Node*>& openobj);
    void BackToHomePanel();
    void HomeBtnClick();
    void CategoryBtnClick();
    void SettingBtnClick();
    void menubtnclick();
    void menubtnclose();
    void PrivacyAndPolicyBtnClick();
    void AfterClickOnSpecificCatogory(const std::string& s);
    void AfterCatTopBarBackBtnClick();
    void StartGamePlay(Levels* le);
    /// The same at another count (game/ui/piece_choice.cpp).
    void StartGamePlayAt(Levels* le, int pieces);
    void GamePlayTopBarBackBtnClick();
    void LockLevelClick(Levels* _data);
    /// Button sound; the credits pop-up over the dimming layer (its list is made the first time).
    void CreditsBtnClick();
    void CloseCreditsBtnClick();
    /// The phone's back key (Escape on a desktop): closes what is on top, or
    /// goes one screen back, as the screen's own close or back button would.
    void BackKey();

    // --- coins and unlocking ---------------------------------------------------------
    std::int32_t Coin() const;
    void setCoin(std::int32_t value);
    /// The coins still owed (ProjectID::PendingCoin, 0 when none): a won
    /// level's reward and a watched video's. A win owes its reward in the same
    /// frame as it is stored, a video the moment its reward is earned; the
    /// flight that follows moves them into the balance coin by coin (each
    /// landing writes both values in one frame); the next start credits what
    /// is left.
    std::int32_t PendingCoin() const;
    /// `owed`: the amount is taken out of PendingCoin as it is credited (the
    /// flights of a win and of a watched video).
    eng::Routine GetCoinAnimation(int amount, bool isgetpuzzle, bool owed = false);
    /// A short note that rises and goes, the way "Not enough coins" does, over
    /// whatever screen is shown; startY is where it starts, in canvas units
    /// from the screen's centre (y up). Nothing without a note pool.
    void ShowNote(const std::string& text, float startY = -200);
    void MoreCoinBtnClick(bool isopen);
    void CliamCoinBtnClick();
    void ClaimCoinInGetPuzzleBtnClick();
    void UnlockLevelBtnClick();
    void CloseGetPuzzleBtnClick();

    // --- in-game tool buttons --------------------------------------------------------
    void HintBtnClick();
    void AfterHintBtnClick();
    void EyeBtnClick();
    void ShowBorderBtnClick();
    /// Button sound; with at least one piece placed it first asks whether to
    /// start again, on an empty board it starts again at once.
    void RetryBtnClick();
    /// The retry question's two answers.
    void RetryYesBtnClick();
    void RetryNoBtnClick();

    // --- win sequence ----------------------------------------------------------------
    void GameWin();
    void NextBtnClick();
    void WinHomeBtnClick();
    void Cliam2xCoinBtnClick();
    /// Whether a win-panel button has acted for the current win (a second
    /// press, before the panel closes, does nothing).
    bool winPanelActed() const { return win_._winPanelActed; }
    /// "Play again with more pieces", a win-panel button of its own: the
    /// others act no more; the coins' flight, then the same picture at
    /// `pieces` under the level cover.
    void PlayAgainAt(Levels* level, int pieces);
    /// The win panel goes away while the won level's replay plays over the
    /// board, the level still won ...
    void HideWinPanelForReplay();
    /// ... and comes back, as the player left it, when the replay ends.
    void ReturnToWinPanel();

    // --- dominant colour -------------------------------------------------------------
    /// A new pixel copy of the whole picture behind `source`, owned by the caller.
    static std::shared_ptr<eng::Picture> GetReadableTexture(const eng::Sprite& source);
    /// The most frequent colour bucket of the picture, as a 0..1 colour with alpha 1.
    static eng::Color GetDominantColor(const eng::Picture& texture);
    /// The bucket rule on the 0..255 scale (see dominant_color.h).
    static eng::Color QuantizeColor(eng::Color color, int levels);

private:
    friend void listenToBoard(Puzzles_UIManager& ui);

    // --- screen flow ---------------------------------------------------------------
    eng::Routine LoaderTime();
    void BackToCategoryPanel();
    void SetButtonColors(int index);
    void CatTopBarBackBtnClick();
    void AfterGamePlayTopBarBackBtnClick();
    void show(eng::Node* n, bool on);
    void bindBackButton(void (Puzzles_UIManager::*handler)());
    /// The play screen shows the level to the player: open, not won, not under the level cover.
    bool levelShown() const;

    // --- coins and unlocking ---------------------------------------------------------
    void setPendingCoin(std::int32_t value);
    /// At start: credits whatever an earlier run still owed, in one frame.
    void CreditOwedCoins();
    void NotEnoughCoinAnimation();
    eng::Routine AfterCliamCoinBtnClick();
    void AfterClaimCoinInGetPuzzleBtnClick();
    eng::Routine Unlockanimation();
    /// The get-puzzle panel as bought (lock gone, unlock button off) or as an offer.
    void showGetPuzzleBought(bool bought);
    /// The ad gate, or the no-video note when the gate would show nothing.
    void AdGateOrNote(const std::function<void()>& followUp, const std::function<void()>& earned = {});
    /// The ad gate of a video that pays `amount` coins: they are owed in the
    /// store the moment the video says the reward is earned (an interstitial,
    /// which has no such moment, owes them at its close), and `land` runs
    /// once, at the close, to fly them in from what is owed. A game that ends
    /// in between pays them at its next start; never twice.
    void VideoReward(int amount, std::function<void()> land);

    // --- in-game tool buttons (the board's events reach these) -----------------------
    void ResetBorderBtn(bool isBorder);
    void AfterRetryBtnClick();
    void ResetAllBtnOnLeveStart();
    void ResetBtnForCompletedLevel();
    void SetLevelName();
    void PlayPutParticle(eng::Vec3 pos);

    // --- win sequence ----------------------------------------------------------------
    /// The win's coins: _winAmount at 36 pieces, in proportion at more.
    int winReward() const;
    eng::Routine GameWinEffect();
    eng::Routine PlaySpringParticle();
    void AfterNextBtnClick();
    void AfterCliam2xCoinBtnClick();
    eng::Routine WinPaneNextEffect(int amount, bool ishome);
    eng::Routine PlayAgainAtEffect(Levels* level, int pieces);
    /// Shows the level cover and fades it in (0.15 s); the cover, or null.
    eng::Node* FadeLevelCoverIn();
    /// A win panel button acted: the others act no more.
    void markWinPanelActed();
    void setWinButtonsInteractable(bool on);

    ScreenSet screens_;
    AboutViews about_;
    CoinPanel coins_;
    GetPuzzlePanel getPuzzle_;
    ToolButtons tools_;
    WinPanel win_;
};

}  // namespace j36

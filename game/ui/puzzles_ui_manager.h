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

class Levels;
class ContinueStrip;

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
    // GameLevelManager for the board's kept names). It listens to the board's
    // and the cards' events from creation to its end (board_link.h).
    static Puzzles_UIManager* Instance;

    // --- record (editor values and references) ---------------------------------
    bool _showBorder = false;
    bool _eyeView = false;
    bool _isgameWin = false;
    int _winAmount = 0;
    int _freeCoinAmount = 0;
    Levels* _currentGetPuzzle = nullptr;
    Levels* _nextLevelPuzzle = nullptr;
    eng::Color _pressColor{};
    eng::Color _normalColor{};
    eng::ParticleEffect* _winParticle = nullptr;
    eng::ParticleEffect* _playerPutParticle = nullptr;
    eng::ParticleEffect* _unlockLevelParticle = nullptr;
    std::vector<eng::ParticleEffect*> _springParticle;
    eng::Text* _winCoinTXT = nullptr;
    eng::Text* _getFreeCointTXT = nullptr;
    eng::Text* _topBar2CoinTXT = nullptr;
    eng::Text* _topBar1CoinTXT = nullptr;
    eng::Text* _topBar2LevelTXT = nullptr;
    eng::Text* _getPuzzleCoinTXT = nullptr;
    eng::Text* _winLevelTotalCoinTXT = nullptr;
    eng::Text* _getPuzzleFreeCointTXT = nullptr;
    eng::Text* _versionTXT = nullptr;
    eng::Text* _platformNoteTXT = nullptr;  ///< the platform's line under the version (empty: none)
    eng::Node* _topBar1 = nullptr;
    eng::Node* _topBar2 = nullptr;
    eng::Node* _winPanel = nullptr;
    eng::Node* _homePanel = nullptr;
    eng::Node* _splashPanel = nullptr;
    eng::Node* _settingPanel = nullptr;
    eng::Node* _getCoinPanel = nullptr;
    eng::Node* _blackBgPanel = nullptr;
    eng::Node* _lastOpenPanel = nullptr;
    eng::Node* _gamePlayPanel = nullptr;
    eng::Node* _getPuzzlePanel = nullptr;
    eng::Node* _categoriesPanel = nullptr;
    eng::Node* _intrectablePanel = nullptr;
    eng::Node* _specificCategoriesPanel = nullptr;
    eng::Image* _loadLevelIMG = nullptr;
    eng::Image* _finalImageView = nullptr;
    eng::Image* _finalDissolveImage = nullptr;
    eng::Image* _getPuzzleLevelIMG = nullptr;
    eng::Node* _topBar1CoinPos = nullptr;
    eng::Node* _topBar2CoinPos = nullptr;
    eng::Node* _BlackBGCoinPos = nullptr;
    eng::Node* _coinEndPos = nullptr;
    eng::Node* _coinStartPos = nullptr;
    std::vector<eng::Node*> _allCoin;
    std::vector<eng::Node*> _notEnoughCoinTXT;
    eng::Node* _winNextBtn = nullptr;
    eng::Node* _winHomeBtn = nullptr;
    std::vector<eng::Button*> _homePanelBTN;
    std::vector<eng::Button*> _gamePlayBTN;
    eng::Node* menupanal = nullptr;

    // --- more of the scene, set by the menu builder (each may be null) ------------
    eng::Text* _blackBgCoinTXT = nullptr;   ///< balance on the pop-up layer, next to _BlackBGCoinPos
    eng::Text* _topBar1TitleTXT = nullptr;  ///< the title of top bar 1 (follows the selected tab)
    eng::Image* _winPictureIMG = nullptr;   ///< the finished picture on the win panel
    std::vector<eng::Button*> _winPanelBTN; ///< next, home and double coins: they act once per win
    /// Opened after the splash when set (the --level option): the card of that name.
    std::string _startLevelName;
    int _startPieces = 36;  ///< the count _startLevelName opens at
    /// Shown only while the remote settings switch advertising on (handed to the remote settings at start).
    std::vector<eng::Node*> _adsOnly;
    eng::Node* _creditsPanel = nullptr;    ///< the credits pop-up
    eng::Node* _creditsContent = nullptr;  ///< its list, filled on first opening
    std::string _creditsPath;              ///< assets/CREDITS.md
    /// Opens an address in the system browser (tests put a recorder here).
    std::function<bool(const std::string&)> openUrl;
    /// The rising notes over every screen (each a pill with a "Label" text), used in turn.
    std::vector<eng::Node*> _noteTXT;
    /// The retry question and its dimming layer (null in a scene without menus).
    eng::Node* _retryQuestionPanel = nullptr;
    /// The continue strip above the home list (null in a scene without menus).
    ContinueStrip* _continueStrip = nullptr;

    // --- lifecycle ---------------------------------------------------------------
    void awake() override;
    void start() override;
    ~Puzzles_UIManager() override;

    // --- screen flow ---------------------------------------------------------------
    eng::Routine LoaderTime();
    void OpenClosePanel(const std::vector<eng::Node*>& openobj);
    void BackToHomePanel();
    void BackToCategoryPanel();
    void SetButtonColors(int index);
    void HomeBtnClick();
    void CategoryBtnClick();
    void SettingBtnClick();
    void menubtnclick();
    void menubtnclose();
    void PrivacyAndPolicyBtnClick();
    void AfterClickOnSpecificCatogory(const std::string& s);
    void CatTopBarBackBtnClick();
    void AfterCatTopBarBackBtnClick();
    void StartGamePlay(Levels* le);
    /// The same at another count (game/ui/piece_choice.cpp).
    void StartGamePlayAt(Levels* le, int pieces);
    /// The win's coins: _winAmount at 36 pieces, in proportion at more.
    int winReward() const;
    /// "Play again with more pieces": the coins' flight, then the same
    /// picture at `pieces` under the level cover.
    eng::Routine PlayAgainAtEffect(Levels* level, int pieces);
    void GamePlayTopBarBackBtnClick();
    void AfterGamePlayTopBarBackBtnClick();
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
    void setPendingCoin(std::int32_t value);
    /// At start: credits whatever an earlier run still owed, in one frame.
    void CreditOwedCoins();
    /// `owed`: the amount is taken out of PendingCoin as it is credited (the
    /// flights of a win and of a watched video).
    eng::Routine GetCoinAnimation(int amount, bool isgetpuzzle, bool owed = false);
    void NotEnoughCoinAnimation();
    /// A short note that rises and goes, the way "Not enough coins" does, over
    /// whatever screen is shown; startY is where it starts, in canvas units
    /// from the screen's centre (y up). Nothing without a note pool.
    void ShowNote(const std::string& text, float startY = -200);
    void MoreCoinBtnClick(bool isopen);
    void CliamCoinBtnClick();
    eng::Routine AfterCliamCoinBtnClick();
    void ClaimCoinInGetPuzzleBtnClick();
    void AfterClaimCoinInGetPuzzleBtnClick();
    void UnlockLevelBtnClick();
    eng::Routine Unlockanimation();
    void CloseGetPuzzleBtnClick();

    // --- in-game tool buttons --------------------------------------------------------
    void HintBtnClick();
    void AfterHintBtnClick();
    void EyeBtnClick();
    void ShowBorderBtnClick();
    void ResetBorderBtn(bool isBorder);
    /// Button sound; with at least one piece placed it first asks whether to
    /// start again, on an empty board it starts again at once.
    void RetryBtnClick();
    void AfterRetryBtnClick();
    /// The retry question's two answers.
    void RetryYesBtnClick();
    void RetryNoBtnClick();
    void ResetAllBtnOnLeveStart();
    void ResetBtnForCompletedLevel();
    void SetLevelName();

    // --- win sequence ----------------------------------------------------------------
    void GameWin();
    eng::Routine GameWinEffect();
    eng::Routine PlaySpringParticle();
    void NextBtnClick();
    void AfterNextBtnClick();
    void WinHomeBtnClick();
    void Cliam2xCoinBtnClick();
    void AfterCliam2xCoinBtnClick();
    eng::Routine WinPaneNextEffect(int amount, bool ishome);
    /// Shows the level cover and fades it in (0.15 s); the cover, or null.
    eng::Node* FadeLevelCoverIn();
    void PlayPutParticle(eng::Vec3 pos);
    /// Whether a win-panel button has acted for the current win (a second
    /// press, before the panel closes, does nothing).
    bool winPanelActed() const { return _winPanelActed; }
    /// A win panel button outside this class acted: the others act no more.
    void markWinPanelActed() {
        _winPanelActed = true;
        setWinButtonsInteractable(false);
    }

    // --- dominant colour -------------------------------------------------------------
    /// A new pixel copy of the whole picture behind `source`, owned by the caller.
    static std::shared_ptr<eng::Picture> GetReadableTexture(const eng::Sprite& source);
    /// The most frequent colour bucket of the picture, as a 0..1 colour with alpha 1.
    static eng::Color GetDominantColor(const eng::Picture& texture);
    /// The bucket rule on the 0..255 scale (see dominant_color.h).
    static eng::Color QuantizeColor(eng::Color color, int levels);

private:
    void show(eng::Node* n, bool on);
    void bindBackButton(void (Puzzles_UIManager::*handler)());
    void setWinButtonsInteractable(bool on);
    /// The ad gate, or the no-video note when the gate would show nothing.
    void AdGateOrNote(const std::function<void()>& followUp, const std::function<void()>& earned = {});
    /// The ad gate of a video that pays `amount` coins: they are owed in the
    /// store the moment the video says the reward is earned (an interstitial,
    /// which has no such moment, owes them at its close), and `land` runs
    /// once, at the close, to fly them in from what is owed. A game that ends
    /// in between pays them at its next start; never twice.
    void VideoReward(int amount, std::function<void()> land);
    /// The get-puzzle panel as bought (lock gone, unlock button off) or as an offer.
    void showGetPuzzleBought(bool bought);
    bool _winPanelActed = false;
    std::optional<eng::Color> _unlockLipColor;  ///< the unlock button's own lip colour, kept while it shows "bought"
    std::shared_ptr<eng::Picture> _getPuzzlePicture;  ///< the rounded picture the get-puzzle panel shows
};

}  // namespace j36

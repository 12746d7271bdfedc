#pragma once
// What the screens' controller holds, grouped by the screen or control that
// uses it. Puzzles_UIManager owns one of each; the scene builder fills the
// references through Puzzles_UIManager::wiring() before start(), and every
// other reader sees them read-only. The field names are the controller's
// kept names; puzzles_ui_manager.h says what they mean.
//
// Every pointer may be null (a scene built without menus, or without a
// board); the controller checks each before use. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace eng {
class Node;
class Text;
class Image;
class Button;
class ParticleEffect;
class Picture;
}  // namespace eng

namespace j36 {

class Levels;
class ContinueStrip;

/// The screens the flow switches between and what stays over them: the two
/// top bars, the lists, the play screen, the dimming layer, the input
/// blocker and the level cover, the side menu and the rising notes.
struct ScreenSet {
    eng::Node* _topBar1 = nullptr;
    eng::Node* _topBar2 = nullptr;
    eng::Text* _topBar1TitleTXT = nullptr;  ///< the title of top bar 1 (follows the selected tab)
    eng::Text* _topBar2LevelTXT = nullptr;
    eng::Node* _splashPanel = nullptr;
    eng::Node* _homePanel = nullptr;
    eng::Node* _categoriesPanel = nullptr;
    eng::Node* _settingPanel = nullptr;
    eng::Node* _specificCategoriesPanel = nullptr;
    eng::Node* _gamePlayPanel = nullptr;
    eng::Node* _blackBgPanel = nullptr;
    /// The list the player last chose a level from: home, categories or one category.
    eng::Node* _lastOpenPanel = nullptr;
    eng::Node* _intrectablePanel = nullptr;
    eng::Image* _loadLevelIMG = nullptr;
    eng::Node* menupanal = nullptr;
    std::vector<eng::Button*> _homePanelBTN;  ///< the tab bar: home, categories, settings
    /// The retry question and its dimming layer.
    eng::Node* _retryQuestionPanel = nullptr;
    /// The continue strip above the home list.
    ContinueStrip* _continueStrip = nullptr;
    /// The rising notes over every screen (each a pill with a "Label" text), used in turn.
    std::vector<eng::Node*> _noteTXT;
    /// Shown only while the remote settings switch advertising on (handed to them at start).
    std::vector<eng::Node*> _adsOnly;
    /// Opened after the splash when set (the --level option): the card of that name.
    std::string _startLevelName;
    int _startPieces = 36;  ///< the count _startLevelName opens at
};

/// The settings page's version lines, the credits pop-up and the way out to
/// the privacy policy.
struct AboutViews {
    eng::Text* _versionTXT = nullptr;
    eng::Text* _platformNoteTXT = nullptr;  ///< the platform's line under the version (empty: none)
    eng::Node* _creditsPanel = nullptr;     ///< the credits pop-up
    eng::Node* _creditsContent = nullptr;   ///< its list, filled on first opening
    std::string _creditsPath;               ///< assets/CREDITS.md
    /// Opens an address in the system browser (null: the engine's own; tests put a recorder here).
    std::function<bool(const std::string&)> openUrl;
};

/// The coin balance on every bar, the coin flight's pool and path, the
/// free-coin pop-up and the not-enough-coins messages.
struct CoinPanel {
    int _freeCoinAmount = 0;
    eng::Text* _topBar1CoinTXT = nullptr;
    eng::Text* _topBar2CoinTXT = nullptr;
    eng::Text* _blackBgCoinTXT = nullptr;  ///< balance on the pop-up layer, next to _BlackBGCoinPos
    eng::Node* _topBar1CoinPos = nullptr;
    eng::Node* _topBar2CoinPos = nullptr;
    eng::Node* _BlackBGCoinPos = nullptr;
    eng::Node* _coinStartPos = nullptr;
    eng::Node* _coinEndPos = nullptr;
    std::vector<eng::Node*> _allCoin;
    std::vector<eng::Node*> _notEnoughCoinTXT;
    eng::Node* _getCoinPanel = nullptr;
    eng::Text* _getFreeCointTXT = nullptr;
    eng::Text* _getPuzzleFreeCointTXT = nullptr;
};

/// The get-puzzle panel: the offer of a locked level, and its unlocking.
struct GetPuzzlePanel {
    Levels* _currentGetPuzzle = nullptr;  ///< the card on offer
    eng::Node* _getPuzzlePanel = nullptr;
    eng::Image* _getPuzzleLevelIMG = nullptr;
    eng::Text* _getPuzzleCoinTXT = nullptr;
    eng::ParticleEffect* _unlockLevelParticle = nullptr;
    std::optional<eng::Color> _unlockLipColor;  ///< the unlock button's own lip colour, kept while it shows "bought"
    std::shared_ptr<eng::Picture> _getPuzzlePicture;  ///< the rounded picture the panel shows
};

/// The play screen's tool buttons (`_gamePlayBTN`: 0 picture view, 1 border
/// only, 2 hint, 3 retry, last the top bar's back) and what they switched.
struct ToolButtons {
    bool _showBorder = false;
    bool _eyeView = false;
    eng::Color _pressColor{};
    eng::Color _normalColor{};
    std::vector<eng::Button*> _gamePlayBTN;
    eng::Image* _finalImageView = nullptr;
};

/// The win: its effects over the board, the win panel and its buttons.
struct WinPanel {
    bool _isgameWin = false;
    int _winAmount = 0;
    Levels* _nextLevelPuzzle = nullptr;
    eng::ParticleEffect* _playerPutParticle = nullptr;
    eng::ParticleEffect* _winParticle = nullptr;
    std::vector<eng::ParticleEffect*> _springParticle;
    eng::Image* _finalDissolveImage = nullptr;
    eng::Node* _winPanel = nullptr;
    eng::Image* _winPictureIMG = nullptr;  ///< the finished picture on the panel
    eng::Text* _winCoinTXT = nullptr;
    eng::Text* _winLevelTotalCoinTXT = nullptr;
    eng::Node* _winNextBtn = nullptr;
    eng::Node* _winHomeBtn = nullptr;
    std::vector<eng::Button*> _winPanelBTN;  ///< next, home and double coins: they act once per win
    bool _winPanelActed = false;             ///< one of them has acted for the current win
};

}  // namespace j36

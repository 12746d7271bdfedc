// The tool buttons of the play screen (picture view, border-only view, hint,
// retry), their reset when a level loads, the level title, and the sparkle of
// a placed piece.
#include "engine/anim/tween.h"
#include "engine/app/engine.h"
#include "engine/fx/effects.h"
#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/ads/google_ads.h"
#include "game/board/board_calls.h"
#include "game/board/game_level_manager.h"
#include "game/data/levels.h"
#include "game/ui/continue_strip.h"
#include "game/ui/puzzles_ui_manager.h"
#include "game/ui/theme.h"

namespace j36 {

namespace {

/// Tints a tool button's image; the icon on it turns light on the pressed
/// colour so it stays readable.
void tint(eng::Button* b, eng::Color c, bool on) {
    // Both lookups may come back empty: a button with no image or no child named "Icon" gets
    // whatever part of the tint it can take.
    if (!b) return;
    if (eng::Image* img = b->targetImage()) img->setColor(c);
    if (eng::Node* icon = b->node().find("Icon"))
        if (eng::Text* t = icon->get<eng::Text>()) t->setColor(on ? eng::Color::white() : theme::color::kInk);
}

// Takes null, so loops over _gamePlayBTN can hand over empty slots unchecked.
void setInteractable(eng::Button* b, bool on) {
    if (b) b->setInteractable(on);
}

}  // namespace

void Puzzles_UIManager::HintBtnClick() {
    playButtonSound();
    if (GameLevelManager::Instance) GameLevelManager::Instance->StopTutorial();
    // The hint itself waits in a callback. It looks Instance up again when it runs instead of
    // capturing this, so a manager that has gone by then is skipped.
    AdGateOrNote([] {
        if (Puzzles_UIManager::Instance) Puzzles_UIManager::Instance->AfterHintBtnClick();
    });
}

void Puzzles_UIManager::AfterHintBtnClick() {
    if (GameLevelManager::Instance) GameLevelManager::Instance->CheckForWichIsShowingInContainerPlayer();
}

void Puzzles_UIManager::EyeBtnClick() {
    playButtonSound();
    GameLevelManager* board = GameLevelManager::Instance;
    if (board) board->StopTutorial();
    // _eyeView still holds the state before this press. On the opening press it is false, so
    // button 0 gets the pressed colour and a light icon; on the closing press it is true and both
    // go back.
    if (!tools_._gamePlayBTN.empty())
        tint(tools_._gamePlayBTN[0], tools_._eyeView ? tools_._normalColor : tools_._pressColor, !tools_._eyeView);
    // Starts at 1 because button 0 is the way out of the picture view and must stay pressable
    // while the others are off.
    for (std::size_t i = 1; i < tools_._gamePlayBTN.size(); ++i)
        setInteractable(tools_._gamePlayBTN[i], tools_._eyeView);
    if (tools_._finalImageView && board && board->_currentLevel && board->_currentLevel->_currentData)
        tools_._finalImageView->setSprite(board->_currentLevel->_currentData->_finalImage);
    // Flipped only after the tint and the loop above, which read the old value; flipping first
    // would invert both.
    tools_._eyeView = !tools_._eyeView;
    if (tools_._finalImageView) tools_._finalImageView->node().setActive(tools_._eyeView);
}

void Puzzles_UIManager::ShowBorderBtnClick() {
    playButtonSound();
    if (GameLevelManager::Instance) GameLevelManager::Instance->StopTutorial();
    tools_._showBorder = !tools_._showBorder;
    ResetBorderBtn(tools_._showBorder);
}

// Sets the state instead of toggling it, so a level start can pass false whatever was on before.
// The board is told even when the list has no second button.
void Puzzles_UIManager::ResetBorderBtn(bool isBorder) {
    tools_._showBorder = isBorder;
    if (tools_._gamePlayBTN.size() > 1)
        tint(tools_._gamePlayBTN[1], tools_._showBorder ? tools_._pressColor : tools_._normalColor, tools_._showBorder);
    if (GameLevelManager::Instance) GameLevelManager::Instance->ShowOnlyBorderPlayer(tools_._showBorder);
}

void Puzzles_UIManager::RetryBtnClick() {
    playButtonSound();
    // Placed pieces are the player's work: ask before wiping them. An empty
    // board has nothing to lose, so it starts again at once.
    GameLevelManager* board = GameLevelManager::Instance;
    const bool anyPlaced = board && board->_currentLevel && !board->placedIndexes().empty();
    // With no question panel to show, even a board with placed pieces restarts at once.
    if (anyPlaced && screens_._retryQuestionPanel) {
        screens_._retryQuestionPanel->setActive(true);
        return;
    }
    AfterRetryBtnClick();
}

void Puzzles_UIManager::RetryYesBtnClick() {
    playButtonSound();
    show(screens_._retryQuestionPanel, false);
    AfterRetryBtnClick();
}

void Puzzles_UIManager::RetryNoBtnClick() {
    playButtonSound();
    show(screens_._retryQuestionPanel, false);
}

// Restarts the level behind the cover: 0.15 s to fade in, RetryLevel once it is opaque, 0.1 s to
// fade out, then the cover is switched off. With no cover image the level restarts directly.
void Puzzles_UIManager::AfterRetryBtnClick() {
    if (GameLevelManager::Instance) GameLevelManager::Instance->StopTutorial();
    if (!screens_._loadLevelIMG) {
        if (GameLevelManager::Instance) GameLevelManager::Instance->RetryLevel();
        return;
    }
    eng::Node& cover = screens_._loadLevelIMG->node();
    cover.setActive(true);
    eng::Tweens& tw = engine().tweens();
    // These callbacks run after the method has returned. Capturing by reference works because tw
    // and cover are themselves references to the engine's tweens and the scene node, not locals;
    // the node has to outlive both fades.
    tw.fade(cover, 1.f, 0.15f).onComplete([&tw, &cover] {
        if (GameLevelManager::Instance) GameLevelManager::Instance->RetryLevel();
        tw.fade(cover, 0.f, 0.1f).onComplete([&cover] { cover.setActive(false); });
    });
}

void Puzzles_UIManager::ResetAllBtnOnLeveStart() {
    // Every level load passes here (a card, the next level after a win, a retry).
    if (GameLevelManager* board = GameLevelManager::Instance)
        rememberLastPlayed(engine(), board->_currentLevel, board->pieceCount());
    SetLevelName();
    // GameWin returns at once while this flag is set, so leaving it on would cost the new level
    // its reward and win sequence.
    win_._isgameWin = false;
    // Undoes ResetBtnForCompletedLevel, which may have left the first three buttons off.
    for (eng::Button* b : tools_._gamePlayBTN) setInteractable(b, true);
    ResetBorderBtn(false);
}

void Puzzles_UIManager::ResetBtnForCompletedLevel() {
    // Indexes 0, 1 and 2 go off and later ones on: of four buttons only the last stays pressable,
    // of three none does.
    for (std::size_t i = 0; i < tools_._gamePlayBTN.size(); ++i) setInteractable(tools_._gamePlayBTN[i], i > 2);
}

void Puzzles_UIManager::SetLevelName() {
    GameLevelManager* board = GameLevelManager::Instance;
    // With no level data the old title stays. The label's own width is the room the name is fitted
    // to.
    if (screens_._topBar2LevelTXT && board && board->_currentLevel && board->_currentLevel->_currentData)
        theme::setFittingText(*screens_._topBar2LevelTXT, board->_currentLevel->_currentData->_levelName,
                              screens_._topBar2LevelTXT->node().size().x);
}

void Puzzles_UIManager::PlayPutParticle(eng::Vec3 pos) {
    if (!win_._playerPutParticle) return;
    // One effect serves each placement, so it is moved before it plays; the other order would
    // start the sparkle at the previous spot.
    win_._playerPutParticle->setWorldPosition(pos);
    win_._playerPutParticle->play();
}

}  // namespace j36

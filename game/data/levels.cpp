/*
 * Turns a level's two stored values, the lock state and the progress string, into what its card
 * shows, and writes them back when they change. The two setters call each other: lock state 1
 * applies the progress string again, and a progress string with all pieces placed applies lock
 * state 2. A piece placed on the board goes through the same progress setter, so the last one
 * completes the card without a further call.
 */
#include "game/data/levels.h"

#include <cmath>
#include <cstdio>

#include "engine/app/engine.h"
#include "engine/render/picture.h"
#include "engine/scene/node.h"
#include "engine/store/store.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/data/project_id.h"
#include "game/data/stored_values.h"

namespace j36 {

std::string Levels::progressKey() const {
    return ProjectID::LevelData + (_currentData ? _currentData->_levelName : std::string());
}

std::string Levels::lockKey() const {
    return ProjectID::Projectid + (_currentData ? _currentData->_levelName : std::string());
}

void Levels::SetLevelData(j36::LevelData& le, int i) {
    _currentData = &le;
    if (_levelNameTXT) _levelNameTXT->setText(le._levelName);
    // With neither a small copy nor a valid full picture, the image keeps the sprite it had.
    if (_imageOfLevel) {
        // Cards show the small copy when there is one: the full picture is
        // only decoded for the level on the board.
        if (le.thumbnail) _imageOfLevel->setSprite(eng::Sprite::whole(le.thumbnail));
        else if (le._finalImage.valid()) _imageOfLevel->setSprite(le._finalImage);
    }
    node().setName(std::string(categoryEnumName(le._categoryName)) + " " + std::to_string(i + 1));
}

void Levels::SetLockUnlockBaseOnData() {
    // Read through the check either way, so a stored value the game never
    // writes is reported (once) even where the level is opened regardless.
    const std::int32_t stored = SetLevelLockUnlock();
    // A free level goes in as 1 even when 2 is stored; the progress setter then counts the pieces
    // and puts a complete level back to 2.
    SetLevelLockUnlock(_currentData && _currentData->_isFree ? 1 : stored);
}

std::int32_t Levels::SetLevelLockUnlock() const {
    return readStoredInt(engine().store(), StoredKind::LockState, lockKey(), 0, LevelData());
}

void Levels::showLock(bool on) {
    lockShown_ = on;
    if (LockImage) LockImage->setActive(on);
}

bool Levels::lockShown() const { return LockImage ? LockImage->activeSelf() : lockShown_; }

void Levels::SetLevelLockUnlock(std::int32_t v) {
    engine().store().setInt(lockKey(), v);
    showLock(false);
    if (ProgressBar) ProgressBar->setActive(false);
    if (CompletedImage) CompletedImage->setActive(false);
    if (v == 1) {
        // The inner call reads the stored string and the outer one applies it, which redraws the
        // bar or, with 36 pieces placed, moves on to state 2.
        LevelData(LevelData());
    } else if (v == 0) {
        showLock(true);
    } else {
        if (CompletedImage) CompletedImage->setActive(true);
        std::string s = LevelData();
        _currenLevelData.assign(s.begin(), s.end());
    }
}

std::string Levels::LevelData() const { return readStoredProgress(engine().store(), progressKey()); }

void Levels::LevelData(const std::string& given) {
    const std::string s = mendProgress(given);
    engine().store().setString(progressKey(), s);
    _currenLevelData.assign(s.begin(), s.end());
    int n = 0;
    for (char c : s)
        if (c == '1') ++n;
    if (n == kGrid.pieces()) {
        SetLevelLockUnlock(2);
        return;
    }
    // Single precision, multiplication first: the shown percentages depend on it.
    float p = float(n) * 100.f / float(kGrid.pieces());
    // With 17 of 36 pieces placed p is about 47.2, so the bar fills to 0.472 and the text reads
    // "47%".
    if (_progressFillBar) _progressFillBar->setFillAmount(p / 100.f);
    if (_progressAmount) _progressAmount->setText(std::to_string(int(std::nearbyint(p))) + "%");
    if (ProgressBar) ProgressBar->setActive(n >= 1);
}

void Levels::SaveBlockData(int i) {
    // The copy is empty until a value has been applied, so it is loaded here before anything
    // indexes it.
    if (_currenLevelData.size() != std::size_t(kGrid.pieces())) {
        std::string s = LevelData();
        _currenLevelData.assign(s.begin(), s.end());
    }
    if (i < 0 || i >= kGrid.pieces()) return;
    _currenLevelData[std::size_t(i)] = '1';
    LevelData(std::string(_currenLevelData.begin(), _currenLevelData.end()));
}

// Looks at the in-memory copy, not the store, so the result is empty until a progress string has
// been applied.
std::vector<int> Levels::FindSetIndex() const {
    std::vector<int> out;
    for (std::size_t k = 0; k < _currenLevelData.size(); ++k)
        if (_currenLevelData[k] == '1') out.push_back(int(k));
    return out;
}

CardEvents& Levels::events() {
    static CardEvents e;
    return e;
}

void Levels::ClickOnPlayBtn() {
    if (lockShown()) events().lockedPressed.emit(this);
    else events().playPressed.emit(this);
}

}  // namespace j36

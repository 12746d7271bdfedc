#pragma once
// The player's own pictures in the game: pictures dropped on the window (or
// offered through the side menu's "Add your pictures") are checked, one
// question asks which category they go to, and the accepted ones become free
// levels of the pack in the data folder (game/data/packs.h), with their cards
// at once in the home list and their category. A card of an own picture has a
// remove button; a question confirms before the picture, its card and its
// progress go.
//
// Records added while the game runs live here, in a deque, so the cards'
// pointers to them stay valid. Main thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "game/data/level_data.h"
#include "game/data/packs.h"

namespace eng {
class Input;
class Node;
class Text;
}  // namespace eng

namespace j36 {

class Levels;
struct SceneContext;

class PictureImport : public eng::Component {
public:
    static PictureImport* Instance;

    std::string dataDir;                  ///< where packs/ lives; empty = adding is refused
    /// At most this many of the player's own pictures at once (0: no limit).
    /// Where the platform keeps them in a small space (a browser's storage)
    /// it says how many; the panel says so too.
    int maxOwnPictures = 0;
    eng::Node* _importPanel = nullptr;    ///< the question / result pop-up
    eng::Text* _importTitle = nullptr;
    eng::Text* _importMessage = nullptr;
    eng::Node* _categoryButtons = nullptr;  ///< the ten category choices
    eng::Node* _cancelButton = nullptr;     ///< shown with the question
    eng::Node* _okButton = nullptr;         ///< shown with instructions and results
    eng::Text* _okText = nullptr;
    eng::Text* _addPathText = nullptr;      ///< "Add", or "Choose pictures" with a chooser
    eng::Node* _pathField = nullptr;        ///< with the instructions: a typed file or folder path
    eng::Text* _pathText = nullptr;
    eng::Node* _addPathButton = nullptr;
    eng::Node* _removePanel = nullptr;
    eng::Text* _removeMessage = nullptr;

    void awake() override;
    void start() override;
    ~PictureImport() override;
    bool wantsUpdate() const override { return true; }
    void update() override;

    /// Checks the offered files and folders (one a frame, with the progress
    /// shown) and then asks for their category, or says why none can be added.
    void OfferPictures(const std::vector<std::string>& paths);
    /// The answer to the question: adds the accepted pictures (in the next
    /// frame, "Adding" on screen meanwhile) and opens that category's page.
    void CategoryBtnClick(CategoryName c);
    void CancelImportBtnClick();
    /// Closes instructions and results.
    void OkImportBtnClick();
    /// The side menu's entry: how to add pictures, and a field for a path
    /// typed or pasted (Enter or the Add button offers it). Where the platform
    /// has a file chooser (a phone's browser) the button opens it instead.
    void OpenImportPanel();
    void AddPathBtnClick();
    /// The path as typed so far.
    const std::string& typedPath() const { return path_; }

    /// A card's remove button: asks first.
    void RemoveCardBtnClick(Levels& card);
    void ConfirmRemoveBtnClick();
    void KeepCardBtnClick();

    /// The pictures waiting for the category answer (accepted ones).
    const std::vector<OfferedPicture>& pending() const { return pending_; }
    /// Levels added in this run.
    const std::deque<LevelData>& added() const { return added_; }
    /// The player's own pictures there are now (every own pack level not removed).
    int ownPictures() const;

private:
    enum class Mode { Closed, Path, Busy, Question, Result };
    void show(const std::string& title, const std::string& message, Mode mode);
    void takeTyping();
    void checkNext();
    void checkDecodable();
    void addNext();
    void finishAdding();
    /// Runs `then` once the picture can be decoded (through the engine's
    /// asset fetcher), unless the checks are called off first.
    void whenDecodable(const std::string& path, std::function<void()> then);
    void stopWaiting();
    /// Escape closes the remove question or the import panel before anything else.
    bool closeTop();
    /// Gives every card of an own picture its remove button (once per card).
    void decorateCards();

    Mode mode_ = Mode::Closed;
    std::string path_;
    std::vector<std::string> queue_;  ///< offered files, checked one a frame
    std::size_t checked_ = 0;
    std::vector<std::string> refused_, warned_;
    bool adding_ = false;
    int addWait_ = 0;
    bool waiting_ = false;            ///< a picture is being made decodable
    std::uint64_t round_ = 0;         ///< bumped when the checks are called off
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::unique_ptr<OwnPackAdder> adder_;
    std::size_t addedCount_ = 0;      ///< of pending_, handed to adder_
    std::vector<std::string> offeredLater_;  ///< offered while pictures were being written
    CategoryName addTo_ = CategoryName::Animals;
    std::vector<OfferedPicture> pending_;
    std::deque<LevelData> added_;
    Levels* removing_ = nullptr;
    std::vector<const Levels*> decorated_;
    // The card list as decorateCards last went through it.
    bool scannedCards_ = false;
    std::size_t scannedCount_ = 0;
    const Levels* scannedLast_ = nullptr;
};

/// What a typed or pasted path means: surrounding quotes and a file:// prefix
/// (with its %XX escapes) are taken off, and a leading ~ is the home folder.
std::string typedPathToFile(const std::string& typed);

/// The end of a long path as a field of about 38 characters shows it (where the typing happens).
std::string fieldTail(const std::string& path);
/// This frame's typing (text, backspaces) applied to a path field's text; true when it changed.
bool applyTyping(std::string& path, const eng::Input& in);

/// A pop-up layer over the whole screen: a scrim that swallows taps beside its card.
eng::Node& scrimLayer(eng::Node& canvas, const char* name);
/// The pop-ups' card on such a layer: shadow, face and a title label (returned in `title`).
eng::Node& popupFace(eng::Node& layer, const char* name, eng::Vec2 size, eng::Text*& title);

/// Builds the import and remove pop-ups on the pop-up canvas and hooks the
/// engine's file drops.
void buildPictureImport(SceneContext& ctx);

}  // namespace j36

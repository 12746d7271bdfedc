/*
 * Turns picture files from a drop, a chooser or a typed path into puzzle cards, and lets the
 * player remove them again. OfferPictures fills queue_, update() has one picture checked at a time
 * into pending_, the player picks a category, and update() then feeds pending_ to the pack writer
 * until finishAdding creates the cards. mode_ says which stage the panel shows, and adding_ tells
 * writing from checking, since both are Mode::Busy. While adding_ is set, cancelling is refused
 * and new offers wait in offeredLater_. Checking can be called off, and stopWaiting then makes a
 * late decode reply harmless.
 */
#include "game/ui/picture_import.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "engine/app/engine.h"
#include "engine/app/file_exchange.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/board/game_level_manager.h"
#include "game/data/levels.h"
#include "game/data/pack_download.h"
#include "game/data/project_id.h"
#include "game/scene/scene_context.h"
#include "game/ui/card_lists.h"
#include "game/ui/game_load_category_datas.h"
#include "game/ui/puzzles_ui_manager.h"
#include "game/ui/theme.h"
#include "game/ui/ui_calls.h"

namespace j36 {

namespace col = theme::color;

PictureImport* PictureImport::Instance = nullptr;

void PictureImport::awake() { Instance = this; }

PictureImport::~PictureImport() {
    if (Instance == this) Instance = nullptr;
}

void PictureImport::start() {
    // The screens controller set the back key up in its own start, before this one.
    std::function<void()> screens = engine().onBack;
    // Takes the key when closeTop had something to close or to hold open, and otherwise passes it
    // to the handler that was there before.
    engine().onBack = [this, screens] {
        if (closeTop()) return;
        if (screens) screens();
    };
}

// Returns true when the key is used up. The remove question is tested first, so one press closes
// one panel. During writing the key is swallowed without closing anything.
bool PictureImport::closeTop() {
    if (_removePanel && _removePanel->activeSelf()) {
        KeepCardBtnClick();
        return true;
    }
    if (_importPanel && _importPanel->activeSelf()) {
        if (adding_) return true;  // the pictures are being written: let that finish
        pending_.clear();
        queue_.clear();
        // Needed together with the cleared queue: a decode reply still on its way would otherwise
        // read queue_ at an index that no longer exists.
        stopWaiting();
        show("", "", Mode::Closed);
        return true;
    }
    return false;
}

// The motor of the import: at most one check or one write step starts per frame, and none while
// waiting_ says a picture is still being decoded.
void PictureImport::update() {
    decorateCards();
    if (mode_ == Mode::Path) takeTyping();
    if (mode_ == Mode::Busy && !waiting_) {
        if (adding_) {
            // CategoryBtnClick sets the counter to 1. The first update finds 1, lowers it to 0 and
            // does nothing, which leaves a frame to draw the message; the second finds 0 and
            // starts. Later values are negative, so writing goes on without further pauses.
            if (addWait_-- <= 0) addNext();
        } else if (checked_ < queue_.size()) {
            checkNext();
        }
    }
}

// Runs then() once the picture can be decoded. waiting_ is set before fetch is called because the
// reply may come inside that call; set afterwards, it would stay true and stop the import.
void PictureImport::whenDecodable(const std::string& path, std::function<void()> then) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        then();  // nothing to fetch: the check says what is wrong with it
        return;
    }
    // In the browser the picture is decoded off the page and this completes in
    // a later frame; on the desktop at once. Either way one picture at a time,
    // so no more than one picture's pixels wait to be taken.
    waiting_ = true;
    const std::uint64_t round = round_;
    std::weak_ptr<int> alive = alive_;
    engine().assets().fetch(path, [this, alive, round, then = std::move(then)](bool) {
        // alive is tested first because round_ may be read only while the object exists. The fetch
        // result is ignored, since the check that follows reports on a bad picture itself.
        if (alive.expired() || round != round_) return;  // gone, or called off meanwhile
        waiting_ = false;
        then();
    });
}

// Makes replies from earlier rounds stale: a fetch begun in round 3 finds round_ at 4 and returns
// at once. It would then never clear waiting_, so that is done here.
void PictureImport::stopWaiting() {
    ++round_;
    waiting_ = false;
}

// Keeps the end of a long path, where the file name is. It counts characters, not bytes: UTF-8
// continuation bytes have the top bits 10 and are skipped, so the cut falls before a whole
// character. A path of 40 ASCII characters loses its first 2 and gets an ellipsis, and one of 38
// comes back unchanged.
std::string fieldTail(const std::string& path) {
    constexpr std::size_t kShown = 38;
    std::size_t chars = 0, cut = path.size();
    while (cut > 0 && chars < kShown) {
        --cut;
        if ((static_cast<unsigned char>(path[cut]) & 0xC0) != 0x80) ++chars;
    }
    return cut == 0 ? path : "\u2026" + path.substr(cut);
}

// Applies one frame of keyboard input, backspaces before new text. For a two-byte "é" the inner
// loop drops the continuation byte and the next pop_back drops the lead byte. A path that already
// has 4096 bytes or more takes no further text.
bool applyTyping(std::string& path, const eng::Input& in) {
    bool changed = false;
    for (int i = 0; i < in.backspacesThisFrame() && !path.empty(); ++i) {
        // One character, however many bytes it took.
        while (!path.empty() && (static_cast<unsigned char>(path.back()) & 0xC0) == 0x80) path.pop_back();
        if (!path.empty()) path.pop_back();
        changed = true;
    }
    if (!in.typedThisFrame().empty() && path.size() < 4096) {
        path += in.typedThisFrame();
        changed = true;
    }
    return changed;
}

// Typing is applied before Enter is tested, so text that comes in the same frame as Enter still
// counts. The "|" is a drawn cursor and never becomes part of path_.
void PictureImport::takeTyping() {
    const eng::Input& in = engine().input();
    const bool changed = applyTyping(path_, in);
    if (changed && _pathText) _pathText->setText(path_.empty() ? std::string("Type or paste a path") : fieldTail(path_) + "|");
    if (in.enterPressed()) AddPathBtnClick();
}

// Changes the mode and the visible parts together, so they can't disagree. Callers must set
// adding_ before asking for Mode::Busy, because the cancel button depends on it. Each widget may
// be null, and the mode still changes.
void PictureImport::show(const std::string& title, const std::string& message, Mode mode) {
    mode_ = mode;
    if (mode == Mode::Closed) {
        if (_importPanel) _importPanel->setActive(false);
        return;
    }
    const bool question = mode == Mode::Question;
    if (_importTitle) _importTitle->setText(title);
    if (_importMessage) _importMessage->setText(message);
    if (_categoryButtons) _categoryButtons->setActive(question);
    // Checking can be called off; writing cannot.
    if (_cancelButton) _cancelButton->setActive(question || (mode == Mode::Busy && !adding_));
    // Cancel and OK sit in the same place on the card. Their modes don't overlap: Cancel belongs
    // to Question and Busy, OK to Path and Result.
    if (_okButton) _okButton->setActive(mode == Mode::Path || mode == Mode::Result);
    if (_okText) _okText->setText(mode == Mode::Path ? "Close" : "OK");
    if (_pathField) _pathField->setActive(mode == Mode::Path);
    if (_addPathButton) _addPathButton->setActive(mode == Mode::Path);
    if (_importPanel) _importPanel->setActive(true);
}

void PictureImport::OpenImportPanel() {
    ui::buttonSound();
    pending_.clear();
    path_.clear();
    if (_pathText) _pathText->setText("Type or paste a path");
    const bool chooser = eng::fileExchange() != nullptr;
    std::string limit;
    if (maxOwnPictures > 0)
        limit = " You can keep up to " + std::to_string(maxOwnPictures) + " of your own pictures here (" +
                std::to_string(ownPictures()) + " now).";
    show("Add your pictures",
         chooser ? "Choose pictures from this device, or take one with the camera. Each picture becomes a free "
                   "36-piece puzzle, cut from a square around its centre." + limit
                 : "Drop picture files or a folder on this window, or type the path of one below. Each picture becomes "
                   "a free 36-piece puzzle, cut from a square around its centre." + limit,
         Mode::Path);
    // Must follow show(), which turns the field on for Mode::Path. With a file chooser there is no
    // path to type, so the field is hidden again and the button opens the chooser instead.
    if (_pathField) _pathField->setActive(!chooser);
    if (_addPathText) _addPathText->setText(chooser ? "Choose pictures" : "Add");
}

int PictureImport::ownPictures() const {
    int n = 0;
    if (GameLevelManager::Instance)
        for (const LevelData* l : GameLevelManager::Instance->_allLevelData) n += l && !l->packDir.empty();
    return n;
}

void PictureImport::AddPathBtnClick() {
    if (mode_ != Mode::Path) return;
    ui::buttonSound();
    if (eng::FileExchange* x = eng::fileExchange()) {
        // The choice may arrive much later, so the callback compares Instance before touching a
        // member and drops the files if the panel has moved on. Choosing nothing leaves the panel
        // open.
        x->choose("image/*", true, [this](std::vector<std::string> paths) {
            if (Instance != this || mode_ != Mode::Path) return;
            if (!paths.empty()) OfferPictures(paths);
        });
        return;
    }
    const std::string file = typedPathToFile(path_);
    if (file.empty()) return;
    OfferPictures({file});
}

std::string typedPathToFile(const std::string& typed) {
    std::string p = typed;
    auto trim = [&p] {
        while (!p.empty() && (p.front() == ' ' || p.front() == '\t')) p.erase(p.begin());
        while (!p.empty() && (p.back() == ' ' || p.back() == '\t')) p.pop_back();
    };
    trim();
    if (p.size() >= 2 && (p.front() == '"' || p.front() == '\'') && p.back() == p.front()) p = p.substr(1, p.size() - 2);
    if (p.rfind("file://", 0) == 0) {
        std::string decoded;
        for (std::size_t i = 7; i < p.size(); ++i) {
            auto hex = [](char c) {
                return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            };
            if (p[i] == '%' && i + 2 < p.size() && hex(p[i + 1]) >= 0 && hex(p[i + 2]) >= 0) {
                decoded.push_back(char(hex(p[i + 1]) * 16 + hex(p[i + 2])));
                i += 2;
            } else {
                decoded.push_back(p[i]);
            }
        }
        p = decoded;
        // "localhost/" has 10 characters; cutting 9 keeps the slash that begins the absolute path.
        if (p.rfind("localhost/", 0) == 0) p = p.substr(9);
    }
    if ((p == "~" || p.rfind("~/", 0) == 0))
        if (const char* home = std::getenv("HOME"); home && *home) p = std::string(home) + p.substr(1);
    return p;
}

// Entry point for drops, chosen files and typed paths. A new offer replaces one that is still
// being checked or waiting for its category, and closes an open remove question. Only an offer
// made during writing is put aside, for finishAdding to pick up.
void PictureImport::OfferPictures(const std::vector<std::string>& paths) {
    if (adding_) {
        // Pictures are being written: these are checked once that is done.
        offeredLater_.insert(offeredLater_.end(), paths.begin(), paths.end());
        return;
    }
    // Comes before the lists are refilled, so a decode reply for the old offer can't check a
    // picture of the new one out of turn.
    stopWaiting();
    pending_.clear();
    refused_.clear();
    warned_.clear();
    adding_ = false;
    if (_removePanel) _removePanel->setActive(false);
    removing_ = nullptr;
    if (dataDir.empty()) {
        queue_.clear();
        show("Pictures not added", "There is no data folder to keep them in.", Mode::Result);
        return;
    }
    // Checking starts from update() once the panel is in Mode::Busy, so nothing is decoded here
    // and the call returns quickly even for a large folder.
    queue_ = expandOffered(paths);
    checked_ = 0;
    if (queue_.empty()) {
        show("Pictures not added", "No picture files were found there.", Mode::Result);
        return;
    }
    // One picture a frame: a big folder shows its progress instead of freezing the window.
    show("Checking your pictures", "Checking 1 of " + std::to_string(queue_.size()) + "...", Mode::Busy);
}

void PictureImport::checkNext() {
    whenDecodable(queue_[checked_], [this] { checkDecodable(); });
}

void PictureImport::checkDecodable() {
    // Moves on to the next picture whatever the result, so a bad one can't hold up the queue. It
    // is either refused with its reason or joins pending_, possibly with a warning.
    OfferedPicture o = checkOffered(queue_[checked_++]);
    if (!o.problem.empty()) {
        eng::log::info("Picture not added: " + o.problem);
        refused_.push_back(o.problem);
    } else {
        if (!o.warning.empty()) warned_.push_back(o.warning);
        pending_.push_back(std::move(o));
    }
    // checked_ already counts the picture just done: after the first of 5 it is 1, and the message
    // says "Checking 2 of 5".
    if (checked_ < queue_.size()) {
        if (_importMessage)
            _importMessage->setText("Checking " + std::to_string(checked_ + 1) + " of " + std::to_string(queue_.size()) +
                                    "...");
        return;
    }
    queue_.clear();
    if (maxOwnPictures > 0) {
        // With a limit of 20 and 18 pictures kept, room is 2; of 5 accepted pictures the ones at
        // index 2, 3 and 4 are refused and the list is cut to 2. max() keeps room from going
        // negative, which would turn into a huge index. A limit of 0 or less means no limit.
        const int room = std::max(0, maxOwnPictures - ownPictures());
        for (std::size_t i = std::size_t(room); i < pending_.size(); ++i) {
            const std::string why = "no room for more than " + std::to_string(maxOwnPictures) +
                                    " of your own pictures (remove one with its bin button first)";
            eng::log::info("Picture not added: " + why + ": " + pending_[i].path);
            refused_.push_back(why);
        }
        if (pending_.size() > std::size_t(room)) pending_.resize(std::size_t(room));
    }
    // The first few reasons are worth reading; a hundred would not fit.
    constexpr std::size_t kNotesShown = 5;
    std::string notes;
    // Counts refusals and warnings together, including those not printed. With 4 refusals and 3
    // warnings, shown ends at 7: five lines appear, then "... and 2 more".
    std::size_t shown = 0;
    for (const std::string& r : refused_)
        if (shown++ < kNotesShown) notes += "Not added: " + r + "\n";
    for (const std::string& w : warned_)
        if (shown++ < kNotesShown) notes += "Note: " + w + "\n";
    if (shown > kNotesShown) notes += "... and " + std::to_string(shown - kNotesShown) + " more (see the log)\n";
    if (pending_.empty()) {
        show("Pictures not added", notes, Mode::Result);
        return;
    }
    const std::string count = pending_.size() == 1 ? std::string("1 picture") : std::to_string(pending_.size()) + " pictures";
    show("Add " + count, notes + "Which category do they go to?", Mode::Question);
}

void PictureImport::CategoryBtnClick(CategoryName c) {
    ui::buttonSound();
    if (pending_.empty()) {
        show("", "", Mode::Closed);
        return;
    }
    // Written in the next frame, so "Adding" is on screen while the pictures are written.
    addTo_ = c;
    // Set before show(), which hides the cancel button on account of it.
    adding_ = true;
    addWait_ = 1;
    show("Adding your pictures", "Adding " + std::to_string(pending_.size()) + " to " + categoryDisplayName(c) + "...",
         Mode::Busy);
}

// One step of the writing, called again by update() until all is done. For 3 pictures, three calls
// add one each and a fourth finishes. pending_ and adder_ must stay untouched until then, because
// the decode callback uses both.
void PictureImport::addNext() {
    if (!adder_) {
        // The writer gets the names already in use. Pictures added in this run are listed
        // separately, so their names count even in a scene without a level manager.
        std::vector<std::string> names;
        if (GameLevelManager::Instance)
            for (const LevelData* l : GameLevelManager::Instance->_allLevelData) names.push_back(l->_levelName);
        for (const LevelData& l : added_) names.push_back(l._levelName);
        adder_ = std::make_unique<OwnPackAdder>(dataDir, addTo_, names);
        addedCount_ = 0;
    }
    // One picture a frame, each made decodable first; then the catalogue, once.
    if (addedCount_ < pending_.size()) {
        whenDecodable(pending_[addedCount_].path, [this] { adder_->add(pending_[addedCount_++]); });
        return;
    }
    finishAdding();
}

// Closes the pack and makes its records playable. adding_ is cleared first, or the offers put
// aside would go straight back into offeredLater_ when they are passed on below.
void PictureImport::finishAdding() {
    adding_ = false;
    const CategoryName c = addTo_;
    GameLoadCategoryDatas* browser = GameLoadCategoryDatas::Instance;
    PackAdd r = adder_->finish();
    adder_.reset();
    pending_.clear();
    for (LevelData& l : r.added) {
        // The level manager and the card both keep the address of this element, so added_ must
        // never move its elements. Pictures that were written get their cards even when others
        // failed.
        added_.push_back(std::move(l));
        LevelData& rec = added_.back();
        if (GameLevelManager::Instance) GameLevelManager::Instance->_allLevelData.push_back(&rec);
        if (browser) browser->AddLevelCard(rec);
    }
    // Called here and not left to the next update(), so the new cards have their bin buttons
    // before the category page opens below.
    decorateCards();
    // Taken out before the returns below, so the same files aren't offered twice. A moved-from
    // vector has no guaranteed content, hence the clear().
    std::vector<std::string> later = std::move(offeredLater_);
    offeredLater_.clear();
    if (!r.errors.empty()) {
        std::string msg;
        for (const std::string& e : r.errors) msg += e + "\n";
        show("Pictures not added", msg, Mode::Result);
        if (!later.empty()) OfferPictures(later);
        return;
    }
    show("", "", Mode::Closed);
    if (!later.empty()) {
        OfferPictures(later);
        return;
    }
    // Show the player where their puzzles went, unless a puzzle is on the board:
    // a drop in the middle of play must not throw the player out of it.
    Puzzles_UIManager* screens = Puzzles_UIManager::Instance;
    const bool playing = screens && screens->playScreenOpen();
    if (browser && !playing)
        if (GameRawCategoryes* row = browser->rowFor(c)) row->GoInCatogoryPanel();
}

void PictureImport::CancelImportBtnClick() {
    ui::buttonSound();
    if (adding_) return;  // writing cannot be called off
    pending_.clear();
    queue_.clear();
    stopWaiting();
    show("", "", Mode::Closed);
}

void PictureImport::OkImportBtnClick() {
    ui::buttonSound();
    show("", "", Mode::Closed);
}

// Only asks the question and remembers the card; nothing is deleted until ConfirmRemoveBtnClick.
// Cards without a pack folder are ignored.
void PictureImport::RemoveCardBtnClick(Levels& card) {
    ui::buttonSound();
    if (!card._currentData || card._currentData->packDir.empty()) return;
    removing_ = &card;
    if (_removeMessage)
        _removeMessage->setText("\"" + card._currentData->_levelName +
                                "\" and its progress will be gone. The picture you added it from stays where it was.");
    if (_removePanel) _removePanel->setActive(true);
}

void PictureImport::ConfirmRemoveBtnClick() {
    ui::buttonSound();
    if (_removePanel) _removePanel->setActive(false);
    Levels* card = removing_;
    removing_ = nullptr;
    if (!card || !card->_currentData) return;
    LevelData& rec = *card->_currentData;
    std::string error;
    // The picture leaves the pack first. If that fails, its progress, its record and its card all
    // stay, and the reason is shown.
    if (!removeFromPack(rec, error)) {
        eng::log::error("Cannot remove your picture \"" + rec._levelName + "\": " + error);
        show("Not removed", error, Mode::Result);
        return;
    }
    // Forget its progress, so a picture added again under the same name starts afresh.
    engine().store().setString(ProjectID::LevelData + rec._levelName, "");
    engine().store().setInt(ProjectID::Projectid + rec._levelName, 0);
    if (GameLevelManager::Instance) {
        auto& all = GameLevelManager::Instance->_allLevelData;
        // Removes the pointer from the list, not the record itself, so rec and the card's own
        // pointer to it remain valid for the call below.
        all.erase(std::remove(all.begin(), all.end(), &rec), all.end());
    }
    if (GameLoadCategoryDatas::Instance) GameLoadCategoryDatas::Instance->RemoveLevelCard(*card);
}

// Also reached with the back key, through closeTop. Clearing removing_ keeps a later confirmation
// from acting on this card.
void PictureImport::KeepCardBtnClick() {
    ui::buttonSound();
    removing_ = nullptr;
    if (_removePanel) _removePanel->setActive(false);
}

// Gives cards of pictures from a pack folder a bin button. It is called every frame, so it must
// return early when the list hasn't changed.
void PictureImport::decorateCards() {
    GameLoadCategoryDatas* browser = GameLoadCategoryDatas::Instance;
    if (!browser || !browser->built()) return;
    // Cards only come at the end of the list (and go from anywhere in it): a
    // list of the same length ending in the same card holds no new one.
    const std::vector<Levels*>& cards = browser->_allLevel;
    Levels* last = cards.empty() ? nullptr : cards.back();
    // scannedCards_ makes the first scan happen even for an empty list, which would otherwise look
    // the same as no change.
    if (scannedCards_ && cards.size() == scannedCount_ && last == scannedLast_) return;
    scannedCards_ = true;
    scannedCount_ = cards.size();
    scannedLast_ = last;
    for (Levels* card : cards) {
        if (!card->_currentData || card->_currentData->packDir.empty()) continue;
        if (std::find(decorated_.begin(), decorated_.end(), card) != decorated_.end()) continue;
        // Recorded before the hosted pack test, so such a card is not tested again in later scans,
        // and no card gets two buttons.
        decorated_.push_back(card);
        if (isHostedPack(card->_currentData->packDir)) continue;  // removed as a whole, on the More puzzles page
        const bool shown = ListCuller::cardShown(*card);
        theme::ButtonParts b =
            theme::iconButton(card->node(), "RemoveButton", 96, "delete", col::kSurface, col::kDanger);
        theme::place(*b.node, {1, 1}, {0.5f, 0.5f}, {-64, -64}, {96, 96});
        theme::onClick(*b.button, [this, card] { RemoveCardBtnClick(*card); });
        // A card that is scrolled out of view is hidden by the list, so its new button starts
        // hidden too instead of showing up alone.
        b.node->setActive(shown);
    }
}

using eng::Node;
using eng::Vec2;

// Builds the shell both pop-ups share and hands the title back through the reference, since one
// title changes with each show() and the other is set once. The title is 120 units narrower than
// the card: 820 for a width of 940.
Node& popupFace(Node& layer, const char* name, Vec2 size, eng::Text*& title) {
    using namespace theme;
    Node& c = layer.createChild(name);
    place(c, {0.5f, 0.5f}, {0, 40}, size);
    shadow(c, "Shadow", size, kPanelRadius, 30).node().setAnchoredPosition({0, -14});
    panel(c, "Face", size, col::kSurface, kPanelRadius).node().stretch();
    title = &label(c, "Title", "", kTitleSize - 6, col::kInk, true);
    place(title->node(), {0.5f, 1}, {0.5f, 0.5f}, {0, -100}, {size.x - 120, 90});
    return c;
}

Node& scrimLayer(Node& canvas, const char* name) {
    Node& layer = canvas.createChild(name);
    layer.stretch();
    Node& scrim = layer.createChild("Scrim");
    scrim.stretch();
    scrim.add<eng::Image>().setColor(col::kScrim);
    eng::Button& swallow = scrim.add<eng::Button>();  // taps beside the card reach nothing below
    // Scale 1 and a white tint turn off the usual press effect, so the dark backdrop doesn't
    // shrink or flash when tapped.
    swallow.pressedScale = 1.f;
    swallow.pressedTint = eng::Color::white();
    return layer;
}

// The host node stays active and only its two layers are switched, because update() has to run
// while no panel is open. The button callbacks hold a reference to the component, so it must
// outlive them.
void buildPictureImport(SceneContext& ctx) {
    using namespace theme;
    Node& host = ctx.popupCanvas->createChild("PictureImport");
    host.stretch();
    PictureImport& imp = host.add<PictureImport>();
    imp.dataDir = ctx.options.dataDir;

    // The question: ten category buttons in two columns.
    Node& layer = scrimLayer(host, "ImportPanel");
    const Vec2 size{940, 1560};
    Node& c = popupFace(layer, "Card", size, imp._importTitle);
    eng::Text& msg = label(c, "Message", "", kSmallSize, col::kInkMuted, false);
    msg.wrap = true;
    place(msg.node(), {0.5f, 1}, {0.5f, 1}, {0, -170}, {size.x - 120, 400});
    imp._importMessage = &msg;
    Node& grid = c.createChild("Categories");
    place(grid, {0.5f, 1}, {0.5f, 1}, {0, -600}, {size.x - 80, 5 * 140});
    for (int i = 0; i < kCategoryCount; ++i) {
        const CategoryName cat = CategoryName(i);
        ButtonParts b = pillButton(grid, "Category" + std::string(categoryEnumName(cat)), {400, 116},
                                   categoryDisplayName(cat), col::kPrimarySoft, col::kPrimaryDark, {}, kBodySize - 4);
        // Even numbers go left and odd ones right, and the integer division i / 2 gives the row.
        // Category 5 lands on the right at row 2, so y is -280. Five rows of 140 fill the 700
        // units of the grid.
        place(*b.node, {0.5f, 1}, {0.5f, 1}, {(i % 2 == 0 ? -215.f : 215.f), -float(i / 2) * 140}, {400, 116});
        onClick(*b.button, [&imp, cat] { imp.CategoryBtnClick(cat); });
    }
    imp._categoryButtons = &grid;
    ButtonParts cancel = pillButton(c, "CancelButton", {520, 130}, "Cancel", col::kBackground, col::kInk);
    place(*cancel.node, {0.5f, 0}, {0.5f, 0.5f}, {0, 130}, {520, 130});
    onClick(*cancel.button, [&imp] { imp.CancelImportBtnClick(); });
    imp._cancelButton = cancel.node;
    ButtonParts ok = pillButton(c, "OkButton", {520, 130}, "OK", col::kBackground, col::kInk);
    place(*ok.node, {0.5f, 0}, {0.5f, 0.5f}, {0, 130}, {520, 130});
    onClick(*ok.button, [&imp] { imp.OkImportBtnClick(); });
    imp._okButton = ok.node;
    imp._okText = ok.text;
    eng::Image& field = panel(c, "PathField", {size.x - 120, 130}, col::kBackground, 40);
    // Lies over the area of the category grid. That works because show() turns the field on for
    // Mode::Path and the grid for Mode::Question, never both.
    place(field.node(), {0.5f, 1}, {0.5f, 1}, {0, -620}, {size.x - 120, 130});
    eng::Text& pathText = label(field.node(), "Path", "Type or paste a path", kSmallSize, col::kInk, false, eng::HAlign::Left);
    pathText.node().stretch(40, 0, 40, 0);
    imp._pathField = &field.node();
    imp._pathText = &pathText;
    ButtonParts add = pillButton(c, "AddPathButton", {520, 130}, "Add", col::kPrimary, col::kSurface, "add_photo_alternate");
    place(*add.node, {0.5f, 1}, {0.5f, 1}, {0, -800}, {520, 130});
    onClick(*add.button, [&imp] { imp.AddPathBtnClick(); });
    imp._addPathButton = add.node;
    imp._addPathText = add.text;
    imp._importPanel = &layer;
    layer.setActive(false);

    // Removing a card of an own picture.
    Node& rl = scrimLayer(host, "RemovePanel");
    eng::Text* removeTitle = nullptr;
    Node& rc = popupFace(rl, "Card", {880, 720}, removeTitle);
    removeTitle->setText("Remove this puzzle?");
    eng::Text& rm = label(rc, "Message", "", kSmallSize, col::kInkMuted, false);
    rm.wrap = true;
    place(rm.node(), {0.5f, 1}, {0.5f, 1}, {0, -170}, {760, 250});
    imp._removeMessage = &rm;
    ButtonParts del = pillButton(rc, "RemoveButton", {360, 130}, "Remove", col::kDanger, col::kSurface, "delete");
    place(*del.node, {0.5f, 0}, {0.5f, 0.5f}, {-195, 120}, {360, 130});
    onClick(*del.button, [&imp] { imp.ConfirmRemoveBtnClick(); });
    ButtonParts keep = pillButton(rc, "KeepButton", {360, 130}, "Keep", col::kBackground, col::kInk);
    place(*keep.node, {0.5f, 0}, {0.5f, 0.5f}, {195, 120}, {360, 130});
    onClick(*keep.button, [&imp] { imp.KeepCardBtnClick(); });
    imp._removePanel = &rl;
    rl.setActive(false);

    // Drops are accepted with the panel closed as well; OfferPictures opens it and decides whether
    // the files replace the current offer or wait.
    ctx.engine->onDrop = [&imp](const std::vector<std::string>& paths) { imp.OfferPictures(paths); };
}

}  // namespace j36

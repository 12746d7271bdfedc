/*
 * Moves the whole store to and from a text file through one pop-up. Each press ends in say(), so
 * the message label is where the player learns the outcome. Saving and loading both branch on
 * eng::fileExchange(): with one the platform supplies the file, without one the typed path_ does,
 * and both load routes meet in loadFrom(). buildProgressPanel() has to wire the nodes and dataDir
 * before start() runs, because start() derives the default path from them. Every frame update()
 * feeds the path field and keeps the install button in step with the platform's offer.
 */
#include "game/ui/progress_panel.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/app/engine.h"
#include "engine/app/file_exchange.h"
#include "engine/app/install_offer.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/scene/node.h"
#include "engine/store/store.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/audio/game_sound_manager.h"
#include "game/data/levels.h"
#include "game/data/progress_file.h"
#include "game/scene/scene_context.h"
#include "game/ui/continue_strip.h"
#include "game/ui/game_load_category_datas.h"
#include "game/ui/picture_import.h"
#include "game/ui/puzzles_ui_manager.h"
#include "game/ui/theme.h"
#include "game/ui/ui_calls.h"

namespace j36 {

namespace col = theme::color;
namespace fs = std::filesystem;

ProgressPanel* ProgressPanel::Instance = nullptr;

void ProgressPanel::awake() { Instance = this; }

// Clears Instance only while it still points here, so a newer panel that has already registered
// itself in awake() keeps its place when this one is destroyed.
ProgressPanel::~ProgressPanel() {
    if (Instance == this) Instance = nullptr;
}

void ProgressPanel::start() {
    // Escape closes the panel before anything below it.
    std::function<void()> below = engine().onBack;
    // The earlier handler is copied first and called only when this panel is not showing, so one
    // press of back closes one thing. Calling engine().onBack from inside instead of the copy
    // would call this same lambda again without end.
    engine().onBack = [this, below] {
        if (_panel && _panel->activeSelf()) return CloseProgressBtnClick();
        if (below) below();
    };
    install_ = engine().root().find("InstallButton");
    // With no data folder path_ stays empty, and saving or loading by path then asks for one
    // instead of touching the disk.
    if (!dataDir.empty()) path_ = (fs::path(dataDir) / kProgressFileName).string();
    if (_pathText) _pathText->setText(path_.empty() ? std::string("Type or paste a path") : fieldTail(path_));
}

void ProgressPanel::update() {
    // The offer can appear or vanish while the game runs, so it is polled here, even with the
    // panel closed. setActive is called only on a change, not every frame.
    if (install_) {
        const eng::InstallOffer* offer = eng::installOffer();
        const bool offered = offer && offer->offered();
        if (install_->activeSelf() != offered) install_->setActive(offered);
    }
    // Keys reach path_ only while the panel is open and the field is really visible. With a file
    // chooser the field is switched off, so typing never alters the path there.
    if (!open_ || !_pathField || !_pathField->activeInHierarchy()) return;
    const eng::Input& in = engine().input();
    // The label is rewritten only when the typing changed something; the bar at the end stands for
    // the caret and is never part of path_.
    if (applyTyping(path_, in) && _pathText)
        _pathText->setText(path_.empty() ? std::string("Type or paste a path") : fieldTail(path_) + "|");
}

std::string ProgressPanel::filePath() const { return typedPathToFile(path_); }

void ProgressPanel::say(const std::string& text) {
    if (_message) _message->setText(text);
}

// The presence of a chooser is looked up at each opening, and it decides both whether the path
// field shows and which instructions are given. The text set here also replaces the result of an
// earlier save or load.
void ProgressPanel::OpenProgressBtnClick() {
    ui::buttonSound();
    open_ = true;
    const bool chooser = eng::fileExchange() != nullptr;
    if (_pathField) _pathField->setActive(!chooser);
    say(chooser ? "Save your coins, puzzles, times and settings to a file, and load that file on another device."
                : "Save your coins, puzzles, times and settings to the file below, and load such a file from "
                  "another device (type or paste its path).");
    if (_panel) _panel->setActive(true);
}

void ProgressPanel::InstallBtnClick() {
    ui::buttonSound();
    // Asked again at the press, because the button's visibility reflects the last update() and the
    // offer may have gone since.
    if (eng::InstallOffer* offer = eng::installOffer(); offer && offer->offered()) offer->ask();
}

void ProgressPanel::CloseProgressBtnClick() {
    ui::buttonSound();
    open_ = false;
    if (_panel) _panel->setActive(false);
}

// Takes the text from the store first, then either hands it to the platform and stops, or writes
// it to the typed path. Every failure on the path branch leaves through say() with the temporary
// file removed.
void ProgressPanel::SaveProgressBtnClick() {
    ui::buttonSound();
    // What is waiting for the frame's commit belongs in the file too: reads see it already.
    const std::string text = saveProgress(engine().store());
    if (eng::FileExchange* x = eng::fileExchange()) {
        if (x->offer(kProgressFileName, "application/json", text)) say("Your progress is saved as " + std::string(kProgressFileName) + ".");
        else say("The browser did not save the file.");
        return;
    }
    const std::string path = filePath();
    if (path.empty()) return say("Type the path of the file to save to.");
    std::error_code ec;
    const fs::path target(path);
    // A bare file name has no folder to create. The error code is not looked at here: if the
    // folder cannot be made, opening the temporary file fails and is reported below.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    // Written beside its name and moved into place: a file already there is never left half-written.
    const std::string tmp = path + ".part";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        // Closed before the check because buffered bytes may reach the disk only now; a full disk
        // can show up at this point and not at the insertion above. The file must also be closed
        // before it is removed or renamed on Windows.
        out.close();
        if (!out) {
            fs::remove(tmp, ec);
            eng::log::error("Cannot save the progress to " + path);
            return say("Cannot write " + fieldTail(path) + ".");
        }
    }
    // Replaces a file of the same name. The temporary file sits in the same folder, so the move
    // stays within one file system.
    fs::rename(tmp, target, ec);
    if (ec) {
        fs::remove(tmp, ec);
        eng::log::error("Cannot save the progress to " + path + ": " + ec.message());
        return say("Cannot write " + fieldTail(path) + ".");
    }
    eng::log::info("Progress saved to " + path);
    say("Your progress is saved in " + fieldTail(path) + ".");
}

void ProgressPanel::LoadProgressBtnClick() {
    ui::buttonSound();
    if (eng::FileExchange* x = eng::fileExchange()) {
        // The answer may come after this panel is gone, so the callback compares its pointer with
        // Instance before it uses any member.
        x->choose(".json,application/json", false, [this](std::vector<std::string> paths) {
            if (Instance != this) return;  // the game was rebuilt meanwhile
            if (paths.empty()) return say("No file chosen; nothing changed.");
            loadFrom(paths.front());
            std::error_code ec;
            // The file handed over by the chooser is deleted once read, whether or not it was
            // accepted. A file loaded by typed path is left where it is.
            fs::remove(paths.front(), ec);
        });
        return;
    }
    const std::string path = filePath();
    if (path.empty()) return say("Type the path of the progress file to load.");
    loadFrom(path);
}

// Checks the size, reads the whole file, and lets loadProgress() judge and apply it; the screens
// are refreshed only after a successful load.
void ProgressPanel::loadFrom(const std::string& path) {
    std::error_code ec;
    // The error code form does not throw: a missing file lands in the message below.
    const auto size = fs::file_size(path, ec);
    if (ec) return say("There is no file at " + fieldTail(path) + "; nothing changed.");
    // Tested before reading, so an oversized file never fills memory. A file of exactly
    // kProgressFileMaxBytes is still read.
    if (size > kProgressFileMaxBytes) return say("That file is too large to be a progress file; nothing changed.");
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    const ProgressLoad r = loadProgress(engine().store(), ss.str());
    if (!r.ok) return say("Not loaded: " + r.error + ". Nothing changed.");
    refreshScreens();
    // With 42 values and 3 mended this reads "Progress loaded: 42 values (3 mended)."; with none
    // mended the bracket is left out.
    say("Progress loaded: " + std::to_string(r.values) + " values" +
        (r.mended ? " (" + std::to_string(r.mended) + " mended)." : std::string(".")));
}

void ProgressPanel::refreshScreens() {
    // The balance is set to the value just read from the loaded store, so the amount stays the
    // same and only what is shown catches up.
    if (Puzzles_UIManager* u = Puzzles_UIManager::Instance) u->setCoin(u->Coin());
    if (GameSoundManager* s = GameSoundManager::Instance) s->AudioCheck();
    if (GameLoadCategoryDatas* b = GameLoadCategoryDatas::Instance) {
        for (Levels* card : b->_allLevel) card->SetLockUnlockBaseOnData();
    }
    if (eng::Node* n = engine().root().find("ContinueStrip"))
        if (auto* strip = n->get<ContinueStrip>()) strip->refresh();
    engine().markDirty();
}

void buildProgressPanel(SceneContext& ctx) {
    using namespace theme;
    using eng::Node;
    Node& host = ctx.popupCanvas->createChild("ProgressTransfer");
    host.stretch();
    // The component sits on the host, which stays active, and not on the layer that is hidden
    // below; its update() is needed while the panel is closed, for the install button.
    ProgressPanel& p = host.add<ProgressPanel>();
    p.dataDir = ctx.options.dataDir;

    Node& layer = scrimLayer(host, "ProgressPanel");
    const eng::Vec2 size{920, 1100};
    eng::Text* title = nullptr;
    Node& c = popupFace(layer, "Card", size, title);
    title->setText("Your progress");
    eng::Text& msg = label(c, "Message", "", kSmallSize, col::kInkMuted, false);
    msg.wrap = true;
    place(msg.node(), {0.5f, 1}, {0.5f, 1}, {0, -170}, {size.x - 120, 300});
    p._message = &msg;
    eng::Image& field = panel(c, "PathField", {size.x - 120, 120}, col::kBackground, 40);
    // Measured down from the card's top: the message ends at 470, this field covers 480 to 600,
    // and the save button starts at 640. Changing one height means moving what follows.
    place(field.node(), {0.5f, 1}, {0.5f, 1}, {0, -480}, {size.x - 120, 120});
    eng::Text& pathText = label(field.node(), "Path", "Type or paste a path", kSmallSize, col::kInk, false, eng::HAlign::Left);
    pathText.node().stretch(40, 0, 40, 0);
    p._pathField = &field.node();
    p._pathText = &pathText;
    ButtonParts save = pillButton(c, "SaveProgressButton", {760, 124}, "Save progress to a file", col::kPrimary,
                                  col::kSurface, "download", kBodySize - 4);
    place(*save.node, {0.5f, 1}, {0.5f, 1}, {0, -640}, {760, 124});
    // The handlers keep a reference to the component, which lives on the host above these buttons
    // in the tree.
    onClick(*save.button, [&p] { p.SaveProgressBtnClick(); });
    ButtonParts load = pillButton(c, "LoadProgressButton", {760, 124}, "Load progress from a file", col::kPrimarySoft,
                                  col::kPrimaryDark, "upload", kBodySize - 4);
    place(*load.node, {0.5f, 1}, {0.5f, 1}, {0, -790}, {760, 124});
    onClick(*load.button, [&p] { p.LoadProgressBtnClick(); });
    ButtonParts close = pillButton(c, "CloseButton", {520, 124}, "Close", col::kBackground, col::kInk);
    place(*close.node, {0.5f, 0}, {0.5f, 0.5f}, {0, 110}, {520, 124});
    onClick(*close.button, [&p] { p.CloseProgressBtnClick(); });
    // The whole layer is the panel, so the dimming and the card appear and vanish together.
    p._panel = &layer;
    layer.setActive(false);
}

}  // namespace j36

/*
 * Offers downloadable picture packs and turns their pictures into cards, or takes those cards away
 * again. update() waits for the remote settings and then asks for the list, listArrived checks the
 * reply and stores it, rebuildRows merges it with the packs on disk into rows_, and layoutRows
 * paints rows_ onto a fixed set of row views. A press goes through PackBtnClick to startDownload,
 * to removePack or to a cancel of the running download. rows_ is rebuilt from scratch, so a
 * reference into it lasts only until the next rebuildRows. Cards point into records_, so its
 * elements must not move.
 */
#include "game/ui/more_puzzles.h"

#include <cstdio>
#include <filesystem>

#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/net/http.h"
#include "engine/scene/node.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/ads/api_manager.h"
#include "game/data/daily.h"
#include "game/data/levels.h"
#include "game/data/packs.h"
#include "game/scene/scene_context.h"
#include "game/ui/game_load_category_datas.h"
#include "game/ui/puzzles_ui_manager.h"
#include "game/ui/theme.h"
#include "game/ui/today_strip.h"
#include "game/ui/ui_calls.h"

namespace j36 {

MorePuzzles* MorePuzzles::Instance = nullptr;

namespace {

namespace col = theme::color;

/// A list longer than this is refused, whatever the HTTP client let through.
constexpr std::size_t kMaxPackListBytes = 256 * 1024;
// buildMorePuzzles creates this many row views once and layoutRows reuses them. At 190 units each
// they need 6 * 190 = 1140 units, which fits below the 250 units of heading in the 1500 unit card.
constexpr int kRowViews = 6;
constexpr float kRowHeight = 190;

// Whole kilobytes are rounded up, so a pack of 1 byte reads "1 KB" and not "0 KB". From 1048576
// bytes on the text has one decimal: 1572864 bytes read "1.5 MB".
std::string sizeText(std::int64_t bytes) {
    char buf[32];
    if (bytes >= 1024 * 1024) std::snprintf(buf, sizeof buf, "%.1f MB", double(bytes) / (1024.0 * 1024.0));
    else std::snprintf(buf, sizeof buf, "%lld KB", static_cast<long long>((bytes + 1023) / 1024));
    return buf;
}

}  // namespace

void MorePuzzles::awake() { Instance = this; }

MorePuzzles::~MorePuzzles() {
    // Clears the pointer only if it is still this object's. The reply handler in requestList
    // relies on it to learn that the component is gone.
    if (Instance == this) Instance = nullptr;
}

// Logs the line and keeps it in lastError_, which stops layoutRows from writing its usual status
// over it. The line stays until a download starts or a pack is removed.
void MorePuzzles::fail(const std::string& line) {
    eng::log::error(line);
    lastError_ = line;
    if (_status) _status->setText(line);
}

void MorePuzzles::start() {
    // The back key closes the page before anything under it.
    std::function<void()> below = engine().onBack;
    // Wraps the handler found at start and passes the key on when the page is closed. Because of
    // this chaining, a component that starts later gets the key first.
    engine().onBack = [this, below] {
        if (_page && _page->activeSelf()) {
            _page->setActive(false);
            return;
        }
        if (below) below();
    };
}

// Polls until the settings fetch has finished, then requests the list a single time. After that it
// only repaints the rows while a download runs and the page is visible, which is what moves the
// progress bar.
void MorePuzzles::update() {
    if (!listRequested_) {
        if (ApiManager* api = ApiManager::instance; api && api->fetchFinished()) {
            // Set before the address is looked at, so missing or refused settings end the polling
            // too instead of logging the same error every frame.
            listRequested_ = true;
            if (!api->adsData.packs.empty()) {
                const std::string url = resolvePackAddress(api->remoteSettingsUrl, api->adsData.packs);
                if (url.empty()) fail("Pack list refused: " + eng::log::escaped(api->adsData.packs) +
                                      " is not an address the game fetches from");
                else requestList(url);
            }
        }
    }
    if (download_ && download_->state() == PackDownload::State::Running && _page && _page->activeInHierarchy())
        layoutRows();
}

void MorePuzzles::requestList(const std::string& url) {
    listRequested_ = true;
    if (!packAddressAllowed(url)) {
        fail("Pack list refused: " + eng::log::escaped(url) + " is not an address the game fetches from");
        return;
    }
    listAddress_ = url;
    // The reply may land after this component is gone (a scene torn down first).
    MorePuzzles* self = this;
    // The callback compares the pointer with Instance before it touches any member, because self
    // may already be destroyed when the reply comes.
    engine().http().get(url, [self, url](const eng::HttpResult& r) {
        if (MorePuzzles::Instance == self) self->listArrived(url, r);
    });
}

// Checks run from the outside in: the address that finally answered, the HTTP result, the size,
// then the content. list_ and listRead_ change only after all of them pass, so a refused reply
// leaves the rows as they were.
void MorePuzzles::listArrived(const std::string& url, const eng::HttpResult& r) {
    if (!r.url.empty() && !packAddressAllowed(r.url)) {
        fail("Pack list refused: " + eng::log::escaped(url) + " was redirected to an address the game does not fetch from");
        return;
    }
    if (!r.success()) {
        fail("Failed to fetch the pack list: " + (r.error.empty() ? "HTTP " + std::to_string(r.status) : r.error));
        return;
    }
    if (r.body.size() > kMaxPackListBytes) {
        fail("Pack list refused: it is " + std::to_string(r.body.size()) + " bytes, more than " +
             std::to_string(kMaxPackListBytes));
        return;
    }
    std::string why;
    std::optional<PackList> list = readPackList(r.body, why);
    if (!list) {
        fail("Pack list refused: " + why);
        return;
    }
    for (const std::string& p : list->problems) eng::log::error("Pack list: " + eng::log::escaped(p));
    list_ = std::move(*list);
    listRead_ = true;
    std::vector<std::string> problems;
    DailyList daily = readDailyList(list_.daily, problems);
    for (const std::string& p : problems) eng::log::error("Pack list: " + eng::log::escaped(p));
    if (TodayStrip::Instance) TodayStrip::Instance->setDailyList(std::move(daily));
    eng::log::info("Pack list: " + std::to_string(list_.packs.size()) + " packs");
    rebuildRows();
}

// Listed packs come first, in list order, then the downloaded ones the list doesn't name. The
// packs on disk are read again on each call, so a finished download or a removal shows up here
// without further bookkeeping.
void MorePuzzles::rebuildRows() {
    rows_.clear();
    const std::vector<InstalledPack> installed = installedPacks(dataDir);
    // Returns a pointer into installed, which stays valid because that vector is constant for the
    // rest of the function.
    auto installedOf = [&](const std::string& id) -> const InstalledPack* {
        for (const InstalledPack& p : installed)
            if (p.id == id) return &p;
        return nullptr;
    };
    for (const HostedPack& h : list_.packs) {
        Row r;
        r.id = h.id;
        r.title = h.title;
        r.detail = categoryDisplayName(h.category) + " \xC2\xB7 " + std::to_string(h.pictures) + " pictures \xC2\xB7 " +
                   sizeText(h.bytes);
        r.hosted = h;
        if (const InstalledPack* p = installedOf(h.id)) {
            r.installedVersion = p->version;
            r.dir = p->dir;
        }
        rows_.push_back(std::move(r));
    }
    // A pack the list no longer names still gets a row, so the player can remove it. It has no
    // hosted entry, so its button can't become "Update".
    for (const InstalledPack& p : installed) {
        bool listed = false;
        for (const Row& r : rows_) listed = listed || r.id == p.id;
        if (listed) continue;
        Row r;
        r.id = p.id;
        r.title = p.title.empty() ? p.id : p.title;
        r.detail = "Downloaded";
        r.installedVersion = p.version;
        r.dir = p.dir;
        rows_.push_back(std::move(r));
    }
    layoutRows();
}

// Paints the current rows and hides the views that have none. It reads only rows_ and download_,
// so it is cheap enough to run every frame during a download.
void MorePuzzles::layoutRows() {
    for (std::size_t i = 0; i < views_.size(); ++i) {
        RowView& v = views_[i];
        if (i >= rows_.size()) {
            v.node->setActive(false);
            continue;
        }
        const Row& r = rows_[i];
        v.node->setActive(true);
        theme::setFittingText(*v.title, r.title, v.title->node().size().x);
        v.detail->setText(r.detail);
        const bool mine = download_ && download_->state() == PackDownload::State::Running && download_->pack().id == r.id;
        // With version 2 on disk, a hosted version 3 gives "Update" and a hosted 2 gives "Remove";
        // with nothing on disk the label stays "Get". PackBtnClick makes the same comparison, and
        // the two must agree or a button would do something other than it says.
        std::string label = "Get";
        if (mine) label = "Cancel";
        else if (r.installedVersion > 0 && r.hosted && r.hosted->version > r.installedVersion) label = "Update";
        else if (r.installedVersion > 0) label = "Remove";
        v.button->setText(label);
        v.bar->setActive(mine);
        if (mine) {
            v.fill->setFillAmount(download_->progress());
            // Adding 0.5 before the cut to int rounds to the nearest percent: progress 0.426 gives
            // 43.1 and shows 43%.
            v.detail->setText("Downloading " + std::to_string(int(download_->progress() * 100.f + 0.5f)) + "%");
        }
    }
    if (_status && lastError_.empty()) {
        if (rows_.empty()) _status->setText(listRead_ ? "No packs to download right now" : "No packs yet: the list could not be had");
        else _status->setText("New pictures, free to play");
    }
}

void MorePuzzles::OpenMorePuzzlesBtnClick() {
    ui::buttonSound();
    if (Puzzles_UIManager* u = Puzzles_UIManager::Instance) u->menubtnclose();
    rebuildRows();
    if (_page) _page->setActive(true);
}

void MorePuzzles::CloseMorePuzzlesBtnClick() {
    ui::buttonSound();
    if (_page) _page->setActive(false);
}

// Works out the action from the row's present state, not from the label. The id may itself be a
// reference into rows_, so it must not be read once the rows have been rebuilt.
void MorePuzzles::PackBtnClick(const std::string& id) {
    ui::buttonSound();
    const Row* row = nullptr;
    for (const Row& r : rows_)
        if (r.id == id) row = &r;
    if (!row) return;
    // One download at a time: its own button cancels it, and any other row's button gets a note.
    // This also keeps startDownload from replacing a running download.
    if (download_ && download_->state() == PackDownload::State::Running) {
        if (download_->pack().id == id) {
            download_->cancel();
        } else if (Puzzles_UIManager* u = Puzzles_UIManager::Instance) {
            u->ShowNote("One pack at a time: wait for the download to end");
        }
        return;
    }
    const bool update = row->installedVersion > 0 && row->hosted && row->hosted->version > row->installedVersion;
    if (row->installedVersion > 0 && !update) {
        removePack(*row);
        return;
    }
    startDownload(*row);
}

// Collects the level names in use, for the download to compare with. An empty dir, as for a pack
// not downloaded yet, leaves no card out.
std::vector<std::string> MorePuzzles::takenNamesBesides(const std::string& dir) const {
    std::vector<std::string> names;
    if (GameLoadCategoryDatas* browser = GameLoadCategoryDatas::Instance)
        for (Levels* c : browser->_allLevel)
            if (c->_currentData && (dir.empty() || c->_currentData->packDir != dir))
                names.push_back(c->_currentData->_levelName);
    return names;
}

void MorePuzzles::startDownload(const Row& row) {
    if (!row.hosted) return;
    if (dataDir.empty()) {
        fail("Pack \"" + row.id + "\" not installed: there is no data folder to keep it in");
        return;
    }
    // Resolves a dummy file "x" inside the pack's folder, so the folder gets the same address
    // check as a file would. Cutting the last character off later leaves the folder with its
    // closing slash.
    const std::string folder = resolvePackAddress(listAddress_, row.id + "/x");
    if (folder.empty()) {
        fail("Pack \"" + row.id + "\" not installed: its address is not one the game fetches from");
        return;
    }
    lastError_.clear();
    // A pack's previous version is replaced, so its own names are free for the new one.
    download_ = std::make_unique<PackDownload>(engine().http(), engine().assets(), dataDir, *row.hosted,
                                               folder.substr(0, folder.size() - 1), takenNamesBesides(row.dir));
    // Set before start(), so an end that comes early is not missed. The callback can rebuild
    // rows_, so row must not be used after start().
    download_->onEnd = [this] { downloadEnded(); };
    download_->start();
    layoutRows();
}

void MorePuzzles::removeCardsOf(const std::string& dir) {
    GameLoadCategoryDatas* browser = GameLoadCategoryDatas::Instance;
    if (!browser || dir.empty()) return;
    // Collected first and removed afterwards, because RemoveLevelCard takes the card out of
    // _allLevel, the list this loop walks.
    std::vector<Levels*> gone;
    for (Levels* c : browser->_allLevel)
        if (c->_currentData && c->_currentData->packDir == dir) gone.push_back(c);
    for (Levels* c : gone) browser->RemoveLevelCard(*c);
}

// Called through onEnd for every outcome. A failure leaves its message on the page, success swaps
// the cards, and any other end state only refreshes the rows.
void MorePuzzles::downloadEnded() {
    PackDownload& d = *download_;
    if (d.state() == PackDownload::State::Failed) {
        lastError_ = d.error();
        if (_status) _status->setText(d.error());
    } else if (d.state() == PackDownload::State::Done) {
        GameLoadCategoryDatas* browser = GameLoadCategoryDatas::Instance;
        // The folder is read before the records are moved out below. Cards of that folder go
        // first, so an update doesn't show the old and new cards side by side.
        std::string dir = d.levels().empty() ? std::string() : d.levels().front().packDir;
        removeCardsOf(dir);
        for (LevelData& l : d.levels()) {
            // push_back on a deque leaves existing elements where they are, so the cards made for
            // earlier records keep valid pointers.
            records_.push_back(std::move(l));
            if (browser) browser->AddLevelCard(records_.back());
        }
        if (TodayStrip::Instance) TodayStrip::Instance->refresh();
        if (Puzzles_UIManager* u = Puzzles_UIManager::Instance)
            u->ShowNote("\"" + d.pack().title + "\": " + std::to_string(d.pack().pictures) + " new puzzles");
    }
    // The download object stays until the next frame's row update (it may be inside its own callback now).
    rebuildRows();
}

void MorePuzzles::removePack(const Row& row) {
    std::error_code ec;
    // Cards name their pack by its canonical folder; worked out before the folder goes.
    const std::string dir = std::filesystem::weakly_canonical(row.dir, ec).string();
    std::string why;
    // The files go first: if that fails, the cards, the rows and the strip stay as they are and
    // only the error line appears.
    if (!removeHostedPack(dataDir, row.id, why)) {
        fail("Pack \"" + row.id + "\" not removed: " + why);
        return;
    }
    removeCardsOf(dir);
    eng::log::info("Pack \"" + row.id + "\" removed");
    lastError_.clear();
    if (TodayStrip::Instance) TodayStrip::Instance->refresh();
    // Comes last because row is an element of rows_ and is gone after this call.
    rebuildRows();
}

// The controller sits on the menu canvas, apart from the page it opens. So it keeps updating, and
// can fetch the list, while the page is hidden.
void buildMorePuzzles(SceneContext& ctx) {
    using namespace theme;
    eng::Node& host = ctx.menuCanvas->createChild("MorePuzzlesController");
    MorePuzzles& mp = host.add<MorePuzzles>();
    mp.dataDir = ctx.options.dataDir;

    eng::Node& page = ctx.popupCanvas->createChild("MorePuzzlesPage");
    page.stretch();
    page.add<eng::Image>().setColor(col::kScrim);  // takes every press under the page
    const eng::Vec2 size{960, 1500};
    eng::Node& card = page.createChild("Card");
    theme::place(card, {0.5f, 0.5f}, {0, -10}, size);
    shadow(card, "Shadow", size, kPanelRadius, 30).node().setAnchoredPosition({0, -14});
    panel(card, "Face", size, col::kSurface, kPanelRadius).node().stretch();
    eng::Text& title = label(card, "Title", "More puzzles", kTitleSize - 6, col::kInk, true);
    theme::place(title.node(), {0.5f, 1}, {0.5f, 0.5f}, {0, -96}, {700, 90});
    ButtonParts x = iconButton(card, "CloseButton", 96, "close", col::kBackground, col::kInk);
    theme::place(*x.node, {1, 1}, {0.5f, 0.5f}, {-84, -84}, {96, 96});
    theme::onClick(*x.button, [&mp] { mp.CloseMorePuzzlesBtnClick(); });
    eng::Text& status = label(card, "Status", "", kSmallSize - 4, col::kInkMuted, false);
    status.wrap = true;
    theme::place(status.node(), {0.5f, 1}, {0.5f, 0.5f}, {0, -190}, {840, 90});
    mp._status = &status;

    eng::Node& rows = card.createChild("Rows");
    theme::place(rows, {0.5f, 1}, {0.5f, 1}, {0, -250}, {880, kRowHeight * kRowViews});
    mp._rows = &rows;
    for (int i = 0; i < kRowViews; ++i) {
        eng::Node& r = rows.createChild("Row" + std::to_string(i));
        // Rows hang down from the top of the holder: row 2 starts at -380 and is 170 high, which
        // leaves a gap of 20 before row 3 at -570.
        theme::place(r, {0.5f, 1}, {0.5f, 1}, {0, -kRowHeight * float(i)}, {880, kRowHeight - 20});
        panel(r, "Face", {880, kRowHeight - 20}, col::kBackground, 36).node().stretch();
        eng::Image& badge = panel(r, "Badge", {110, 110}, col::kPrimarySoft, 55);
        theme::place(badge.node(), {0, 0.5f}, {0.5f, 0.5f}, {80, 0}, {110, 110});
        badge.raycastTarget = false;
        icon(badge.node(), "Icon", "collections", 60, col::kPrimary).node().stretch();
        eng::Text& t = label(r, "Title", "", kBodySize - 2, col::kInk, true, eng::HAlign::Left);
        theme::place(t.node(), {0, 0.5f}, {0, 0.5f}, {160, 28}, {460, 60});
        eng::Text& d = label(r, "Detail", "", kSmallSize - 6, col::kInkMuted, false, eng::HAlign::Left);
        theme::place(d.node(), {0, 0.5f}, {0, 0.5f}, {160, -30}, {460, 50});
        ButtonParts b = pillButton(r, "Button", {220, 100}, "Get", col::kPrimary, col::kSurface, {}, kBodySize - 8);
        theme::place(*b.node, {1, 0.5f}, {0.5f, 0.5f}, {-130, 0}, {220, 100});
        // The button remembers its position, not a pack id, because the row shown there changes
        // with each rebuild. The id is looked up at the press, after a bounds check.
        const int index = i;
        theme::onClick(*b.button, [&mp, index] {
            if (std::size_t(index) < mp.rows().size()) mp.PackBtnClick(mp.rows()[std::size_t(index)].id);
        });
        eng::Image& track = panel(r, "Bar", {460, 16}, col::kTrack, 8);
        theme::place(track.node(), {0, 0}, {0, 0.5f}, {160, 26}, {460, 16});
        track.raycastTarget = false;
        eng::Image& fill = panel(track.node(), "Fill", {460, 16}, col::kPrimary, 8);
        fill.node().stretch();
        fill.raycastTarget = false;
        fill.setFillAmount(0);
        track.node().setActive(false);
        r.setActive(false);
        // Filled by position, so the order must match the fields of RowView. The fourth value is
        // the button's text, which layoutRows relabels, and the fifth is its node.
        mp.views_.push_back({&r, &t, &d, b.text, b.node, &track.node(), &fill});
    }
    page.setActive(false);
    mp._page = &page;
}

}  // namespace j36

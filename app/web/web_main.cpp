// main() of the web build: the same game on the browser's services, driven
// by the page's animation frames. Options come from the page address
// (?seed=N&level=NAME&ads=off), the assets from the page's folder.
#include <emscripten/emscripten.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/web/asset_fetch.h"
#include "engine/platform/web/canvas_display.h"
#include "engine/platform/web/keep_store.h"
#include "engine/platform/web/one_tab.h"
#include "engine/platform/web/web_audio.h"
#include "engine/platform/web/web_files.h"
#include "engine/platform/web/web_http.h"
#include "engine/platform/web/web_install.h"
#include "engine/platform/web/web_page.h"
#include "engine/platform/web/web_store.h"
#include "engine/scene/node.h"
#include "engine/ui/text.h"
#include "engine/render/picture.h"
#include "game/board/board_records.h"
#include "game/board/cutter.h"
#include "game/board/board_zoom.h"
#include "game/board/game_level_manager.h"
#include "game/board/game_player_movement.h"
#include "game/data/daily.h"
#include "game/game.h"
#include "game/ui/game_load_category_datas.h"
#include "game/data/levels.h"
#include "game/ui/more_puzzles.h"
#include "game/ui/picture_import.h"
#include "game/ui/puzzles_ui_manager.h"

namespace {

// The page's splash gives way: the game has painted what the player sees next.
EM_JS(void, j36_page_splash_done, (), {
    if (window.j36SplashDone) window.j36SplashDone();
});

// One query parameter of the page address; empty when absent.
EM_JS(char*, j36_query_param, (const char* name), {
    const v = new URLSearchParams(location.search).get(UTF8ToString(name));
    if (v === null) return 0;
    const n = lengthBytesUTF8(v) + 1;
    const p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
});

std::string param(const char* name) {
    char* p = j36_query_param(name);
    if (!p) return {};
    std::string s(p);
    std::free(p);
    return s;
}

// The data folder (the player's own pictures, downloaded picture packs)
// lives in the browser's storage. The page (page.js) mounts /data from
// IndexedDB before main and writes it back a moment after it changes and when
// the page is hidden; a page without that (game.js loaded bare) gets the same
// here. A copy cut short leaves nothing half-made among the packs: a pack is
// downloaded beside them and moved in whole.
EM_JS(void, j36_open_data, (), {
    if (FS.analyzePath('/data').exists) {
        _j36_start();
        return;
    }
    FS.mkdir('/data');
    FS.mount(IDBFS, {}, '/data');
    FS.syncfs(true, function(err) {
        if (err) console.warn('The browser storage for pictures cannot be read: ' + err);
        let saving = false;
        const save = function() {
            if (saving) return;
            saving = true;
            FS.syncfs(false, function() { saving = false; });
        };
        setInterval(save, 2000);
        addEventListener('pagehide', save);
        _j36_start();
    });
});

struct App {
    std::unique_ptr<eng::Engine> engine;
    eng::WebAssetFetch* assets = nullptr;
    eng::WebStore* store = nullptr;
    std::unique_ptr<eng::CanvasDisplay> display;
    std::unique_ptr<j36::Game> game;
    double last = 0;
    long frames = 0;
    // What the benchmark reads: the cost of the frames that drew, and how
    // long the last level took from asking for its picture to its pieces.
    double drawnMs = 0;
    long drawnFrames = 0;
    int loads = 0;
    double levelOpenMs = -1;
    double levelFrameMs = -1;  ///< of which the frame that decoded, cut and drew it
    bool cutterWarm = false;
    bool pageSplash = true;  ///< the page's own splash still covers the canvas
};

App* g_app = nullptr;
/// About 0.6 MB a picture (the square picture and its card): 40 stay well inside what browsers grant a page.
constexpr int kOwnPicturesInBrowser = 40;
bool g_inFrame = false;

void frame(void*) {
    App& a = *g_app;
    if (g_inFrame || eng::web::pageStopped()) return;
    g_inFrame = true;
    const double now = emscripten_get_now() / 1000.0;
    double dt = a.last > 0 ? now - a.last : 1.0 / 60.0;
    a.last = now;
    dt = std::clamp(dt, 0.0, 0.1);  // a stall (hidden tab, slow frame) must not jump the game
    const int drawnBefore = a.engine->framesDrawn();
    const long long shownBefore = a.display->pixelsShown();
    a.engine->frame(dt);
    const double end = emscripten_get_now();
    if (a.pageSplash && a.display->pixelsShown() != shownBefore) {
        a.pageSplash = false;
        j36_page_splash_done();
    }
    ++a.frames;
    if (a.engine->framesDrawn() != drawnBefore) {
        a.drawnMs += end - now * 1000.0;
        ++a.drawnFrames;
    }
    if (auto* b = j36::GameLevelManager::Instance; b && b->loadCount() != a.loads) {
        a.loads = b->loadCount();
        const j36::Levels* l = b->_currentLevel;
        const double asked = l && l->_currentData ? a.assets->requestedAt(l->_currentData->picturePath) : -1;
        a.levelOpenMs = asked >= 0 ? end - asked : -1;
        a.levelFrameMs = end - now * 1000.0;
    }
    // The browser runs code it has not seen before unoptimised, and the first
    // cut of a picture took twice as long as later ones: the first level
    // opened visibly slower. One throwaway cut, in the first still frame on
    // the home screen before any level, gets the cutter optimised while the
    // player is choosing.
    if (!a.cutterWarm && a.engine->framesDrawn() == drawnBefore) {
        auto* ui = j36::Puzzles_UIManager::Instance;
        auto* board = j36::GameLevelManager::Instance;
        if (board && board->loadCount() > 0) {
            a.cutterWarm = true;
        } else if (ui && ui->screens()._homePanel && ui->screens()._homePanel->activeInHierarchy() &&
                   !(ui->screens()._splashPanel && ui->screens()._splashPanel->activeInHierarchy())) {
            a.cutterWarm = true;
            const eng::Picture blank(64, 64);
            (void)j36::cutPieces(blank, j36::shapeSeedFor("warm-up"));
        }
    }
    g_inFrame = false;
}

// --- a probe for the browser tests: what the player would see, in the page's CSS pixels ---

std::string cssRect(const eng::Node& n) {
    const eng::Rect w = n.worldRect();
    const eng::Vec2 tl = eng::Engine::worldToScreen({w.x, w.yMax(), 0});
    const eng::Vec2 br = eng::Engine::worldToScreen({w.xMax(), w.y, 0});
    // Canvas units to the canvas element's CSS pixels: the inverse of the input mapping.
    const eng::Input& in = g_app->engine->input();
    const eng::Vec2 o = in.windowToCanvas(0, 0), one = in.windowToCanvas(1, 1);
    const float k = one.x - o.x;  // canvas units per CSS pixel
    // and from the canvas element to the page, whose letterbox bands put the element anywhere.
    const eng::Vec2 at = eng::web::canvasOrigin();
    auto css = [&](eng::Vec2 p) { return eng::Vec2{at.x + (p.x - o.x) / k, at.y + (p.y - o.y) / k}; };
    const eng::Vec2 a = css(tl), b = css(br);
    std::ostringstream s;
    s << "{\"x\":" << (a.x + b.x) / 2 << ",\"y\":" << (a.y + b.y) / 2 << ",\"w\":" << (b.x - a.x)
      << ",\"h\":" << (b.y - a.y) << ",\"active\":" << (n.activeInHierarchy() ? "true" : "false") << "}";
    return s.str();
}

std::string probe(const std::string& q) {
    if (!g_app || !g_app->engine) return "null";
    eng::Engine& e = *g_app->engine;
    if (q == "stats") {
        std::ostringstream s;
        auto* ui = j36::Puzzles_UIManager::Instance;
        auto shown = [](eng::Node* n) { return n && n->activeInHierarchy(); };
        s << "{\"frames\":" << g_app->frames << ",\"drawn\":" << e.framesDrawn() << ",\"pixelsShown\":" << g_app->display->pixelsShown()
          << ",\"home\":" << (ui && shown(ui->screens()._homePanel) ? "true" : "false")
          << ",\"play\":" << (ui && shown(ui->screens()._gamePlayPanel) ? "true" : "false")
          << ",\"splash\":" << (ui && shown(ui->screens()._splashPanel) ? "true" : "false")
          << ",\"clock\":" << e.clock().now() << ",\"drawnMs\":" << g_app->drawnMs
          << ",\"drawnFrames\":" << g_app->drawnFrames << ",\"loads\":" << g_app->loads
          << ",\"levelOpenMs\":" << g_app->levelOpenMs << ",\"levelFrameMs\":" << g_app->levelFrameMs
          << ",\"musicMuted\":" << (e.audio().musicMuted() ? "true" : "false")
          << ",\"note\":\"" << e.platformNote() << "\""
          << ",\"coins\":" << (ui ? ui->Coin() : 0) << ",\"owed\":" << (ui ? ui->PendingCoin() : 0)
          << ",\"placed\":" << [] {
                 int n = 0;
                 if (auto* b = j36::GameLevelManager::Instance)
                     for (auto* p : b->_player) n += p->_isSet ? 1 : 0;
                 return n;
             }()
          << "}";
        return s.str();
    }
    if (q == "cards") {
        std::string out = "[";
        if (auto* b = j36::GameLoadCategoryDatas::Instance)
            for (j36::Levels* c : b->_allLevel) {
                eng::Node* body = c->node().find("Body");
                if (!body || !body->activeInHierarchy()) continue;
                if (out.size() > 1) out += ",";
                const std::string progress = c->LevelData();
                out += "{\"name\":\"" + c->_currentData->_levelName + "\",\"locked\":" +
                       (c->lockShown() ? "true" : "false") + ",\"done\":" +
                       (c->SetLevelLockUnlock() == 2 ? "true" : "false") + ",\"placed\":" +
                       std::to_string(std::count(progress.begin(), progress.end(), '1')) + ",\"best\":" +
                       std::to_string(e.store().getInt(j36::BoardRecords::bestKey(*c), -1)) + ",\"rect\":" + cssRect(*body) + "}";
            }
        return out + "]";
    }
    if (q == "levels") {  // every level the game knows, the player's own marked
        std::string out = "[";
        if (auto* b = j36::GameLevelManager::Instance)
            for (const j36::LevelData* l : b->_allLevelData) {
                if (out.size() > 1) out += ",";
                out += "{\"name\":" + nlohmann::json(l->_levelName).dump() + ",\"own\":" + (l->packDir.empty() ? "false" : "true") + "}";
            }
        return out + "]";
    }
    if (q.rfind("piece:", 0) == 0) {
        auto* b = j36::GameLevelManager::Instance;
        const int k = std::atoi(q.c_str() + 6);
        if (!b || k < 0 || k >= int(b->_player.size())) return "null";
        j36::gamePlayerMovement* p = b->_player[std::size_t(k)];
        return "{\"piece\":" + cssRect(p->node()) + ",\"target\":" +
               (p->_targettrans ? cssRect(*p->_targettrans) : std::string("null")) +
               ",\"tray\":" + (b->_viewPort ? cssRect(*b->_viewPort) : std::string("null")) +
               ",\"placed\":" + (p->_isSet ? "true" : "false") + "}";
    }
    if (q == "packs") {
        auto* m = j36::MorePuzzles::Instance;
        if (!m) return "null";
        std::ostringstream s;
        s << "{\"listRead\":" << (m->listRead() ? "true" : "false") << ",\"rows\":[";
        for (std::size_t i = 0; i < m->rows().size(); ++i)
            s << (i ? "," : "") << "{\"id\":\"" << m->rows()[i].id << "\",\"installed\":" << m->rows()[i].installedVersion
              << "}";
        s << "],\"download\":";
        if (auto* d = m->download())
            s << "{\"id\":\"" << d->pack().id << "\",\"state\":" << int(d->state()) << ",\"progress\":" << d->progress() << "}";
        else
            s << "null";
        s << "}";
        return s.str();
    }
    if (q.rfind("level:", 0) == 0) {
        auto* b = j36::GameLoadCategoryDatas::Instance;
        j36::Levels* c = b ? b->cardNamed(q.substr(6)) : nullptr;
        return c ? std::string("{\"locked\":") + (c->lockShown() ? "true" : "false") + "}" : "null";
    }
    if (q.rfind("text:", 0) == 0) {
        eng::Node* n = e.root().find(q.substr(5));
        const eng::Text* t = n ? n->get<eng::Text>() : nullptr;
        if (!t) return "null";
        std::string out = "\"";
        for (char c : t->text()) {
            if (c == '"' || c == '\\') out += '\\';
            if (static_cast<unsigned char>(c) >= 0x20) out += c;
        }
        return out + "\"";
    }
    if (q == "zoom") {
        auto* b = j36::GameLevelManager::Instance;
        auto* z = j36::BoardZoom::Instance;
        std::ostringstream s;
        s << "{\"pieces\":" << (b ? b->pieceCount() : 0) << ",\"scale\":" << (z ? z->scale() : 1.f)
          << ",\"view\":" << (z && z->view ? cssRect(*z->view) : std::string("null")) << "}";
        return s.str();
    }
    if (q.rfind("node:", 0) == 0) {
        eng::Node* n = e.root().find(q.substr(5));
        return n ? cssRect(*n) : "null";
    }
    return "null";
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* j36_probe(const char* query) {
    static std::string out;
    out = probe(query ? query : "");
    return out.c_str();
}

namespace {
void startGame();
void stopGame();
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void j36_start() { startGame(); }

namespace {

/// Once this tab may play: the data folder is read, then the game starts.
void openDataAndStart() { j36_open_data(); }

// Everything from the store on waits until this tab may play (one_tab.h).
void startGame() {
    App& a = *g_app;
    a.engine = std::make_unique<eng::Engine>();
    eng::Engine& e = *a.engine;
    auto store = eng::WebStore::open();
    a.store = store.get();
    e.setStore(std::move(store));
    e.setHttp(std::make_unique<eng::WebHttp>());
    e.setAudio(std::make_unique<eng::WebAudio>());
    e.setHaptics(std::make_unique<eng::WebHaptics>());
    auto assets = std::make_unique<eng::WebAssetFetch>("/assets/fetched.txt");
    a.assets = assets.get();
    // A level waits on its picture: the frame that sets it up runs the moment
    // the bytes land, not at the next animation frame (up to two frames later).
    // Card pictures arrive by the dozen and can wait for their frame.
    assets->onArrival = [](const std::string& path) {
        if (path.find("/levels/thumbs/") == std::string::npos && !eng::web::pageHidden()) frame(nullptr);
    };
    e.setAssets(std::move(assets));

    a.display = std::make_unique<eng::CanvasDisplay>("#canvas");
    a.display->updateMapping(e);
    // The page's splash looks like the game's: while both are up, the game's is not painted.
    a.display->holdWhile = [] {
        auto* ui = j36::Puzzles_UIManager::Instance;
        return g_app->pageSplash && ui && ui->screens()._splashPanel && ui->screens()._splashPanel->activeInHierarchy();
    };
    e.setDisplay(a.display.get());
    eng::web::connectPage(e, "#canvas");
    // The browser's file chooser and downloads, and its install offer (settings).
    static eng::WebFiles files;
    static eng::WebInstall install;
    eng::setFileExchange(&files);
    eng::setInstallOffer(&install);
    eng::web::keepStore(e);

    j36::GameOptions go;
    go.assetDir = "/assets";
    go.remoteSettingsUrl = "assets/remote/puzzle_link.json";  // the copy served beside the page
    go.level = param("level");
    // The player's own pictures live in the browser (the page keeps /data in
    // its IndexedDB and brought it back before main), so they survive reloads
    // and offline starts.
    go.dataDir = "/data";
    // ?pieces=64 beside ?level=NAME opens that board at 64; any other value is ignored.
    const std::string pieces = param("pieces");
    if (pieces == "64" || pieces == "100" || pieces == "144") go.pieces = std::atoi(pieces.c_str());
    const std::string seed = param("seed");
    if (!seed.empty()) {
        go.seed = std::strtoull(seed.c_str(), nullptr, 10);
    } else {
        std::random_device rd;
        go.seed = (std::uint64_t(rd()) << 32) ^ std::uint64_t(rd());
    }
    if (param("ads") == "off") go.adsOffline = true;  // no advertisement ever fills
    // A fixed date for the puzzle of the day (the tests compare screens with the desktop's).
    if (auto d = j36::parseDate(param("date"))) j36::dailyClockOverride() = [date = *d] { return date; };
    if (const std::string c = param("consent"); !c.empty()) go.consent = c;  // "required": the form asks (screenshots, tests)
    eng::log::info("Seed " + std::to_string(go.seed));
    const double building = emscripten_get_now();
    a.game = std::make_unique<j36::Game>(e, go);
    eng::log::info("Game built in " + std::to_string(int(emscripten_get_now() - building)) + " ms, " +
                   std::to_string(int(building)) + " ms after the page began");

    // The page drew its own splash the moment it arrived: the game's one
    // second of splash counts from then, not from when the code was in.
    e.countStartup(emscripten_get_now() / 1000.0);
    // What the browser lets a page keep is small and may be cleared under
    // pressure: the player's own pictures are counted against a limit.
    if (j36::PictureImport::Instance) j36::PictureImport::Instance->maxOwnPictures = kOwnPicturesInBrowser;
    emscripten_set_main_loop_arg(frame, nullptr, 0, false);
}

// Another tab took over: nothing more goes to the store from this one.
void stopGame() {
    if (g_app->store) g_app->store->setReadOnly();
    eng::web::stopPage();
}

}  // namespace

int main() {
    g_app = new App;  // lives as long as the page
    eng::log::info("jigsaw36 " + eng::Engine::version() + " starting in the browser");
    eng::web::claimPlay(openDataAndStart, stopGame);
    return 0;
}

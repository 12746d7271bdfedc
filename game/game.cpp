#include "game/game.h"

#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "game/ads/ads_scene.h"
#include "game/audio/audio_scene.h"
#include "game/data/catalogue.h"
#include "game/data/packs.h"
#include "game/data/renamed_levels.h"
#include "game/scene/board_scene.h"
#include "game/scene/menu_scene.h"
#include "game/scene/scene_context.h"
#include "game/ui/more_puzzles.h"
#include "game/ui/picture_import.h"
#include "game/ui/picture_wait.h"
#include "game/ui/progress_panel.h"

namespace j36 {

struct Game::Impl {
    std::vector<LevelData> levels;
};

Game::Game(eng::Engine& engine, GameOptions options)
    : engine_(engine), options_(std::move(options)), impl_(std::make_unique<Impl>()) {
    engine_.rng().reseed(options_.seed);
    eng::log::info("Seed " + std::to_string(options_.seed));

    CatalogueResult cat = loadCatalogue(options_.assetDir + "/levels");
    impl_->levels = std::move(cat.levels);
    // Before any card reads its stored state: replaced pictures take their old level's progress.
    moveRenamedProgress(engine_.store(), impl_->levels);
    // The player's own packs come after the built-in levels (their records
    // follow in record order, so the built-in price rule is untouched).
    PackLoad packs = loadPacks(options_.dataDir, impl_->levels);
    for (LevelData& l : packs.levels) impl_->levels.push_back(std::move(l));
    eng::log::info("Levels catalogued: " + std::to_string(impl_->levels.size()));

    SceneContext ctx;
    ctx.engine = &engine_;
    ctx.options = options_;
    ctx.levels = &impl_->levels;
    ctx.backgroundCanvas = &engine_.createRootCanvas("Background", order::kBackground);
    ctx.boardCanvas = &engine_.createRootCanvas("BoardCanvas", order::kBoard);
    ctx.gameUiCanvas = &engine_.createRootCanvas("GameUiCanvas", order::kGameUi);
    ctx.menuCanvas = &engine_.createRootCanvas("MenuCanvas", order::kMenus);
    ctx.popupCanvas = &engine_.createRootCanvas("PopupCanvas", order::kPopups);
    ctx.blockerCanvas = &engine_.createRootCanvas("BlockerCanvas", order::kBlocker);
    ctx.adsCanvas = &engine_.createRootCanvas("AdsCanvas", order::kAds);

    // Fixed build order: the controllers' static slots fill in this order.
    buildBoardScene(ctx);
    buildMenuScene(ctx);
    buildAudio(ctx);
    buildAds(ctx);
    buildPictureImport(ctx);  // the player's own pictures (drops, the side menu)
    buildMorePuzzles(ctx);    // packs from the host named by the remote settings
    buildProgressPanel(ctx);  // progress to a file and back (settings)
    buildPictureWait(ctx);    // "Loading the picture" while a level's picture downloads
}

Game::~Game() = default;

const std::vector<LevelData>& Game::levels() const { return impl_->levels; }

}  // namespace j36

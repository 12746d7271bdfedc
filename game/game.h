#pragma once
// The game on top of the engine: builds the scene (every controller in a
// fixed, visible order) and starts it. The app and the tests' fixture both
// go through this.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {
class Engine;
}

namespace j36 {

struct GameOptions {
    std::string assetDir;          ///< folder with levels/, fonts/, sounds/, game.json ...
    std::string level;             ///< open straight into this level (by name) when set
    int pieces = 36;               ///< the count `level` opens at (36, 64, 100 or 144)
    std::uint64_t seed = 1;        ///< all game randomness
    std::string remoteSettingsUrl; ///< overrides game.json's address when set
    std::string dataDir;           ///< the player's data folder (thumbnail cache); empty in tests
    double adsFill = -1;           ///< simulated ad network fill rate 0..1; < 0 = game.json's value
    bool adsOffline = false;       ///< simulated ad network always fails to load
    std::string consent;           ///< simulated consent status to report; empty = game.json's / stored
};

class Game {
public:
    /// Loads the catalogue and builds the whole scene. The controllers' start
    /// steps run in the engine's first frame (scene start).
    Game(eng::Engine& engine, GameOptions options);
    ~Game();
    /// The catalogue records (in record order) the scene was built with.
    const std::vector<struct LevelData>& levels() const;
    eng::Engine& engine() { return engine_; }
    const GameOptions& options() const { return options_; }

private:
    eng::Engine& engine_;
    GameOptions options_;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace j36

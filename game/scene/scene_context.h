#pragma once
// What the scene builders share while the scene is put together. The game
// builds the scene in a fixed order (see game.cpp): canvases, audio, board,
// menus and pop-ups, ads; each builder fills in the references the later ones
// and the controllers need. After building, the controllers hold their own
// references and this struct is not used again.
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "game/core/draw_order.h"
#include "game/data/level_data.h"
#include "game/game.h"

namespace eng {
class Engine;
class Node;
class Button;
class Image;
}  // namespace eng

namespace j36 {

/// The strip kept free at the bottom for the 320 x 50 banner (canvas units).
inline constexpr float kBannerStripHeight = 150.f;

struct SceneContext {
    eng::Engine* engine = nullptr;
    GameOptions options;
    std::vector<LevelData>* levels = nullptr;  ///< catalogue records, in record order

    // Root canvases, bottom to top.
    eng::Node* backgroundCanvas = nullptr;
    eng::Node* boardCanvas = nullptr;
    eng::Node* gameUiCanvas = nullptr;
    eng::Node* menuCanvas = nullptr;
    eng::Node* popupCanvas = nullptr;
    eng::Node* blockerCanvas = nullptr;
    eng::Node* adsCanvas = nullptr;

    // Filled by the board builder.
    eng::Node* gamePlayPanel = nullptr;  ///< board + tray + tool buttons (hidden while in menus)
    eng::Node* topBar2 = nullptr;        ///< title + back button during play / on a category page

    // Filled by the menu builder (the settings panel's three switches).
    eng::Button* soundButton = nullptr;
    eng::Button* musicButton = nullptr;
    eng::Button* hapticButton = nullptr;
    eng::Image* soundIcon = nullptr;
    eng::Image* musicIcon = nullptr;
    eng::Image* hapticIcon = nullptr;
};

}  // namespace j36

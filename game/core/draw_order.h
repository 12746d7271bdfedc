#pragma once
// The sorting orders of the game's root canvases, bottom to top. The board's
// pointer dispatch, the scene builders and the screens all go by them.

namespace j36 {

/// Canvas sorting orders. Pieces use their own canvases with orders 1..99
/// (tray pieces 1, board pieces 1 + child index). Anything at or above
/// kOverlayOrder lies above the board: a press on it never reaches a piece.
namespace order {
inline constexpr int kBackground = -10;
inline constexpr int kBoard = 0;
inline constexpr int kGameUi = 50;        ///< top bar, tool buttons
inline constexpr int kOverlayOrder = 100; ///< first order "above the board"
inline constexpr int kMenus = 110;        ///< menu screens (cover the board when shown)
inline constexpr int kPopups = 150;       ///< dimming layer and pop-up panels
inline constexpr int kBlocker = 200;      ///< input blocker, level cover
inline constexpr int kAds = 300;          ///< full-screen advertisements, banner, consent
}  // namespace order

}  // namespace j36

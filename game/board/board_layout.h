#pragma once
// Where the play screen's parts sit, in canvas units (the 1080 x 1920
// portrait canvas, measured from its top-left corner, y down). The board is
// kBoardPixels square (see cutter.h), so a piece's picture is drawn 1:1.
#include "engine/core/math.h"

namespace j36::board {

inline constexpr float kBoardLeft = 60;      ///< left edge of the 960 x 960 picture area
inline constexpr float kBoardTop = 350;      ///< top edge of the picture area
inline constexpr float kBoardFrame = 20;     ///< white frame around it
inline constexpr float kTargetSide = 120;    ///< a target: the snap tolerance, centred on its cell
inline constexpr float kTrayTop = 1460;      ///< top edge of the tray
inline constexpr float kTrayHeight = 300;    ///< ends 10 above the banner strip
inline constexpr float kTraySpacing = 24;    ///< between tray pieces (after scaling)
inline constexpr float kTrayPadding = 36;    ///< before the first and after the last tray piece
inline constexpr float kToolRowCentre = 274; ///< centre line of the tool buttons
inline constexpr float kToolButtonSide = 112;
inline constexpr float kToolButtonGap = 170; ///< centre to centre
inline constexpr float kPieceShadowBlur = 14;
inline constexpr eng::Vec2 kPieceShadowOffset{6, -10};

}  // namespace j36::board

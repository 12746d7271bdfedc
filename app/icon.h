#pragma once
// The program's icon, drawn from a few shapes so every size comes out sharp:
// a white puzzle piece on the game's violet. packaging/jigsaw36.svg is the
// same drawing as a vector file.
#include <memory>

#include "engine/render/picture.h"

namespace j36app {

/// The icon at side x side pixels (straight alpha, transparent corners).
std::shared_ptr<eng::Picture> drawAppIcon(int side);

}  // namespace j36app

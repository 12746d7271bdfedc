#pragma once
// Layout and picture helpers every widget builder uses (the game's screens and
// the engine's own simulated ad and consent forms): place a node in one call,
// white shapes that are tinted and nine-sliced, a rounded square picture.
// Sizes are canvas units. Pictures made here are cached by their parameters
// and shared (CPU pictures; every renderer uploads its own textures). Main
// thread only.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/render/picture.h"

namespace eng {
class Node;
}  // namespace eng

namespace eng::widgets {

/// Anchors, pivot, position and size in one call (anchor == pivot unless given).
Node& place(Node& n, Vec2 anchor, Vec2 pos, Vec2 size);
Node& place(Node& n, Vec2 anchor, Vec2 pivot, Vec2 pos, Vec2 size);

/// A white rounded rectangle that nine-slices to any size (tint it).
Sprite roundedSprite(float radius);
/// A white disc of diameter d (tint it).
Sprite discSprite(int diameter);

/// A square copy of `src` (centre crop, so a wide picture is not squeezed) of
/// side `side` with rounded corners; null when src cannot be scaled.
std::shared_ptr<Picture> roundedSquare(const Picture& src, int side, float radius);

/// The sprite cached under `key`, made by `make` the first time it is asked for.
/// Keys are shared by every caller: prefix them with what they draw.
Sprite cachedSprite(const std::string& key, const std::function<std::shared_ptr<Picture>()>& make);

}  // namespace eng::widgets

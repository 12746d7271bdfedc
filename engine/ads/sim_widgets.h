#pragma once
// Small drawing helpers shared by the simulated ad network and the simulated
// consent form: rounded panels, labels, pill buttons, a cross, a rounded
// picture. Sizes are canvas units; pictures are made once and cached.
// Internal to engine/ads. Main thread only.
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/render/picture.h"
#include "engine/ui/text.h"

namespace eng {
class Node;
class Image;
class Button;
}  // namespace eng

namespace eng::ads::widgets {

/// Anchor (= pivot), position and size in one call.
Node& place(Node& n, Vec2 anchor, Vec2 pos, Vec2 size);
Node& place(Node& n, Vec2 anchor, Vec2 pivot, Vec2 pos, Vec2 size);

/// A white rounded rectangle that nine-slices to any size (tint it).
Sprite roundedSprite(float radius);
Sprite discSprite(int diameter);
/// A white "x" of two strokes in a d x d picture.
Sprite crossSprite(int d, float stroke);

/// Adds a sliced rounded image of colour c to n (radius 0: a plain rectangle).
Image& fill(Node& n, Color c, float radius);
Text& label(Node& parent, std::string name, std::string text, const std::string& font, int size, Color c,
            HAlign h = HAlign::Center);

struct Pill {
    Node* node = nullptr;
    Button* button = nullptr;
    Image* face = nullptr;
    Text* text = nullptr;
};
/// A pill button with a darker lip under its face.
Pill pill(Node& parent, std::string name, Vec2 size, std::string text, const std::string& font, int textSize,
          Color fillColor, Color ink);

/// A centre-cropped square copy of src, `side` pixels, with rounded corners.
std::shared_ptr<Picture> roundedSquare(const Picture& src, int side, float radius);

Color darker(Color c, float f);
Color mix(Color a, Color b, float t);

}  // namespace eng::ads::widgets

#pragma once
// Small drawing helpers shared by the simulated ad network and the simulated
// consent form: rounded panels, labels, pill buttons, a cross (with the
// shared ones of engine/ui/widgets.h). Sizes are canvas units; pictures are made once and cached.
// Internal to engine/ads. Main thread only.
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/render/picture.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace eng {
class Node;
class Image;
class Button;
}  // namespace eng

namespace eng::ads::widgets {

using eng::widgets::discSprite;
using eng::widgets::place;
using eng::widgets::roundedSprite;
using eng::widgets::roundedSquare;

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

Color darker(Color c, float f);
Color mix(Color a, Color b, float t);

}  // namespace eng::ads::widgets

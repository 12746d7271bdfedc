#pragma once
// The game's look: one palette, two type faces, the icon font's glyphs and
// the handful of widget builders every screen is made of (rounded panels and
// buttons, labels, icon buttons, shadows). Screens built from these match each
// other; the board's tool buttons and top bar should use the same colours.
//
// Sizes are canvas units (the 1080 x 1920 portrait canvas); text sizes are
// point sizes drawn 1:1 on the canvas. Pictures made here are cached and
// shared (they are CPU pictures; every renderer uploads its own textures).
// Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/render/picture.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace eng {
class Node;
class Image;
class Button;
}  // namespace eng

namespace j36::theme {

// --- palette ---------------------------------------------------------------------
namespace color {
inline constexpr eng::Color kBackground = eng::Color::rgb8(246, 241, 235);     ///< warm paper behind every screen
inline constexpr eng::Color kBackgroundDeep = eng::Color::rgb8(236, 228, 219); ///< a shade for bands and headers
inline constexpr eng::Color kSurface = eng::Color::rgb8(255, 255, 255);        ///< cards, panels, bars
inline constexpr eng::Color kPrimary = eng::Color::rgb8(108, 92, 231);         ///< violet: selection, main actions
inline constexpr eng::Color kPrimaryDark = eng::Color::rgb8(84, 70, 196);
inline constexpr eng::Color kPrimarySoft = eng::Color::rgb8(234, 230, 253);    ///< tinted backgrounds
inline constexpr eng::Color kAccent = eng::Color::rgb8(255, 122, 89);          ///< coral: rewards, video offers
inline constexpr eng::Color kAccentDark = eng::Color::rgb8(232, 94, 62);
inline constexpr eng::Color kGold = eng::Color::rgb8(255, 196, 61);            ///< coins
inline constexpr eng::Color kGoldDark = eng::Color::rgb8(214, 146, 20);
inline constexpr eng::Color kSuccess = eng::Color::rgb8(38, 190, 120);         ///< completed
inline constexpr eng::Color kInk = eng::Color::rgb8(45, 42, 62);               ///< main text
inline constexpr eng::Color kInkMuted = eng::Color::rgb8(132, 128, 154);       ///< secondary text, idle icons
inline constexpr eng::Color kTrack = eng::Color::rgb8(232, 229, 240);          ///< empty progress, idle switches
inline constexpr eng::Color kScrim = eng::Color::rgb8(22, 18, 40, 170);        ///< the dimming layer
inline constexpr eng::Color kLockVeil = eng::Color::rgb8(30, 26, 52, 140);     ///< over a locked picture
inline constexpr eng::Color kDanger = eng::Color::rgb8(232, 84, 84);
/// Tints of the toggling buttons: a white button image shows as itself when
/// off and turns violet when on (navigation tabs, picture view, border view).
inline constexpr eng::Color kButtonNormal = kSurface;
inline constexpr eng::Color kButtonPressed = kPrimary;
}  // namespace color

// --- type -----------------------------------------------------------------------------
inline constexpr int kTitleSize = 66;    ///< screen titles
inline constexpr int kHeadingSize = 54;  ///< panel titles, row headings
inline constexpr int kBodySize = 44;     ///< buttons, card names
inline constexpr int kSmallSize = 36;    ///< secondary lines
inline constexpr int kTinySize = 30;     ///< badges

// --- layout (canvas units) ------------------------------------------------------------
inline constexpr float kTopBarHeight = 200;  ///< both top bars
inline constexpr float kNavBarHeight = 176;  ///< the tab bar above the banner strip
inline constexpr float kCardWidth = 480;
inline constexpr float kCardHeight = 560;
inline constexpr float kGap = 40;            ///< between cards and at the screen edges
inline constexpr float kCardRadius = 36;
inline constexpr float kPanelRadius = 56;
/// Where the coin icon sits in each top bar (anchored to the bar's top-right corner).
inline constexpr eng::Vec2 kCoinPillPos{-40, -100};
inline constexpr eng::Vec2 kCoinPillSize{300, 100};

/// Sets the asset folder (fonts and the icon font's codepoints). Call once
/// before building screens; a missing codepoints file logs one error line and
/// every glyph is then empty.
void init(const std::string& assetDir);
const std::string& regularFont();
const std::string& boldFont();
const std::string& iconFont();
/// The icon font's glyph for an icon name ("home", "lock") as UTF-8; empty
/// (and one error line per name) when the font has no such icon.
std::string glyph(std::string_view iconName);

// --- shared pictures ----------------------------------------------------------------------
// A white rounded rectangle that nine-slices to any size, a white disc (tint
// them) and a rounded square copy of a picture: the engine's (engine/ui/widgets.h).
using eng::widgets::discSprite;
using eng::widgets::roundedSprite;
using eng::widgets::roundedSquare;
/// A gold coin of diameter d.
eng::Sprite coinSprite(int d);
/// A soft shadow for a rounded shape of the given corner radius and blur, sliceable.
eng::Sprite shadowSprite(float radius, float blur);
/// Confetti and sparkle pictures for particle effects.
std::shared_ptr<eng::Picture> confettiPicture(int shape);
std::shared_ptr<eng::Picture> starPicture();

// --- widgets ------------------------------------------------------------------------------
/// Anchors, pivot, position and size in one call (anchor == pivot unless given).
using eng::widgets::place;

/// A child stretched over its parent, drawing nothing.
eng::Node& group(eng::Node& parent, std::string name);
/// A rounded panel (sliced) of `fill`; radius 0 = a plain rectangle.
eng::Image& panel(eng::Node& parent, std::string name, eng::Vec2 size, eng::Color fill, float radius);
/// A soft shadow sized for a shape of `size` (place it like that shape, one child earlier).
eng::Image& shadow(eng::Node& parent, std::string name, eng::Vec2 size, float radius, float blur = 24);
eng::Text& label(eng::Node& parent, std::string name, std::string text, int size, eng::Color color, bool bold = false,
                 eng::HAlign h = eng::HAlign::Center);
eng::Text& icon(eng::Node& parent, std::string name, std::string_view iconName, int size, eng::Color color);

struct ButtonParts {
    eng::Node* node = nullptr;
    eng::Button* button = nullptr;
    eng::Image* image = nullptr;  ///< the button's own image (its tint is the button's colour)
    eng::Text* text = nullptr;    ///< may be null
    eng::Text* glyph = nullptr;   ///< may be null
};
/// A rounded (pill) button with an optional icon before its label.
ButtonParts pillButton(eng::Node& parent, std::string name, eng::Vec2 size, std::string text, eng::Color fill,
                       eng::Color ink, std::string_view iconName = {}, int textSize = kBodySize);
/// A round button holding one icon.
ButtonParts iconButton(eng::Node& parent, std::string name, float diameter, std::string_view iconName,
                       eng::Color fill, eng::Color ink);
/// Replaces every click action of b with fn.
void onClick(eng::Button& b, std::function<void()> fn);

// --- names on screen ---------------------------------------------------------------------
/// A name (a level's, from a catalogue anyone can edit) as the game's text
/// faces can draw it: emoji and the marks that build them (joiners, variation
/// selectors, skin tones, keycaps, flags) are left out, since those faces have
/// no glyphs for them and would draw empty boxes; runs of spaces become one and
/// the ends are trimmed. Bytes that are not UTF-8 are left out too.
std::string drawableText(std::string_view s);
/// Sets t to the drawable form of s, cut after a whole character and ended
/// with an ellipsis ("\u2026") when it is wider than maxWidth on one line.
/// Returns whether it was cut. Measures with the label's own face and size.
bool setFittingText(eng::Text& t, std::string_view s, float maxWidth);

}  // namespace j36::theme

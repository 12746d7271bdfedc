#pragma once
// The font rasteriser behind Text: one face per (font file, point size),
// opened once and shared by every label. The desktop build rasterises with
// SDL_ttf, the web build with stb_truetype (engine/platform/*/..._fonts.cpp);
// line layout, wrapping and compositing stay in Text, the same everywhere.
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

class FontFace {
public:
    virtual ~FontFace() = default;
    /// Advance width of one line of UTF-8 text, in pixels.
    virtual int lineWidth(const std::string& utf8) = 0;
    /// Distance from one line's top to the next.
    virtual int lineSkip() const = 0;
    /// Height of one line (ascent + descent).
    virtual int height() const = 0;
    /// Rasterises one line: w x h coverage values (0..255), rows top to
    /// bottom. False when nothing could be drawn.
    virtual bool renderLine(const std::string& utf8, std::vector<std::uint8_t>& alpha, int& w, int& h) = 0;
};

/// The shared face of a font file at a point size; nullptr (and one error
/// line per font file) when it cannot be opened. A face that failed is not
/// remembered, so a font that appears later still opens. Main thread only.
FontFace* fontFace(const std::string& path, int pointSize);

}  // namespace eng

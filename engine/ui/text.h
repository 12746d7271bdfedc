#pragma once
// Text label, rasterised through FontFace (font_face.h). The rendered line(s) are cached in a
// picture and re-rendered only when text, font, size, wrap width or
// horizontal alignment change; never every frame. Colour and alpha are a tint
// applied by the renderer, so fades and colour changes cost no rasterising.
//
// Size: one pixel of the rendered picture is one local unit of the node (so
// at a point size of 48 a line is about 48 canvas units tall under a root
// canvas). Fonts are opened once per (path, point size) and shared by every
// label. Main thread only.
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/render/picture.h"
#include "engine/scene/component.h"

namespace eng {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

class Text : public Component {
public:
    static constexpr unsigned kKind = kind::kText;
    Text() : Component(kKind) {}
    Text(std::string text, std::string fontPath, int pointSize)
        : Component(kKind), text_(std::move(text)), font_(std::move(fontPath)), size_(pointSize) {}

    const std::string& text() const { return text_; }
    void setText(std::string t);
    const std::string& font() const { return font_; }
    void setFont(std::string fontPath, int pointSize);
    int pointSize() const { return size_; }
    Color color() const { return color_; }
    void setColor(Color c);
    float alpha() const { return color_.a; }
    void setAlpha(float a);
    void setAlign(HAlign h, VAlign v);
    HAlign hAlign() const { return h_; }
    VAlign vAlign() const { return v_; }
    /// Wrap lines at the node's width.
    bool wrap = false;
    bool raycastTarget = false;

    /// The cached rendering (white glyphs with alpha; the renderer tints it).
    /// Renders on first use after a change. nullptr for empty text or a font
    /// that cannot be opened (one error line per font).
    std::shared_ptr<Picture> rendered();
    /// Frees the cached rendering; the next use renders again. For labels that
    /// spend long out of sight (thousands of level cards), so their pixels
    /// are not kept for nothing. Nothing visible changes.
    void releaseRendering() {
        cache_.reset();
        dirty_ = true;
    }
    /// Whether a rendering is kept now.
    bool holdsRendering() const { return cache_ != nullptr; }
    /// Number of times the text was rasterised (tests check caching).
    int renderCount() const { return renders_; }
    /// Size of the rendered text in the node's local units (0 x 0 when there
    /// is nothing to draw). With wrap on, the width is at most the node's width.
    Vec2 preferredSize();

private:
    std::string text_, font_;
    int size_ = 32;
    Color color_ = Color::black();
    HAlign h_ = HAlign::Center;
    VAlign v_ = VAlign::Middle;
    std::shared_ptr<Picture> cache_;
    bool dirty_ = true;
    float cachedWrap_ = -1;  ///< wrap width of the cache; -1 = not wrapped
    int renders_ = 0;
};

}  // namespace eng

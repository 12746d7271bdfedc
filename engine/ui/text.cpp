#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "engine/ui/font_face.h"

namespace eng {

namespace {

int lineWidth(FontFace* f, const std::string& s) { return s.empty() ? 0 : f->lineWidth(s); }

std::size_t nextChar(const std::string& s, std::size_t i) {
    ++i;
    while (i < s.size() && (std::uint8_t(s[i]) & 0xC0) == 0x80) ++i;
    return i;
}

/// Splits text at '\n' and, when maxWidth > 0, wraps each paragraph at
/// spaces so no line is wider than maxWidth (a single word wider than that
/// is broken between characters).
std::vector<std::string> layoutLines(FontFace* f, const std::string& text, int maxWidth) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        std::size_t nl = text.find('\n', start);
        std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!para.empty() && para.back() == '\r') para.pop_back();
        if (maxWidth <= 0 || lineWidth(f, para) <= maxWidth) {
            out.push_back(para);
        } else {
            std::string line;
            std::size_t i = 0;
            while (i < para.size()) {
                std::size_t sp = para.find(' ', i);
                std::string word = para.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
                i = sp == std::string::npos ? para.size() : sp + 1;
                std::string candidate = line.empty() ? word : line + " " + word;
                if (lineWidth(f, candidate) <= maxWidth) {
                    line = std::move(candidate);
                    continue;
                }
                if (!line.empty()) out.push_back(line);
                line.clear();
                // A word that does not fit on a line of its own: cut it at UTF-8 character starts.
                while (word.size() > 1 && lineWidth(f, word) > maxWidth) {
                    std::size_t cut = 0;
                    for (std::size_t n = nextChar(word, 0); n < word.size(); n = nextChar(word, n)) {
                        if (lineWidth(f, word.substr(0, n)) > maxWidth) break;
                        cut = n;
                    }
                    if (cut == 0) cut = nextChar(word, 0);  // at least one character a line
                    if (cut >= word.size()) break;
                    out.push_back(word.substr(0, cut));
                    word.erase(0, cut);
                }
                line = word;
            }
            out.push_back(line);
        }
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return out;
}

}  // namespace

void Text::setText(std::string t) {
    if (t == text_) return;
    text_ = std::move(t);
    dirty_ = true;
    node().touch();
}

void Text::setFont(std::string fontPath, int pointSize) {
    if (fontPath == font_ && pointSize == size_) return;
    font_ = std::move(fontPath);
    size_ = pointSize;
    dirty_ = true;
    node().touch();
}

void Text::setColor(Color c) {
    if (c == color_) return;
    color_ = c;  // glyphs are white; the renderer tints them, so no new rasterisation
    node().touch();
}

void Text::setAlpha(float a) { setColor(color_.withAlpha(std::clamp(a, 0.f, 1.f))); }

void Text::setAlign(HAlign h, VAlign v) {
    if (h == h_ && v == v_) return;
    // Vertical alignment only moves the picture inside the rectangle; the
    // horizontal one also lines up the lines of a multi-line text.
    if (h != h_) dirty_ = true;
    h_ = h;
    v_ = v;
    node().touch();
}

std::shared_ptr<Picture> Text::rendered() {
    // Wrapping follows the node's width, which layouts and tweens may change
    // without telling the label; compare it at every use.
    const float wrapWidth = wrap ? std::max(1.f, std::floor(node().size().x)) : -1.f;
    if (!dirty_ && wrapWidth == cachedWrap_) return cache_;
    dirty_ = false;
    cachedWrap_ = wrapWidth;
    cache_.reset();
    if (text_.empty()) return nullptr;
    FontFace* f = fontFace(font_, size_);
    if (!f) return nullptr;

    std::vector<std::string> lines = layoutLines(f, text_, wrap ? int(wrapWidth) : 0);
    const int skip = std::max(1, f->lineSkip());
    const int height = std::max(f->height(), 1);
    struct Line {
        std::vector<std::uint8_t> alpha;
        int w = 0, h = 0;
    };
    std::vector<Line> rendered(lines.size());
    int w = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Line& l = rendered[i];
        if (lines[i].empty() || !f->renderLine(lines[i], l.alpha, l.w, l.h)) l.w = l.h = 0;
        w = std::max(w, l.w);
    }
    const int h = skip * int(lines.size() - 1) + height;
    ++renders_;
    if (w <= 0) return nullptr;  // only blank lines
    auto pic = std::make_shared<Picture>(w, h);
    // Transparent pixels are white too, so filtered scaling keeps glyph edges clean.
    std::fill(pic->pixels(), pic->pixels() + std::size_t(w) * std::size_t(h), Picture::pack(255, 255, 255, 0));
    for (std::size_t i = 0; i < rendered.size(); ++i) {
        const Line& l = rendered[i];
        if (l.w <= 0) continue;
        const int x0 = h_ == HAlign::Left ? 0 : h_ == HAlign::Right ? w - l.w : (w - l.w) / 2;
        const int y0 = int(i) * skip;
        for (int y = 0; y < l.h && y0 + y < h; ++y)
            for (int x = 0; x < l.w; ++x) {
                const int a = l.alpha[std::size_t(y) * std::size_t(l.w) + std::size_t(x)];
                if (a) pic->set(x0 + x, y0 + y, Picture::pack(255, 255, 255, a));
            }
    }
    cache_ = std::move(pic);
    return cache_;
}

Vec2 Text::preferredSize() {
    auto p = rendered();
    return p ? Vec2{float(p->width()), float(p->height())} : Vec2{0, 0};
}

}  // namespace eng

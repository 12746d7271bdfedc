// FontFace on stb_truetype, for the web build. Sizes follow the desktop's
// rasteriser: a point size is the em size in pixels, a line is ascent plus
// descent, and the line skip adds the font's line gap, so labels come out the
// same size in the browser as in a desktop window.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "engine/core/log.h"
#include "engine/ui/font_face.h"

namespace eng {

namespace {

/// Next code point of UTF-8 text at i (advancing i); U+FFFD for a broken sequence.
std::uint32_t nextCodepoint(const std::string& s, std::size_t& i) {
    const auto b0 = std::uint8_t(s[i++]);
    if (b0 < 0x80) return b0;
    // The lead byte tells how many continuation bytes follow; 0x80 to 0xBF is a continuation byte
    // with no lead, hence -1.
    int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 extra bytes. For C3 A9,
    // 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 gives 0xE9.
    std::uint32_t cp = b0 & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so decoding resumes with it; the lead byte was, so
        // callers' loops still move forward.
        if (i >= s.size() || (std::uint8_t(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (std::uint8_t(s[i++]) & 0x3F);
    }
    return cp;
}

/// One font file, parsed once and shared by its sizes.
struct FontFile {
    // stb_truetype does not copy the font: info points into these bytes, so they must stay
    // unchanged and alive as long as info is used.
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info{};
};

// One font at one size. It shares ownership of the parsed file, and its metrics are worked out
// once in the constructor.
class StbFace final : public FontFace {
public:
    StbFace(std::shared_ptr<FontFile> file, int size) : file_(std::move(file)) {
        const stbtt_fontinfo* f = &file_->info;
        scale_ = stbtt_ScaleForMappingEmToPixels(f, float(size));
        int asc = 0, desc = 0, gap = 0;
        stbtt_GetFontVMetrics(f, &asc, &desc, &gap);
        ascent_ = int(std::ceil(float(asc) * scale_));
        // desc is negative below the baseline, hence the sign change. Ascent and descent are
        // rounded up separately but the skip just once, so they can differ: 15.5 and 4.5 pixels
        // with no gap give height 21 and skip 20.
        const int descent = int(std::ceil(float(-desc) * scale_));
        height_ = ascent_ + descent;
        skip_ = int(std::ceil(float(asc - desc + gap) * scale_));
    }

    int lineWidth(const std::string& s) override { return int(std::ceil(advance(s, nullptr))); }
    int lineSkip() const override { return skip_; }
    int height() const override { return height_; }

    bool renderLine(const std::string& s, std::vector<std::uint8_t>& alpha, int& w, int& h) override {
        std::vector<float> pens;
        const float total = advance(s, &pens);
        // Even empty text yields a 1-pixel-wide buffer; the result is then false, as it is for a
        // line of spaces, because no pixel was set.
        w = std::max(1, int(std::ceil(total)));
        h = std::max(1, height_);
        alpha.assign(std::size_t(w) * std::size_t(h), 0);
        const stbtt_fontinfo* f = &file_->info;
        std::size_t i = 0, k = 0;
        std::vector<unsigned char> glyph;
        bool any = false;
        while (i < s.size()) {
            const std::uint32_t cp = nextCodepoint(s, i);
            // advance() decoded the same text with the same function, so pens has one entry per
            // code point. Taking it before the skip for blank glyphs keeps later characters in
            // step.
            const float pen = pens[k++];
            const int g = stbtt_FindGlyphIndex(f, int(cp));
            // The fraction of the pen position is rendered into the glyph and the whole part
            // places the bitmap: pen 12.25 draws with shift 0.25 from column 12 + x0.
            const float shift = pen - std::floor(pen);
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            stbtt_GetGlyphBitmapBoxSubpixel(f, g, scale_, scale_, shift, 0, &x0, &y0, &x1, &y1);
            const int gw = x1 - x0, gh = y1 - y0;
            if (gw <= 0 || gh <= 0) continue;
            glyph.assign(std::size_t(gw) * std::size_t(gh), 0);
            stbtt_MakeGlyphBitmapSubpixel(f, glyph.data(), gw, gh, gw, scale_, scale_, shift, 0, g);
            // y0 is measured from the baseline and is negative above it, so adding the ascent
            // gives a row: ascent 16 and y0 -12 start at row 4.
            const int ox = int(std::floor(pen)) + x0, oy = ascent_ + y0;
            for (int y = 0; y < gh; ++y) {
                const int ty = oy + y;
                if (ty < 0 || ty >= h) continue;
                for (int x = 0; x < gw; ++x) {
                    const int tx = ox + x;
                    // A glyph may reach left of its pen or past its advance; what falls outside
                    // the buffer is cut off.
                    if (tx < 0 || tx >= w) continue;
                    const int v = glyph[std::size_t(y) * std::size_t(gw) + std::size_t(x)];
                    if (!v) continue;
                    std::uint8_t& d = alpha[std::size_t(ty) * std::size_t(w) + std::size_t(tx)];
                    d = std::uint8_t(std::min(255, int(d) + v));  // touching glyphs add up
                    any = true;
                }
            }
        }
        return any;
    }

private:
    /// Width of the line, with kerning; pens gets each character's start.
    float advance(const std::string& s, std::vector<float>* pens) const {
        const stbtt_fontinfo* f = &file_->info;
        float x = 0;
        int prev = 0;
        std::size_t i = 0;
        while (i < s.size()) {
            const int g = stbtt_FindGlyphIndex(f, int(nextCodepoint(s, i)));
            // Kerning moves the pen before it is recorded, so the stored start includes it. A prev
            // of 0 means the line's start or a glyph the font lacks, and no kerning is applied.
            if (prev) x += float(stbtt_GetGlyphKernAdvance(f, prev, g)) * scale_;
            if (pens) pens->push_back(x);
            int adv = 0, lsb = 0;
            stbtt_GetGlyphHMetrics(f, g, &adv, &lsb);
            x += float(adv) * scale_;
            prev = g;
        }
        return x;
    }

    std::shared_ptr<FontFile> file_;
    float scale_ = 1;
    int ascent_ = 0, height_ = 0, skip_ = 0;
};

struct FontCache {
    // Kept apart from the faces so that a second size of a font reuses its parsed file.
    std::map<std::string, std::shared_ptr<FontFile>> files;
    std::map<std::pair<std::string, int>, std::unique_ptr<StbFace>> open;
    std::set<std::string> reported;  // font paths whose failure was logged already
};

FontCache& fonts() {
    static FontCache c;
    return c;
}

std::shared_ptr<FontFile> readFont(const std::string& path, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "cannot read the file";
        return nullptr;
    }
    auto file = std::make_shared<FontFile>();
    file->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const int offset = stbtt_GetFontOffsetForIndex(file->bytes.data(), 0);
    if (file->bytes.empty() || offset < 0 || !stbtt_InitFont(&file->info, file->bytes.data(), offset)) {
        why = "not a TrueType font";
        return nullptr;
    }
    return file;
}

}  // namespace

FontFace* fontFace(const std::string& path, int size) {
    FontCache& fc = fonts();
    auto key = std::make_pair(path, size);
    if (auto it = fc.open.find(key); it != fc.open.end()) return it->second.get();
    std::string why = "bad point size";
    std::shared_ptr<FontFile> file;
    // A size of 0 or less skips the file altogether and leaves the preset reason for the log. A
    // file that fails to load is not cached, so a later call reads it again.
    if (size > 0) {
        if (auto it = fc.files.find(path); it != fc.files.end()) file = it->second;
        else if ((file = readFont(path, why))) fc.files.emplace(path, file);
    }
    if (!file) {
        if (fc.reported.insert(path).second) log::error("Cannot open font " + path + ": " + why);
        return nullptr;
    }
    auto face = std::make_unique<StbFace>(file, size);
    // The cache keeps ownership and does not drop entries, so callers may hold this pointer for as
    // long as the cache lives, but must not delete it.
    FontFace* out = face.get();
    fc.open.emplace(std::move(key), std::move(face));
    return out;
}

}  // namespace eng

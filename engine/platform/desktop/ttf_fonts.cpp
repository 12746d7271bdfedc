// FontFace on SDL_ttf.
#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <memory>
#include <set>
#include <utility>

#include "engine/core/log.h"
#include "engine/ui/font_face.h"

namespace eng {

namespace {

// Owns the TTF_Font handed to it and closes it on destruction; copying is deleted because two
// owners would close the same font twice.
class TtfFace final : public FontFace {
public:
    explicit TtfFace(TTF_Font* f) : f_(f) {}
    ~TtfFace() override { TTF_CloseFont(f_); }
    TtfFace(const TtfFace&) = delete;
    TtfFace& operator=(const TtfFace&) = delete;

    int lineWidth(const std::string& s) override {
        int w = 0, h = 0;
        // Empty text and a failed measurement both count as width 0; SDL_ttf reports failure with
        // a nonzero result.
        if (s.empty() || TTF_SizeUTF8(f_, s.c_str(), &w, &h) != 0) return 0;
        return w;
    }
    int lineSkip() const override { return TTF_FontLineSkip(f_); }
    int height() const override { return TTF_FontHeight(f_); }

    bool renderLine(const std::string& s, std::vector<std::uint8_t>& alpha, int& w, int& h) override {
        // The text is drawn in white because just the coverage in the alpha channel is kept; the
        // caller supplies the colour later.
        SDL_Surface* raw = TTF_RenderUTF8_Blended(f_, s.c_str(), SDL_Color{255, 255, 255, 255});
        if (!raw) return false;
        // RGBA32 means the bytes lie in memory as R, G, B, A on either byte order, which is what
        // makes offset 3 below the alpha.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(raw);
        if (!rgba) return false;
        w = rgba->w;
        h = rgba->h;
        alpha.assign(std::size_t(w) * std::size_t(h), 0);
        SDL_LockSurface(rgba);
        for (int y = 0; y < h; ++y) {
            // Source rows are stepped by pitch, which may include padding, while the output is
            // packed at exactly w bytes a row.
            const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + std::size_t(y) * std::size_t(rgba->pitch);
            for (int x = 0; x < w; ++x) alpha[std::size_t(y) * std::size_t(w) + std::size_t(x)] = row[std::size_t(x) * 4 + 3];
        }
        SDL_UnlockSurface(rgba);
        SDL_FreeSurface(rgba);
        return true;
    }

private:
    TTF_Font* f_;
};

// Fonts are shared by every label: opening a face parses the whole file, and
// a screen has dozens of labels in the same two or three faces.
struct FontCache {
    std::map<std::pair<std::string, int>, std::unique_ptr<TtfFace>> open;
    std::set<std::string> reported;  // font paths whose failure was logged already
    bool ttfReady = false;
    bool ttfFailed = false;
    // Fonts live as long as the program; close them at exit so leak checkers stay quiet.
    ~FontCache() {
        // The faces must close their fonts before TTF_Quit; left to member destruction, they would
        // do so after it.
        open.clear();
        if (ttfReady) TTF_Quit();
    }
};

FontCache& fonts() {
    static FontCache c;
    return c;
}

}  // namespace

FontFace* fontFace(const std::string& path, int size) {
    FontCache& fc = fonts();
    // SDL_ttf gets one start attempt: a failure is remembered, so later calls return null without
    // logging again.
    if (!fc.ttfReady && !fc.ttfFailed) {
        if (TTF_WasInit() || TTF_Init() == 0) {
            fc.ttfReady = true;
        } else {
            fc.ttfFailed = true;
            log::error(std::string("SDL_ttf could not start: ") + TTF_GetError());
        }
    }
    if (!fc.ttfReady) return nullptr;
    auto key = std::make_pair(path, size);
    if (auto it = fc.open.find(key); it != fc.open.end()) return it->second.get();
    TTF_Font* f = size > 0 ? TTF_OpenFont(path.c_str(), size) : nullptr;
    if (!f) {
        // The key is the path alone, so a second bad size of the same font fails silently. The
        // failure itself is not cached: the next call tries to open the font again.
        if (fc.reported.insert(path).second)
            log::error("Cannot open font " + path + ": " + (size > 0 ? TTF_GetError() : "bad point size"));
        return nullptr;
    }
    auto face = std::make_unique<TtfFace>(f);
    FontFace* out = face.get();
    fc.open.emplace(std::move(key), std::move(face));
    return out;
}

}  // namespace eng

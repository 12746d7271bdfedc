// FontFace on SDL_ttf.
#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <memory>
#include <set>
#include <utility>

#include "engine/core/log.h"
#include "engine/platform/desktop/shared_library.h"
#include "engine/ui/font_face.h"

namespace eng {

namespace {

// The functions of SDL2_ttf the fonts use. The library (FreeType, HarfBuzz and
// theirs) is opened by the first font asked for: the first frame draws none.
#define J36_TTF_FUNCTIONS(F) \
    F(CloseFont, TTF_CloseFont) \
    F(FontHeight, TTF_FontHeight) \
    F(FontLineSkip, TTF_FontLineSkip) \
    F(Init, TTF_Init) \
    F(OpenFont, TTF_OpenFont) \
    F(Quit, TTF_Quit) \
    F(RenderUTF8_Blended, TTF_RenderUTF8_Blended) \
    F(SizeUTF8, TTF_SizeUTF8) \
    F(WasInit, TTF_WasInit)

struct TtfApi {
    J36_TTF_FUNCTIONS(J36_LIBRARY_FIELD)
};
#define J36_TTF_SYMBOL(member, symbol) J36_LIBRARY_SYMBOL(TtfApi, member, symbol)

// Set once the library is open (see fontFace); a face or a started cache implies it.
const TtfApi* ttf = nullptr;

/// SDL2_ttf, opened once; nullptr (after one log line) when it is not installed.
const TtfApi* openTtf() {
    return openLibraryOnce<TtfApi>(J36_TTF_SONAME, {J36_TTF_FUNCTIONS(J36_TTF_SYMBOL)}, "Fonts are off, the game shows no text");
}

class TtfFace final : public FontFace {
public:
    explicit TtfFace(TTF_Font* f) : f_(f) {}
    ~TtfFace() override { ttf->CloseFont(f_); }
    TtfFace(const TtfFace&) = delete;
    TtfFace& operator=(const TtfFace&) = delete;

    int lineWidth(const std::string& s) override {
        int w = 0, h = 0;
        if (s.empty() || ttf->SizeUTF8(f_, s.c_str(), &w, &h) != 0) return 0;
        return w;
    }
    int lineSkip() const override { return ttf->FontLineSkip(f_); }
    int height() const override { return ttf->FontHeight(f_); }

    bool renderLine(const std::string& s, std::vector<std::uint8_t>& alpha, int& w, int& h) override {
        SDL_Surface* raw = ttf->RenderUTF8_Blended(f_, s.c_str(), SDL_Color{255, 255, 255, 255});
        if (!raw) return false;
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(raw);
        if (!rgba) return false;
        w = rgba->w;
        h = rgba->h;
        alpha.assign(std::size_t(w) * std::size_t(h), 0);
        SDL_LockSurface(rgba);
        for (int y = 0; y < h; ++y) {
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
        open.clear();
        if (ttfReady) ttf->Quit();
    }
};

FontCache& fonts() {
    static FontCache c;
    return c;
}

}  // namespace

FontFace* fontFace(const std::string& path, int size) {
    FontCache& fc = fonts();
    if (!fc.ttfReady && !fc.ttfFailed) {
        ttf = openTtf();
        if (!ttf) {
            fc.ttfFailed = true;
        } else if (ttf->WasInit() || ttf->Init() == 0) {
            fc.ttfReady = true;
        } else {
            fc.ttfFailed = true;
            log::error(std::string("SDL_ttf could not start: ") + SDL_GetError());
        }
    }
    if (!fc.ttfReady) return nullptr;
    auto key = std::make_pair(path, size);
    if (auto it = fc.open.find(key); it != fc.open.end()) return it->second.get();
    TTF_Font* f = size > 0 ? ttf->OpenFont(path.c_str(), size) : nullptr;
    if (!f) {
        if (fc.reported.insert(path).second)
            log::error("Cannot open font " + path + ": " + (size > 0 ? SDL_GetError() : "bad point size"));
        return nullptr;
    }
    auto face = std::make_unique<TtfFace>(f);
    FontFace* out = face.get();
    fc.open.emplace(std::move(key), std::move(face));
    return out;
}

}  // namespace eng

#include "engine/fx/effects.h"

#include <cstring>

#include "engine/app/engine.h"
#include "engine/scene/node.h"
#include "engine/ui/image.h"

namespace eng {

namespace {

constexpr float kPi = 3.14159265358979f;

/// The sprite's pixel rectangle, clamped to its picture, in whole pixels.
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
};
PixelRect regionOf(const Sprite& s) {
    const int pw = s.picture->width(), ph = s.picture->height();
    int x0 = std::clamp(int(std::lround(s.pixels.x)), 0, pw), y0 = std::clamp(int(std::lround(s.pixels.y)), 0, ph);
    int x1 = std::clamp(int(std::lround(s.pixels.x + s.pixels.w)), x0, pw);
    int y1 = std::clamp(int(std::lround(s.pixels.y + s.pixels.h)), y0, ph);
    return {x0, y0, x1 - x0, y1 - y0};
}

/// A copy of the sprite's rectangle as a picture of its own.
std::shared_ptr<Picture> copyRegion(const Sprite& s) {
    PixelRect r = regionOf(s);
    auto p = std::make_shared<Picture>(r.w, r.h);
    for (int y = 0; y < r.h; ++y)
        std::memcpy(p->pixels() + std::size_t(y) * std::size_t(r.w),
                    s.picture->pixels() + std::size_t(r.y + y) * std::size_t(s.picture->width()) + std::size_t(r.x),
                    std::size_t(r.w) * 4);
    return p;
}

/// Hash-based lattice values for the dissolve's noise: fixed, so every run
/// dissolves the same way.
inline float lattice(int x, int y, unsigned seed) {
    unsigned h = unsigned(x) * 374761393u + unsigned(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return float(h & 0xffffff) / float(0xffffff);
}

inline float smooth01(float t) { return t * t * (3 - 2 * t); }

float valueNoise(float x, float y, unsigned seed) {
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    float fx = smooth01(x - float(ix)), fy = smooth01(y - float(iy));
    float a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
    float c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
    return lerp(lerp(a, b, fx), lerp(c, d, fx), fy);
}

/// Smooth noise over a w x h grid, equalised so its values spread evenly over
/// 0..255: the revealed share of the picture then grows linearly with time.
std::vector<std::uint8_t> dissolveNoise(int w, int h) {
    const std::size_t n = std::size_t(w) * std::size_t(h);
    std::vector<float> v(n);
    // Blobs about a sixth of the picture wide, with two finer octaves for a ragged edge.
    const float base = 6.f / float(std::max(std::max(w, h), 1));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float fx = float(x) * base, fy = float(y) * base;
            float s = 0.6f * valueNoise(fx, fy, 17u) + 0.28f * valueNoise(fx * 2.7f, fy * 2.7f, 29u) +
                      0.12f * valueNoise(fx * 7.3f, fy * 7.3f, 41u);
            v[std::size_t(y) * std::size_t(w) + std::size_t(x)] = s;
        }
    constexpr int kBins = 4096;
    std::vector<std::uint32_t> hist(kBins, 0);
    auto bin = [](float s) { return std::clamp(int(s * kBins), 0, kBins - 1); };
    for (float s : v) ++hist[std::size_t(bin(s))];
    std::vector<std::uint8_t> map(kBins);
    std::uint64_t cum = 0;
    for (int b = 0; b < kBins; ++b) {
        // Mid-rank of the bin, so the values fill 0..255 evenly.
        std::uint64_t mid = cum + hist[std::size_t(b)] / 2;
        map[std::size_t(b)] = std::uint8_t(std::min<std::uint64_t>(255, mid * 256 / std::max<std::size_t>(n, 1)));
        cum += hist[std::size_t(b)];
    }
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = map[std::size_t(bin(v[i]))];
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// ParticleEffect

void ParticleEffect::awake() {
    // FNV-1a of the node's name: distinct effects look different, and each
    // looks the same in every run.
    unsigned h = 2166136261u;
    for (char c : node().name()) h = (h ^ std::uint8_t(c)) * 16777619u;
    seed_ = h ? h : 1u;
}

void ParticleEffect::start() {
    // Shown for the first time: onActiveChanged may have played it already.
    if (settings.playOnEnable && !playing()) play();
}

void ParticleEffect::onActiveChanged(bool active) {
    if (active && settings.playOnEnable) play();
}

float ParticleEffect::random01() {
    // xorshift32: tiny, fast and good enough for looks.
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    return float(seed_ >> 8) / float(1u << 24);
}

void ParticleEffect::play() {
    emitTime_ = 0;
    emitCarry_ = 0;
    emitting_ = settings.rate > 0;
    emit(settings.burst);
    node().touch();
}

void ParticleEffect::stop() { emitting_ = false; }

bool ParticleEffect::playing() const { return emitting_ || !particles_.empty(); }

void ParticleEffect::setWorldPosition(Vec3 p) { node().setWorldPosition(p); }

void ParticleEffect::emit(int n) {
    if (n <= 0) return;
    const Settings& s = settings;
    const Vec2 origin = node().localPosition().xy();
    particles_.reserve(particles_.size() + std::size_t(n));
    for (int i = 0; i < n; ++i) {
        Particle p;
        p.pos = origin + Vec2{(random01() - 0.5f) * s.spawnArea.x, (random01() - 0.5f) * s.spawnArea.y};
        float a = randomRange(s.angleMin, s.angleMax) * kPi / 180.f;
        float v = randomRange(s.speedMin, s.speedMax);
        p.vel = {std::cos(a) * v, std::sin(a) * v};
        p.age = 0;
        p.life = std::max(0.05f, s.lifetime * (1 + s.lifetimeJitter * (random01() * 2 - 1)));
        p.size = randomRange(s.sizeMin, s.sizeMax);
        if (s.colors.empty()) {
            p.color = Color::white();
        } else {
            std::size_t k = std::min(s.colors.size() - 1, std::size_t(random01() * float(s.colors.size())));
            p.color = s.colors[k];
        }
        particles_.push_back(p);
    }
}

void ParticleEffect::update() {
    const float dt = engine().clock().dt();
    if (emitting_) {
        emitTime_ += dt;
        bool ended = !settings.loop && emitTime_ >= settings.duration;
        float span = ended ? std::max(0.f, dt - (emitTime_ - settings.duration)) : dt;
        emitCarry_ += settings.rate * span;
        int n = int(emitCarry_);
        emitCarry_ -= float(n);
        emit(n);
        if (ended) emitting_ = false;
    }
    if (particles_.empty()) return;
    for (Particle& p : particles_) {
        p.vel = p.vel + settings.gravity * dt;
        p.pos = p.pos + p.vel * dt;
        p.age += dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
    // Moving particles need the next frame drawn; the last one dying too.
    node().touch();
}

// ---------------------------------------------------------------------------
// DissolveEffect

void ImageEffect::update() {
    if (!playing_) return;
    if (blind_) {
        t_ = std::min(1.f, t_ + engine().clock().dt() / std::max(seconds(), 1e-3f));
        if (t_ >= 1.f) finish(false);
        return;
    }
    Image* img = node().get<Image>();
    if (!img || img->sprite().picture != work_) {
        finish(false);  // the game replaced the picture: not ours to restore
        return;
    }
    t_ = std::min(1.f, t_ + engine().clock().dt() / std::max(seconds(), 1e-3f));
    if (t_ >= 1.f) {
        finish(true);
        return;
    }
    // Frames nobody looks at (a bot playing headless) skip the pixels; the
    // effect still runs its time and ends as it would.
    if (!engine().watched()) return;
    rebuild();
    node().touch();
}

void ImageEffect::onActiveChanged(bool active) {
    if (!active && playing_) {
        Image* img = node().get<Image>();
        finish(img && img->sprite().picture == work_);
    }
}

bool ImageEffect::captureOriginal() {
    Image* img = node().get<Image>();
    if (!img || !img->sprite().valid()) {
        playing_ = false;
        return false;
    }
    // A replay while running keeps the original; a sprite the game set since
    // (a new finished picture) becomes the new original.
    if (!(playing_ && work_ && img->sprite().picture == work_)) saved_ = img->sprite();
    return true;
}

void ImageEffect::playBlind() {
    work_.reset();
    source_.reset();
    t_ = 0;
    playing_ = true;
    blind_ = true;
}

void ImageEffect::showWork(int w, int h) {
    blind_ = false;
    work_ = std::make_shared<Picture>(w, h);
    t_ = 0;
    playing_ = true;
    rebuild();
    Sprite s;
    s.picture = work_;
    s.pixels = {0, 0, float(w), float(h)};
    s.pivot = saved_.pivot;
    if (Image* img = node().get<Image>()) img->setSprite(s);
    node().touch();
}

void ImageEffect::finish(bool restore) {
    if (!playing_) return;
    playing_ = false;
    if (blind_) restore = false;  // the image never left its sprite
    blind_ = false;
    if (restore)
        if (Image* img = node().get<Image>()) img->setSprite(saved_);
    t_ = 1;
    source_.reset();
    work_.reset();
    saved_ = {};
}

void DissolveEffect::play() {
    if (!captureOriginal()) return;
    if (!engine().watched()) return playBlind();
    source_ = copyRegion(saved_);
    // Large pictures dissolve at a reduced resolution (the reveal is soft anyway).
    while (source_->width() * source_->height() > kMaxWorkPixels && source_->width() > 1 && source_->height() > 1)
        source_ = scaledPicture(*source_, source_->width() / 2, source_->height() / 2);
    const int w = source_->width(), h = source_->height();
    if (w != noiseW_ || h != noiseH_) {
        noise_ = dissolveNoise(w, h);
        noiseW_ = w;
        noiseH_ = h;
    }
    showWork(w, h);
}

void DissolveEffect::rebuild() {
    // Per noise value (0..255): how far the reveal front has passed it. Behind
    // the front the picture shows; in a band of edgeWidth just behind it the
    // colour glows; ahead of it nothing shows. At t = 1 every value is behind.
    const float e = std::clamp(edgeWidth, 1e-3f, 1.f);
    const float front = t_ * (1 + e);
    const float soft = e * 0.25f;  // alpha ramp at the very front
    std::uint16_t alphaK[256], glowK[256];  // 0..256 fixed point
    for (int v = 0; v < 256; ++v) {
        float s = front - (float(v) + 0.5f) / 256.f;
        float a = std::clamp(s / soft, 0.f, 1.f);
        float g = s <= 0 ? 0.f : 1.f - smooth01(std::clamp(s / e, 0.f, 1.f));
        alphaK[v] = std::uint16_t(std::lround(a * 256));
        glowK[v] = std::uint16_t(std::lround(g * std::clamp(color_.a, 0.f, 1.f) * 256));
    }
    const int gr = int(std::lround(std::clamp(color_.r, 0.f, 1.f) * 255));
    const int gg = int(std::lround(std::clamp(color_.g, 0.f, 1.f) * 255));
    const int gb = int(std::lround(std::clamp(color_.b, 0.f, 1.f) * 255));
    const std::size_t n = std::size_t(work_->width()) * std::size_t(work_->height());
    const std::uint32_t* src = source_->pixels();
    std::uint32_t* dst = work_->pixels();
    const std::uint8_t* noise = noise_.data();
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned v = noise[i];
        const unsigned ak = alphaK[v];
        const std::uint32_t p = src[i];
        if (ak == 0) {
            dst[i] = p & 0x00ffffffu;  // hidden; keep the colour for clean filtering
            continue;
        }
        const unsigned gk = glowK[v];
        if (gk == 0 && ak == 256) {
            dst[i] = p;
            continue;
        }
        int r = int(p & 0xff), g = int((p >> 8) & 0xff), b = int((p >> 16) & 0xff);
        const unsigned a = (p >> 24) * ak >> 8;
        r += ((gr - r) * int(gk)) >> 8;
        g += ((gg - g) * int(gk)) >> 8;
        b += ((gb - b) * int(gk)) >> 8;
        dst[i] = std::uint32_t(r) | (std::uint32_t(g) << 8) | (std::uint32_t(b) << 16) | (std::uint32_t(a) << 24);
    }
    work_->changed();
}

// ---------------------------------------------------------------------------
// ShineEffect

void ShineEffect::play() {
    if (!captureOriginal()) return;
    if (!engine().watched()) return playBlind();
    source_ = copyRegion(saved_);
    showWork(source_->width(), source_->height());
}

void ShineEffect::rebuild() {
    const int w = work_->width(), h = work_->height();
    std::memcpy(work_->pixels(), source_->pixels(), std::size_t(w) * std::size_t(h) * 4);
    // The band runs from the top-left corner to the bottom-right one along
    // u = (x + y) / (w + h); it starts and ends fully outside the picture.
    const float bw = std::max(bandWidth, 1e-3f);
    const float centre = -bw / 2 + t_ * (1 + bw);
    const float span = float(w + h);
    const int k0 = int(std::floor((centre - bw / 2) * span)), k1 = int(std::ceil((centre + bw / 2) * span));
    for (int y = 0; y < h; ++y) {
        int x0 = std::max(0, k0 - y), x1 = std::min(w - 1, k1 - y);
        std::uint32_t* row = work_->pixels() + std::size_t(y) * std::size_t(w);
        for (int x = x0; x <= x1; ++x) {
            std::uint32_t p = row[x];
            if ((p >> 24) == 0) continue;
            float d = ((float(x + y) + 1.f) / span - centre) / (bw / 2);  // -1..1 across the band
            if (d <= -1 || d >= 1) continue;
            float c = std::cos(d * kPi / 2);
            int k = int(strength * c * c * 256);
            if (k <= 0) continue;
            int r = int(p & 0xff), g = int((p >> 8) & 0xff), b = int((p >> 16) & 0xff);
            r += ((255 - r) * k) >> 8;
            g += ((255 - g) * k) >> 8;
            b += ((255 - b) * k) >> 8;
            row[x] = std::uint32_t(std::min(r, 255)) | (std::uint32_t(std::min(g, 255)) << 8) |
                     (std::uint32_t(std::min(b, 255)) << 16) | (p & 0xff000000u);
        }
    }
    work_->changed();
}

}  // namespace eng

#pragma once
// Visual effects, all done on the CPU or with SDL blend modes (no GPU assumed).
//
// ParticleEffect: a burst or stream of small sprites from the node's position,
//   drawn on the node's canvas; play() restarts it, stop() ends emission.
//   Particles live in the parent's local units (canvas units under a canvas),
//   so moving the node leaves a trail instead of dragging live particles.
//   Random draws come from the effect's own generator (seeded from the node's
//   name, or setSeed), so a run repeats exactly.
// DissolveEffect: on a node with an Image, reveals the image through a noise
//   threshold over `duration` seconds with a glowing edge of setColor().
// ShineEffect: on a node with an Image, sweeps a soft light band across the
//   image's opaque pixels over `duration` seconds.
// Dissolve and shine draw into a work picture they put on the Image while
// they run, and put the Image's own sprite back exactly when they end (also
// when the node is hidden half-way). If the game gives the Image another
// sprite while an effect runs, the effect stops and leaves that sprite alone.
// All three advance with the engine clock in their update (frame step 3).
// Main thread only.
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/picture.h"
#include "engine/scene/component.h"

namespace eng {

class ParticleEffect : public Component {
public:
    static constexpr unsigned kKind = kind::kParticleEffect;
    ParticleEffect() : Component(kKind) {}
    struct Settings {
        int burst = 30;               ///< particles emitted at play()
        float rate = 0;               ///< extra particles per second while playing
        float duration = 1.0f;        ///< emission time for rate > 0
        float lifetime = 1.0f;        ///< seconds
        float lifetimeJitter = 0.3f;
        float speedMin = 200, speedMax = 600;  ///< canvas units per second
        float angleMin = 0, angleMax = 360;    ///< degrees, 90 = up
        Vec2 gravity{0, -900};                 ///< canvas units per second^2
        float sizeMin = 12, sizeMax = 28;      ///< canvas units
        float spin = 0;                        ///< not drawn rotated; varies flicker only
        std::vector<Color> colors{Color::white()};
        bool fadeOut = true;
        Vec2 spawnArea{0, 0};                  ///< spawn box size around the node position
        bool loop = false;                     ///< rate emission never ends (until stop())
        bool playOnEnable = false;             ///< play() whenever the node becomes shown
    };
    Settings settings;
    std::shared_ptr<Picture> sprite;  ///< nullptr = soft round dot

    void play();
    void stop();
    bool playing() const;
    int aliveCount() const { return int(particles_.size()); }
    void setWorldPosition(Vec3 p);
    void setSeed(unsigned seed) { seed_ = seed ? seed : 1u; }

    struct Particle {
        Vec2 pos, vel;  ///< local units of the node's parent
        float age, life, size;
        Color color;
    };
    const std::vector<Particle>& particles() const { return particles_; }

    bool wantsUpdate() const override { return true; }
    void awake() override;
    void start() override;
    void update() override;
    void onActiveChanged(bool activeInHierarchy) override;

private:
    void emit(int n);
    float random01();
    float randomRange(float lo, float hi) { return lo + (hi - lo) * random01(); }
    std::vector<Particle> particles_;
    float emitTime_ = 0, emitCarry_ = 0;
    bool emitting_ = false;
    unsigned seed_ = 12345;
};

/// Shared by the effects that show a working copy of their node's Image for a
/// while and then give the image back exactly the sprite it had.
class ImageEffect : public Component {
public:
    bool playing() const { return playing_; }
    bool wantsUpdate() const override { return true; }
    void update() override;
    void onActiveChanged(bool activeInHierarchy) override;

protected:
    /// Takes the image's sprite as the original (a replay while running keeps
    /// the first one). False when there is no image or sprite to work on.
    bool captureOriginal();
    /// Shows a fresh w x h work picture in the image's place and starts at t = 0.
    void showWork(int w, int h);
    /// Starts at t = 0 without touching the image: frames nobody looks at
    /// need no pixels, and the effect still takes its time and ends.
    void playBlind();
    void finish(bool restore);
    virtual void rebuild() = 0;
    virtual float seconds() const = 0;

    float t_ = 0;
    bool playing_ = false;
    bool blind_ = false;  ///< playing without a work picture (see playBlind)
    std::shared_ptr<Picture> source_, work_;
    Sprite saved_;
};

class DissolveEffect : public ImageEffect {
public:
    DissolveEffect() { t_ = 1; }
    float duration = 1.5f;
    float edgeWidth = 0.08f;  ///< fraction of the threshold range that glows
    void setColor(Color c) { color_ = c; }
    Color color() const { return color_; }
    /// Restarts the reveal from nothing visible.
    void play();
    float progress() const { return t_; }

    /// Work pictures larger than this many pixels are made at a reduced
    /// resolution (each side halved until they fit), which keeps a frame of a
    /// full-board dissolve cheap; the finished image is the original sprite.
    static constexpr int kMaxWorkPixels = 1 << 20;

private:
    void rebuild() override;
    float seconds() const override { return duration; }
    Color color_ = Color::white();
    std::vector<std::uint8_t> noise_;  ///< equalised noise per work pixel, 0..255
    int noiseW_ = 0, noiseH_ = 0;
};

class ShineEffect : public ImageEffect {
public:
    float duration = 0.6f;
    float bandWidth = 0.25f;  ///< fraction of the diagonal
    float strength = 0.65f;
    void play();

private:
    void rebuild() override;
    float seconds() const override { return duration; }
};

}  // namespace eng

#pragma once
// Visual effects, all done on the CPU or with SDL blend modes (no GPU assumed).
//
// ParticleEffect: a burst or stream of small sprites from the node's position,
//   drawn on the node's canvas; play() restarts it, stop() ends emission.
// DissolveEffect: on a node with an Image, reveals the image through a noise
//   threshold over `duration` seconds with a glowing edge of setColor().
// ShineEffect: on a node with an Image, sweeps a soft light band across the
//   image's opaque pixels over `duration` seconds.
// All three advance with the engine clock in their update (frame step 3).
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/picture.h"
#include "engine/scene/component.h"

namespace eng {

class ParticleEffect : public Component {
public:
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
    };
    Settings settings;
    std::shared_ptr<Picture> sprite;  ///< nullptr = soft round dot

    void play();
    void stop();
    bool playing() const;
    int aliveCount() const { return int(particles_.size()); }
    void setWorldPosition(Vec3 p);

    struct Particle {
        Vec2 pos, vel;  ///< local units of the node's parent
        float age, life, size;
        Color color;
    };
    const std::vector<Particle>& particles() const { return particles_; }

    bool wantsUpdate() const override { return true; }
    void update() override;

private:
    void emit(int n);
    std::vector<Particle> particles_;
    float emitTime_ = 0, emitCarry_ = 0;
    bool emitting_ = false;
    unsigned seed_ = 12345;
};

class DissolveEffect : public Component {
public:
    float duration = 1.5f;
    float edgeWidth = 0.08f;  ///< fraction of the threshold range that glows
    void setColor(Color c) { color_ = c; }
    Color color() const { return color_; }
    /// Restarts the reveal from nothing visible.
    void play();
    bool playing() const { return playing_; }
    float progress() const { return t_; }

    bool wantsUpdate() const override { return true; }
    void update() override;

private:
    void rebuild();
    Color color_ = Color::white();
    float t_ = 1;
    bool playing_ = false;
    std::shared_ptr<Picture> source_, work_;
    std::vector<std::uint8_t> noise_;
    struct Sprite* savedSprite_ = nullptr;
};

class ShineEffect : public Component {
public:
    float duration = 0.6f;
    float bandWidth = 0.25f;  ///< fraction of the diagonal
    float strength = 0.65f;
    void play();
    bool playing() const { return playing_; }

    bool wantsUpdate() const override { return true; }
    void update() override;

private:
    float t_ = 0;
    bool playing_ = false;
    std::shared_ptr<Picture> source_, work_;
};

}  // namespace eng

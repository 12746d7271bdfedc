#pragma once
// Seeded random numbers. All game randomness comes from one Rng seeded by
// --seed (logged at start), so a run can be repeated.
#include <cstdint>
#include <random>

namespace eng {

class Rng {
public:
    explicit Rng(std::uint64_t seed = 1) : gen_(seed), seed_(seed) {}
    void reseed(std::uint64_t seed) { gen_.seed(seed); seed_ = seed; }
    std::uint64_t seed() const { return seed_; }
    /// Uniform float in [lo, hi] (both ends reachable, as a range draw of the Parts).
    float range(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen_); }
    float value01() { return range(0.f, 1.f); }
    /// Uniform integer in [lo, hi].
    int rangeInt(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen_); }
    /// A fresh non-negative integer, for "a newly created generator with a fresh seed".
    std::uint32_t next() { return std::uint32_t(gen_() & 0x7fffffff); }
    std::mt19937_64& engine() { return gen_; }

private:
    std::mt19937_64 gen_;
    std::uint64_t seed_;
};

}  // namespace eng

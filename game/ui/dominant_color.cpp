/*
 * Reduces a picture to one representative colour: dominantColor samples pixels, passes each
 * through quantizeColor and tallies the results, then scales the winning bucket back to 0..1.
 * readableCopy stands apart and only duplicates pixels.
 */
#include "game/ui/dominant_color.h"

#include <cmath>
#include <unordered_map>
#include <vector>

namespace j36 {

std::shared_ptr<eng::Picture> readableCopy(const eng::Sprite& source) {
    if (!source.picture) return nullptr;
    const eng::Picture& src = *source.picture;
    auto copy = std::make_shared<eng::Picture>(src.width(), src.height());
    const std::size_t n = std::size_t(src.width()) * std::size_t(src.height());
    std::copy(src.pixels(), src.pixels() + n, copy->pixels());
    copy->changed();
    return copy;
}

eng::Color quantizeColor(eng::Color c, int levels) {
    const float step = float(levels) * 0.00390625f;  // levels / 256
    auto q = [step](float v) { return std::floor(v * step) / step; };
    return {q(c.r), q(c.g), q(c.b), 1.f};
}

eng::Color dominantColor(const eng::Picture& pic) {
    struct Entry {
        eng::Color key;
        int count;
    };
    // Keys in the order they were first counted (the tie rule depends on it),
    // with an index by bucket so a large picture costs one lookup per sample.
    std::vector<Entry> table;
    std::unordered_map<std::uint32_t, std::size_t> index;
    // A 20 x 10 picture gives columns 0, 8, 16 and rows 0, 8, so 6 samples; one smaller than 8 x 8
    // still gives the pixel at (0, 0).
    for (int y = 0; y < pic.height(); y += 8)
        for (int x = 0; x < pic.width(); x += 8) {
            std::uint32_t p = pic.at(x, y);
            eng::Color sample{float(eng::Picture::red(p)), float(eng::Picture::green(p)), float(eng::Picture::blue(p)),
                              float(eng::Picture::alpha(p)) / 255.f};
            eng::Color key = quantizeColor(sample, 32);
            // Keys are whole multiples of 8 up to 248, so each channel fits its own byte and no
            // two buckets share an id: (200, 8, 0) packs to 0xC80800.
            std::uint32_t id = (std::uint32_t(key.r) << 16) | (std::uint32_t(key.g) << 8) | std::uint32_t(key.b);
            auto [it, fresh] = index.try_emplace(id, table.size());
            if (fresh)
                table.push_back({key, 1});
            else
                ++table[it->second].count;
        }
    if (table.empty()) return eng::Color::black();
    const Entry* best = &table.front();
    for (std::size_t i = 1; i < table.size(); ++i)
        if (!(best->count > table[i].count)) best = &table[i];
    // The key is the bucket's lower edge, so pure white comes back as 248 / 255, about 0.97,
    // rather than 1.
    return {best->key.r / 255.f, best->key.g / 255.f, best->key.b / 255.f, 1.f};
}

}  // namespace j36

#pragma once
// The one place that compiles the stb image writer (PNG and JPEG files the
// game writes: card thumbnails, screenshots, the player's own pictures).
// Reading pictures is the platform's decoders' work, never this file's.
#include <cstdint>
#include <vector>

namespace eng::picturewrite {

/// RGBA rows to a PNG / JPEG file image in memory; empty on failure.
std::vector<std::uint8_t> encodePng(const std::uint8_t* rgba, int w, int h);
std::vector<std::uint8_t> encodeJpeg(const std::uint8_t* rgba, int w, int h, int quality);

}  // namespace eng::picturewrite

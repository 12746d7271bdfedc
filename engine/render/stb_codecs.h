#pragma once
// The one place that compiles the stb image decoder and writer. Everything
// above it (format checks, colour fixes, orientation) lives in picture.cpp;
// this layer only moves bytes, so the same decoding serves the desktop game,
// the web build and the level-pack tool.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace eng::stbcodec {

struct Pixels {
    std::vector<std::uint8_t> bytes;  ///< rows top to bottom, `channels` bytes a pixel
    int width = 0, height = 0, channels = 0;
};

/// Width, height and stored channel count from the header alone. False when
/// the header is not one the decoder understands.
bool probe(const std::uint8_t* data, std::size_t size, int& w, int& h, int& channels);
/// Decodes to `channels` (1 or 4) bytes a pixel. False with `why` set on failure.
bool decode(const std::uint8_t* data, std::size_t size, int channels, Pixels& out, std::string& why);
/// RGBA rows to a PNG / JPEG file image in memory; empty on failure.
std::vector<std::uint8_t> encodePng(const std::uint8_t* rgba, int w, int h);
std::vector<std::uint8_t> encodeJpeg(const std::uint8_t* rgba, int w, int h, int quality);

}  // namespace eng::stbcodec

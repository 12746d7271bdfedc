/*
 * Encodes RGBA pixels as PNG or JPEG in memory, with stb passing its output to a callback that
 * fills the returned vector.
 */
#include "engine/render/picture_writer.h"

#include <cstdlib>
#include <cstring>

#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace eng::picturewrite {

namespace {

void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* p = static_cast<const std::uint8_t*>(data);
    // Appends, since the JPEG writer delivers one file over many calls.
    out->insert(out->end(), p, p + size);
}

}  // namespace

std::vector<std::uint8_t> encodePng(const std::uint8_t* rgba, int w, int h) {
    std::vector<std::uint8_t> out;
    if (!rgba || w <= 0 || h <= 0) return out;
    // Rows must be tightly packed: width 100 gives a 400-byte stride.
    if (!stbi_write_png_to_func(appendBytes, &out, w, h, 4, rgba, w * 4)) out.clear();
    return out;
}

std::vector<std::uint8_t> encodeJpeg(const std::uint8_t* rgba, int w, int h, int quality) {
    std::vector<std::uint8_t> out;
    if (!rgba || w <= 0 || h <= 0) return out;
    // JPEG stores no alpha, so stb ignores the fourth channel; transparent pixels keep their RGB.
    if (!stbi_write_jpg_to_func(appendBytes, &out, w, h, 4, rgba, quality)) out.clear();
    return out;
}

}  // namespace eng::picturewrite

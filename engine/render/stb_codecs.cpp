#include "engine/render/stb_codecs.h"

#include <cstdlib>
#include <cstring>

// Only the two formats the game ships and imports: every other decoder would
// be more outside-input parsing for no picture anyone uses.
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
// Far above any phone photo; a header claiming more is refused before any
// pixel memory is taken.
#define STBI_MAX_DIMENSIONS 16384
#if defined(__EMSCRIPTEN__) && defined(__SSE2__)
// The decoder only takes its SSE2 paths on an x86 target; in the browser the
// same intrinsics run as wasm SIMD, so it is told it is on one. The SIMD and
// plain loops give the same pixels, and the desktop runs the SIMD ones too.
#define STBI__X64_TARGET
#endif
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace eng::stbcodec {

namespace {

void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* p = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

bool fitsInt(std::size_t size) { return size > 0 && size <= std::size_t(0x7fffffff); }

}  // namespace

bool probe(const std::uint8_t* data, std::size_t size, int& w, int& h, int& channels) {
    if (!data || !fitsInt(size)) return false;
    return stbi_info_from_memory(data, int(size), &w, &h, &channels) != 0;
}

bool decode(const std::uint8_t* data, std::size_t size, int channels, Pixels& out, std::string& why) {
    if (!data || !fitsInt(size)) {
        why = "it is empty or too big";
        return false;
    }
    int w = 0, h = 0, stored = 0;
    stbi_uc* px = stbi_load_from_memory(data, int(size), &w, &h, &stored, channels);
    if (!px) {
        // The reason can quote file bytes (an unknown PNG chunk's name) and so
        // be empty; the log escapes the rest.
        const char* reason = stbi_failure_reason();
        why = reason && *reason ? std::string("the decoder says: ") + reason : "it cannot be decoded";
        return false;
    }
    out.width = w;
    out.height = h;
    out.channels = channels;
    out.bytes.assign(px, px + std::size_t(w) * std::size_t(h) * std::size_t(channels));
    stbi_image_free(px);
    return true;
}

std::vector<std::uint8_t> encodePng(const std::uint8_t* rgba, int w, int h) {
    std::vector<std::uint8_t> out;
    if (!rgba || w <= 0 || h <= 0) return out;
    if (!stbi_write_png_to_func(appendBytes, &out, w, h, 4, rgba, w * 4)) out.clear();
    return out;
}

std::vector<std::uint8_t> encodeJpeg(const std::uint8_t* rgba, int w, int h, int quality) {
    std::vector<std::uint8_t> out;
    if (!rgba || w <= 0 || h <= 0) return out;
    if (!stbi_write_jpg_to_func(appendBytes, &out, w, h, 4, rgba, quality)) out.clear();
    return out;
}

}  // namespace eng::stbcodec

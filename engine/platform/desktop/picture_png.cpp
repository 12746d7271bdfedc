// PNG on libspng: the chunks walked whole first and the compressed data held
// against what the header's size allows (a decompression bomb is refused
// before a byte is inflated), the decoder's own image and chunk limits set,
// then row by row into the row sink (interlaced pictures come whole, their
// passes need the full picture).
#include <spng.h>

#include <memory>
#include <vector>

#include "engine/platform/desktop/picture_decoders.h"

namespace eng::desktopdecode {

namespace {

/// Ancillary chunks (text, profiles) a picture may carry; no picture needs more.
constexpr std::size_t kMaxChunkBytes = 16u << 20;
constexpr std::size_t kMaxChunkCache = 32u << 20;

struct Ctx {
    spng_ctx* ctx = spng_ctx_new(0);
    ~Ctx() { spng_ctx_free(ctx); }
};

std::string failed(int code) { return std::string("it cannot be decoded (") + spng_strerror(code) + ")"; }

}  // namespace

std::shared_ptr<Picture> decodePng(const std::uint8_t* data, std::size_t size, int maxSide, std::string& why) {
    picturefmt::PngLayout layout;
    if (!picturefmt::walkPng(data, size, layout, why) || !picturefmt::checkPngData(layout, why)) return nullptr;
    Ctx c;
    if (!c.ctx) {
        why = "the decoder cannot start";
        return nullptr;
    }
    spng_set_image_limits(c.ctx, picturefmt::kMaxSide, picturefmt::kMaxSide);
    spng_set_chunk_limits(c.ctx, kMaxChunkBytes, kMaxChunkCache);
    int rc = spng_set_png_buffer(c.ctx, data, size);
    spng_ihdr ihdr{};
    if (!rc) rc = spng_get_ihdr(c.ctx, &ihdr);
    if (rc) {
        why = failed(rc);
        return nullptr;
    }
    const int w = int(ihdr.width), h = int(ihdr.height);
    int outW = 0, outH = 0;
    picturefmt::fitted(w, h, maxSide, outW, outH);
    picturefmt::RowSink sink(w, h, outW, outH, 1);
    const std::size_t rowBytes = std::size_t(w) * 4;
    if (ihdr.interlace_method == SPNG_INTERLACE_NONE) {
        rc = spng_decode_image(c.ctx, nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE);
        std::vector<std::uint8_t> row(rowBytes);
        while (!rc) {
            rc = spng_decode_row(c.ctx, row.data(), row.size());
            if (!rc || rc == SPNG_EOI) sink.row(row.data());
        }
    } else {
        std::size_t bytes = 0;
        rc = spng_decoded_image_size(c.ctx, SPNG_FMT_RGBA8, &bytes);
        std::vector<std::uint8_t> whole;
        if (!rc && bytes == rowBytes * std::size_t(h)) {
            whole.resize(bytes);
            rc = spng_decode_image(c.ctx, whole.data(), whole.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
        } else if (!rc) {
            rc = SPNG_EOVERFLOW;
        }
        if (!rc) {
            for (int y = 0; y < h; ++y) sink.row(whole.data() + std::size_t(y) * rowBytes);
            rc = SPNG_EOI;
        }
    }
    if (rc == SPNG_EIDAT_TOO_SHORT) {
        why = "its data does not cover the " + std::to_string(w) + " x " + std::to_string(h) + " pixels its header claims";
        return nullptr;
    }
    if (rc != SPNG_EOI) {
        why = failed(rc);
        return nullptr;
    }
    std::shared_ptr<Picture> pic = sink.finish();
    if (!pic) why = "its picture data is cut short";
    return pic;
}

}  // namespace eng::desktopdecode

// HEIC (and the other HEIF pictures phones save) on libheif: the primary
// picture, turned and mirrored as its container says, then through the row
// sink to the size asked for. The library holds the decoded picture whole
// while the rows are taken.
#include <libheif/heif.h>

#include <memory>

#include "engine/platform/desktop/picture_decoders.h"

namespace eng::desktopdecode {

namespace {

struct Held {
    heif_context* ctx = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    heif_decoding_options* options = heif_decoding_options_alloc();
    ~Held() {
        if (image) heif_image_release(image);
        if (handle) heif_image_handle_release(handle);
        if (options) heif_decoding_options_free(options);
        heif_context_free(ctx);
    }
};

std::string failed(const heif_error& e) {
    return std::string("it cannot be decoded (") + (e.message && *e.message ? e.message : "no reason given") + ")";
}

}  // namespace

std::shared_ptr<Picture> decodeHeic(const std::uint8_t* data, std::size_t size, int maxSide, std::string& why) {
    Held h;
    if (!h.ctx || !h.options) {
        why = "the decoder cannot start";
        return nullptr;
    }
    heif_context_set_maximum_image_size_limit(h.ctx, picturefmt::kMaxSide);
    heif_error e = heif_context_read_from_memory_without_copy(h.ctx, data, size, nullptr);
    if (!e.code) e = heif_context_get_primary_image_handle(h.ctx, &h.handle);
    if (e.code) {
        why = failed(e);
        return nullptr;
    }
    if (!picturefmt::checkSize(heif_image_handle_get_width(h.handle), heif_image_handle_get_height(h.handle), why))
        return nullptr;
    e = heif_decode_image(h.handle, &h.image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, h.options);
    if (e.code) {
        why = failed(e);
        return nullptr;
    }
    const int w = heif_image_get_width(h.image, heif_channel_interleaved);
    const int ht = heif_image_get_height(h.image, heif_channel_interleaved);
    int stride = 0;
    const std::uint8_t* px = heif_image_get_plane_readonly(h.image, heif_channel_interleaved, &stride);
    if (!px || w <= 0 || ht <= 0 || stride < w * 4 ||
        heif_image_get_bits_per_pixel_range(h.image, heif_channel_interleaved) != 8) {
        why = "its colours cannot be read";
        return nullptr;
    }
    if (!picturefmt::checkSize(w, ht, why)) return nullptr;
    int outW = 0, outH = 0;
    picturefmt::fitted(w, ht, maxSide, outW, outH);
    picturefmt::RowSink sink(w, ht, outW, outH, 1);
    for (int y = 0; y < ht; ++y) sink.row(px + std::size_t(y) * std::size_t(stride));
    return sink.finish();
}

}  // namespace eng::desktopdecode

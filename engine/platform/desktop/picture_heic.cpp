// HEIC (and the other HEIF pictures phones save) on libheif: the primary
// picture, turned and mirrored as its container says, then through the row
// sink to the size asked for. The library holds the decoded picture whole
// while the rows are taken.
#include <libheif/heif.h>

#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/platform/desktop/picture_decoders.h"
#include "engine/platform/desktop/shared_library.h"

namespace eng::desktopdecode {

namespace {

// The functions of libheif this decoder calls. The library (with its HEVC and
// AV1 codecs) is opened by the first HEIF picture, not when the program starts.
#define J36_HEIF_FUNCTIONS(F) \
    F(context_alloc, heif_context_alloc) \
    F(context_free, heif_context_free) \
    F(context_get_primary_image_handle, heif_context_get_primary_image_handle) \
    F(context_read_from_memory_without_copy, heif_context_read_from_memory_without_copy) \
    F(context_set_maximum_image_size_limit, heif_context_set_maximum_image_size_limit) \
    F(decode_image, heif_decode_image) \
    F(decoding_options_alloc, heif_decoding_options_alloc) \
    F(decoding_options_free, heif_decoding_options_free) \
    F(image_get_bits_per_pixel_range, heif_image_get_bits_per_pixel_range) \
    F(image_get_height, heif_image_get_height) \
    F(image_get_plane_readonly, heif_image_get_plane_readonly) \
    F(image_get_width, heif_image_get_width) \
    F(image_handle_get_height, heif_image_handle_get_height) \
    F(image_handle_get_width, heif_image_handle_get_width) \
    F(image_handle_release, heif_image_handle_release) \
    F(image_release, heif_image_release)

struct HeifApi {
    J36_HEIF_FUNCTIONS(J36_LIBRARY_FIELD)
};
#define J36_HEIF_SYMBOL(member, symbol) J36_LIBRARY_SYMBOL(HeifApi, member, symbol)

/// libheif, opened once (any thread); nullptr (after one log line) when it is not installed.
const HeifApi* openHeif() {
    return openLibraryOnce<HeifApi>(J36_HEIF_SONAME, {J36_HEIF_FUNCTIONS(J36_HEIF_SYMBOL)}, "HEIF pictures cannot be opened");
}

struct Held {
    explicit Held(const HeifApi* api) : heif(api) {}
    const HeifApi* heif;
    heif_context* ctx = heif->context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    heif_decoding_options* options = heif->decoding_options_alloc();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        if (image) heif->image_release(image);
        if (handle) heif->image_handle_release(handle);
        if (options) heif->decoding_options_free(options);
        heif->context_free(ctx);
    }
};

std::string failed(const heif_error& e) {
    return std::string("it cannot be decoded (") + (e.message && *e.message ? e.message : "no reason given") + ")";
}

}  // namespace

std::shared_ptr<Picture> decodeHeic(const std::uint8_t* data, std::size_t size, int maxSide, std::string& why) {
    const HeifApi* heif = openHeif();
    if (!heif) {
        why = "the HEIF decoder is not installed";
        return nullptr;
    }
    Held h(heif);
    if (!h.ctx || !h.options) {
        why = "the decoder cannot start";
        return nullptr;
    }
    heif->context_set_maximum_image_size_limit(h.ctx, picturefmt::kMaxSide);
    heif_error e = heif->context_read_from_memory_without_copy(h.ctx, data, size, nullptr);
    if (!e.code) e = heif->context_get_primary_image_handle(h.ctx, &h.handle);
    if (e.code) {
        why = failed(e);
        return nullptr;
    }
    if (!picturefmt::checkSize(heif->image_handle_get_width(h.handle), heif->image_handle_get_height(h.handle), why))
        return nullptr;
    e = heif->decode_image(h.handle, &h.image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, h.options);
    if (e.code) {
        why = failed(e);
        return nullptr;
    }
    const int w = heif->image_get_width(h.image, heif_channel_interleaved);
    const int ht = heif->image_get_height(h.image, heif_channel_interleaved);
    int stride = 0;
    const std::uint8_t* px = heif->image_get_plane_readonly(h.image, heif_channel_interleaved, &stride);
    if (!px || w <= 0 || ht <= 0 || stride < w * 4 ||
        heif->image_get_bits_per_pixel_range(h.image, heif_channel_interleaved) != 8) {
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

// WebP on libwebp: still pictures only, decoded (and scaled by the
// decoder's own area filter) straight into the finished picture, then
// turned upright in place for the orientation of its EXIF chunk, as a
// phone's JPEG is.
#include <webp/decode.h>
#include <webp/demux.h>

#include <vector>

#include "engine/platform/desktop/picture_decoders.h"

namespace eng::desktopdecode {

namespace {

/// The EXIF orientation of a WebP: from its EXIF chunk, which only an
/// extended (VP8X) file with the EXIF flag carries; 1 without one.
int webpOrientation(const std::uint8_t* data, std::size_t size) {
    const WebPData whole = {data, size};
    WebPDemuxer* demux = WebPDemux(&whole);
    if (!demux) return 1;
    int orientation = 1;
    WebPChunkIterator chunk;
    if ((WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS) & EXIF_FLAG) && WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
        orientation = picturefmt::exifOrientation(chunk.chunk.bytes, chunk.chunk.size);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    WebPDemuxDelete(demux);
    return orientation;
}

/// Where the stored pixel (x, y) of a w x h picture lands in the upright
/// one (width h for the tags that swap the sides), as an index.
std::size_t uprightIndex(int orientation, int w, int h, int x, int y) {
    int ux = x, uy = y;
    switch (orientation) {
        case 2: ux = w - 1 - x; break;
        case 3: ux = w - 1 - x, uy = h - 1 - y; break;
        case 4: uy = h - 1 - y; break;
        case 5: ux = y, uy = x; break;
        case 6: ux = h - 1 - y, uy = x; break;
        case 7: ux = h - 1 - y, uy = w - 1 - x; break;
        case 8: ux = y, uy = w - 1 - x; break;
        default: break;
    }
    const int uw = orientation >= 5 ? h : w;
    return std::size_t(uy) * std::size_t(uw) + std::size_t(ux);
}

/// Moves the w x h stored pixels in px into their upright places, in the
/// same buffer: each cycle of the move is followed once, so besides the
/// picture only one bit a pixel is held.
void turnInPlace(std::uint32_t* px, int w, int h, int orientation) {
    const std::size_t n = std::size_t(w) * std::size_t(h);
    std::vector<bool> done(n, false);
    for (std::size_t start = 0; start < n; ++start) {
        if (done[start]) continue;
        std::uint32_t carried = px[start];
        std::size_t at = start;
        for (;;) {
            const std::size_t to = uprightIndex(orientation, w, h, int(at % std::size_t(w)), int(at / std::size_t(w)));
            done[at] = true;
            if (to == start) {
                px[to] = carried;
                break;
            }
            std::swap(carried, px[to]);
            at = to;
        }
    }
}

}  // namespace

std::shared_ptr<Picture> decodeWebp(const std::uint8_t* data, std::size_t size, int maxSide, std::string& why) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        why = "the decoder cannot start";
        return nullptr;
    }
    if (WebPGetFeatures(data, size, &config.input) != VP8_STATUS_OK) {
        why = "its header cannot be read";
        return nullptr;
    }
    if (config.input.has_animation) {
        why = "animated WebP pictures are not supported";
        return nullptr;
    }
    const int w = config.input.width, h = config.input.height;
    if (!picturefmt::checkSize(w, h, why)) return nullptr;
    int outW = 0, outH = 0;
    picturefmt::fitted(w, h, maxSide, outW, outH);
    if (outW != w || outH != h) {
        config.options.use_scaling = 1;
        config.options.scaled_width = outW;
        config.options.scaled_height = outH;
    }
    const int orientation = webpOrientation(data, size);
    const bool swap = orientation >= 5;
    // Decoded as stored into the finished picture's own pixels (the same
    // count either way round), then turned where they lie.
    auto pic = std::make_shared<Picture>(swap ? outH : outW, swap ? outW : outH, Picture::Unset{});
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = reinterpret_cast<std::uint8_t*>(pic->pixels());
    config.output.u.RGBA.stride = outW * 4;
    config.output.u.RGBA.size = std::size_t(outW) * std::size_t(outH) * 4;
    const VP8StatusCode rc = WebPDecode(data, size, &config);
    WebPFreeDecBuffer(&config.output);
    if (rc == VP8_STATUS_NOT_ENOUGH_DATA) {
        why = "its picture data is cut short";
        return nullptr;
    }
    if (rc != VP8_STATUS_OK) {
        why = "it cannot be decoded (WebP status " + std::to_string(int(rc)) + ")";
        return nullptr;
    }
    if (orientation != 1) turnInPlace(pic->pixels(), outW, outH, orientation);
    return pic;
}

}  // namespace eng::desktopdecode

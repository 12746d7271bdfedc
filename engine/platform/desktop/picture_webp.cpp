// WebP on libwebp: still pictures only, decoded (and scaled by the
// decoder's own area filter) straight into the finished picture.
#include <webp/decode.h>

#include "engine/platform/desktop/picture_decoders.h"

namespace eng::desktopdecode {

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
    auto pic = std::make_shared<Picture>(outW, outH, Picture::Unset{});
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
    return pic;
}

}  // namespace eng::desktopdecode

// The desktop behind decodePicture: one decoder a format, each made and
// fuzzed for files from outside. Pictures are never decoded ahead of time here.
#include "engine/render/picture_decode.h"

#include "engine/platform/desktop/picture_decoders.h"

namespace eng::picturedecode {

std::shared_ptr<Picture> decode(const std::uint8_t* data, std::size_t size, picturefmt::Format format, int maxSide,
                                std::string& why) {
    switch (format) {
        case picturefmt::Format::Jpeg: return desktopdecode::decodeJpeg(data, size, maxSide, why);
        case picturefmt::Format::Png: return desktopdecode::decodePng(data, size, maxSide, why);
        case picturefmt::Format::WebP: return desktopdecode::decodeWebp(data, size, maxSide, why);
        case picturefmt::Format::Heic: return desktopdecode::decodeHeic(data, size, maxSide, why);
        case picturefmt::Format::Unknown: why = "it is not a picture file (PNG, JPEG, WebP or HEIC)"; return nullptr;
        default: break;
    }
    why = std::string(picturefmt::name(format)) + " pictures are not supported (PNG, JPEG, WebP and HEIC are)";
    return nullptr;
}

std::shared_ptr<Picture> takeDecoded(const std::string&, int, std::string&) { return nullptr; }

}  // namespace eng::picturedecode

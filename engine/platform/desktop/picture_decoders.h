#pragma once
// The desktop's decoders, one a format, each taking a whole file image
// (sniffed as its format) to an upright RGBA picture no larger than maxSide
// (0: full size), or nullptr with the reason. Reached through
// picturedecode::decode; the fuzz targets call them one by one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/picture.h"
#include "engine/render/picture_format.h"

namespace eng::desktopdecode {

std::shared_ptr<Picture> decodeJpeg(const std::uint8_t* data, std::size_t size, int maxSide, std::string& why);
std::shared_ptr<Picture> decodePng(const std::uint8_t* data, std::size_t size, int maxSide, std::string& why);
std::shared_ptr<Picture> decodeWebp(const std::uint8_t* data, std::size_t size, int maxSide, std::string& why);
std::shared_ptr<Picture> decodeHeic(const std::uint8_t* data, std::size_t size, int maxSide, std::string& why);

}  // namespace eng::desktopdecode

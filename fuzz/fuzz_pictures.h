#pragma once
// Shared by the one-format picture targets: the input as a whole file given
// to one of the desktop's decoders, capped as a card picture is. A picture
// comes out within the cap, or none with a reason; never both, never neither.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/platform/desktop/picture_decoders.h"
#include "fuzz/fuzz_support.h"

namespace j36fuzz {

using PictureDecoder = std::shared_ptr<eng::Picture> (*)(const std::uint8_t*, std::size_t, int, std::string&);

inline int decodeOne(const std::uint8_t* data, std::size_t size, PictureDecoder decoder) {
    constexpr int kCap = 256;
    std::string why;
    std::shared_ptr<eng::Picture> p = decoder(data, size, kCap, why);
    if (p && (p->width() <= 0 || p->height() <= 0 || p->width() > kCap || p->height() > kCap))
        broken("a decoded picture outside its size cap");
    if (!p && why.empty()) broken("no picture and no reason");
    return 0;
}

}  // namespace j36fuzz

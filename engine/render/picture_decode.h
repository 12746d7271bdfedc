#pragma once
// What each platform puts behind decodePicture and loadPicture: the desktop
// its decoders (engine/platform/desktop/picture_*), the browser its own
// decoder, which has the pixels ready before the game asks for them
// (engine/platform/web/picture_*). Any thread unless a platform says otherwise.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/picture.h"
#include "engine/render/picture_format.h"

namespace eng::picturedecode {

/// Decodes a whole file image of a sniffed format to upright RGBA, scaled
/// down to fit maxSide (0: full size). nullptr with `why` on any refusal.
std::shared_ptr<Picture> decode(const std::uint8_t* data, std::size_t size, picturefmt::Format format, int maxSide,
                                std::string& why);
/// A picture the platform decoded ahead of time for this file, handed over
/// (scaled to fit maxSide) and forgotten; nullptr when there is none, with
/// `why` set only when the file must not be read as bytes either.
std::shared_ptr<Picture> takeDecoded(const std::string& path, int maxSide, std::string& why);

}  // namespace eng::picturedecode

#pragma once
// The dominant colour of a picture, used to tint the win dissolve.
//
// The picture is sampled on a sparse grid (every 8th pixel of every 8th row),
// each sample's 8-bit channels are put into buckets of 8 values (32 levels),
// and the bucket met most often wins; among buckets with equal counts the one
// first met last wins. Bucketing is done on the 0..255 channel scale: done on
// 0..1 values every sample would fall into the black bucket.
#include <memory>

#include "engine/core/math.h"
#include "engine/render/picture.h"

namespace j36 {

/// A fresh pixel copy of the whole picture behind a sprite (a sprite cut from
/// a larger picture copies the larger picture), owned by the caller. Null for
/// a sprite without a picture.
std::shared_ptr<eng::Picture> readableCopy(const eng::Sprite& source);

/// The bucket of a colour whose channels are on the 0..255 scale: each of red,
/// green and blue becomes floor(channel * step) / step with step = levels / 256;
/// alpha becomes 1. With 32 levels (200, 13, 7, 0.4) becomes (200, 8, 0, 1).
eng::Color quantizeColor(eng::Color color255, int levels);

/// The dominant colour of a picture as a 0..1 colour with alpha 1. Opaque
/// black for a picture without pixels.
eng::Color dominantColor(const eng::Picture& picture);

}  // namespace j36

#pragma once
// The area filter every picture scaling shares: resizedPicture, and the row
// sink that scales pictures while they decode. Colours are averaged weighted
// by alpha (premultiplied), so transparent pixels never darken edges.
#include <cstdint>
#include <vector>

namespace eng::filter {

/// One destination sample along one axis: the source samples
/// [first, first + count) with their coverage weights (summing to 1).
struct Span {
    int first = 0, count = 0;
    std::vector<float> w;
};

std::vector<Span> boxSpans(int src, int dst);
/// One source row filtered horizontally: 4 premultiplied floats a destination pixel.
void filterRow(const std::uint32_t* src, const std::vector<Span>& xs, float* out);
/// Accumulated premultiplied floats back to straight-alpha pixels.
void packRow(const float* acc, int w, std::uint32_t* out);

}  // namespace eng::filter

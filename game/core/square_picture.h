#pragma once
// Square pictures: a picture centre-cropped to a square and scaled to side x
// side, opaque (transparent parts are flattened onto white). The finished
// picture of a level is this at kBoardPixels, card thumbnails are this at
// their own side, so a card shows what the puzzle shows.
//
// The scaling works in bands of output rows that may run on any threads;
// every output pixel is worked out the same way whichever thread does it, so
// the result never depends on the thread count. The cutter runs the bands
// itself, interleaved with its pieces (scaling::SquareScaler); everyone else
// asks squarePicture(). Any thread: nothing here shares state.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/render/picture.h"

namespace j36 {

/// Centre-crops a picture (at least 1 x 1) to a square and scales it to
/// side x side, opaque.
std::shared_ptr<eng::Picture> squarePicture(const eng::Picture& picture, int side);

namespace scaling {

// A level load waits on the cut, and its rows of pixels are independent: it
// is spread over a few threads. Every output pixel is worked out the same way
// whichever thread does it, so the result never depends on the thread count.
constexpr int kMaxWorkers = 6;

/// Runs job(i) for every i in [0, n), on up to kMaxWorkers threads (this one
/// included); returns when all are done.
template <class Job>
void inParallel(int n, const Job& job) {
    std::atomic<int> next{0};
    auto drain = [&] {
        for (int i = next.fetch_add(1); i < n; i = next.fetch_add(1)) job(i);
    };
    const int hw = int(std::thread::hardware_concurrency());
    const int extra = std::min(std::clamp(hw, 1, kMaxWorkers), n) - 1;
    std::vector<std::thread> helpers;
    helpers.reserve(std::size_t(std::max(extra, 0)));
    for (int t = 0; t < extra; ++t) {
        try {
            helpers.emplace_back(drain);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the ones running (and this one) do the rest
        }
    }
    drain();
    for (std::thread& t : helpers) t.join();
}

/// Separable resampling weights along one axis: every output sample reads
/// `width` neighbouring source samples from `first` on, with 8-bit
/// fixed-point weights summing to exactly 256 (flat areas stay flat, and one
/// 64-bit multiply weights all four channels, see spread()).
struct Taps {
    int width = 1;
    std::vector<int> first;
    std::vector<std::uint32_t> weights;  // width per output sample
};

/// The scaling of squarePicture, one band of output rows at a time. Each band
/// has its own row ring (a source row on a band boundary is filtered by both
/// bands).
struct SquareScaler {
    const eng::Picture& src;
    int side;
    Taps tx, ty;
    std::shared_ptr<eng::Picture> out;
    int bands;

    SquareScaler(const eng::Picture& from, int s);
    int bandLo(int b) const { return side * b / bands; }
    /// The band holding output row y.
    int bandOf(int y) const {
        int b = std::clamp(y * bands / side, 0, bands - 1);
        while (b > 0 && y < bandLo(b)) --b;
        while (b + 1 < bands && y >= bandLo(b + 1)) ++b;
        return b;
    }
    /// Writes every pixel of band b's rows.
    void band(int b);
};

}  // namespace scaling
}  // namespace j36

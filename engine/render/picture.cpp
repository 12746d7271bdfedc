/*
 * Loads, saves, scales and allocates CPU-side pictures. loadPicture first asks the platform for
 * pixels decoded ahead of time and otherwise reads the file whole and passes it to decodePicture,
 * which sniffs the format and calls the platform's decoder. Saving runs the other way: the picture
 * is encoded in memory, then written out. Big pixel buffers pass through a mutex-guarded list
 * shared by all pictures, reached from the pixel vector's allocator. Reasons for a failure travel
 * as strings, and only the outermost load and save calls log them.
 */
#include "engine/render/picture.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "engine/core/log.h"
#include "engine/render/picture_decode.h"
#include "engine/render/picture_filter.h"
#include "engine/render/picture_format.h"
#include "engine/render/picture_writer.h"

namespace eng {

namespace {

// Ids start at 1 because PaintOp uses picture id 0 for a solid fill. Relaxed order is enough: the
// ids must differ, but they order no other memory.
std::atomic<std::uint64_t> g_nextPictureId{1};

// ---------------------------------------------------------------------------
// [SECTION] Reading files whole

/// Larger files are not pictures anyone meant to play.
constexpr std::uintmax_t kMaxFileBytes = 256u << 20;

// Fills out with the file's bytes, or returns false with the reason. The size is checked before
// anything is allocated.
bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& out, std::string& why) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        why = "the file cannot be read (" + ec.message() + ")";
        return false;
    }
    if (size > kMaxFileBytes) {
        why = "the file is larger than " + std::to_string(kMaxFileBytes >> 20) + " MB";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "the file cannot be opened";
        return false;
    }
    out.resize(std::size_t(size));
    // An empty file succeeds with no bytes, so that decodePicture can name the reason. A file that
    // shrank after its size was taken makes the read fail, so half a file is not passed on.
    if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), std::streamsize(size))) {
        why = "the file cannot be read";
        return false;
    }
    return true;
}

bool saveEncoded(const Picture& p, const std::string& path, const char* format, int quality) {
    if (p.width() <= 0 || p.height() <= 0) {
        log::error("Cannot save picture " + path + ": it has no pixels");
        return false;
    }
    // Encoding comes before the file is opened, since opening truncates it: a failed encoder
    // leaves an existing file as it was.
    const std::vector<std::uint8_t> bytes = quality > 0 ? encodeJpeg(p, quality) : encodePng(p);
    if (bytes.empty()) {
        log::error("Cannot save picture " + path + ": the " + std::string(format) + " encoder failed");
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The flush belongs to the test, because a full disk may only show once the buffered bytes are
    // pushed out.
    if (!out || !out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size())) || !out.flush()) {
        log::error("Cannot save picture " + path + ": the file cannot be written");
        return false;
    }
    return true;
}

}  // namespace

namespace pixelbuffers {
namespace {

// A freed buffer and its size, which is needed both to match a request and to give the memory
// back.
struct Kept {
    void* p;
    std::size_t bytes;
};

// bytes is the sum of the sizes in kept, and both change together under the mutex.
struct KeptBuffers {
    std::mutex mutex;
    std::vector<Kept> kept;  // oldest first
    std::size_t bytes = 0;
};

/// Never destroyed: pictures freed by other statics' destructors at exit
/// still find it, and what it keeps stays reachable (no leak report).
KeptBuffers& keptBuffers() {
    static KeptBuffers* k = new KeptBuffers;
    return *k;
}

}  // namespace

// Hands ownership of a kept buffer to the caller. The size must match exactly, because the vector
// later frees it by its own element count. The search starts at the newest, and the contents are
// whatever the last owner left.
void* take(std::size_t bytes) {
    KeptBuffers& k = keptBuffers();
    std::lock_guard<std::mutex> lock(k.mutex);
    for (auto it = k.kept.rbegin(); it != k.kept.rend(); ++it) {
        if (it->bytes != bytes) continue;
        void* p = it->p;
        k.bytes -= bytes;
        // A reverse iterator's base is one element further on, so stepping once before taking it
        // gives the element just found.
        k.kept.erase(std::next(it).base());
        return p;
    }
    return nullptr;
}

// True means the list now owns p and the caller must not free it. With 6 MB and 6 MB kept, a 5 MB
// buffer would make 17 of the 16 MB allowed, so the oldest goes and 11 MB stay.
bool keep(void* p, std::size_t bytes) {
    KeptBuffers& k = keptBuffers();
    std::vector<Kept> freed;  // let go of outside the lock
    {
        std::lock_guard<std::mutex> lock(k.mutex);
        if (bytes > kRecycledBytes) return false;
        // The oldest make room for the newest: the next load most likely
        // asks again for what the last one let go of.
        while (k.bytes + bytes > kRecycledBytes && !k.kept.empty()) {
            freed.push_back(k.kept.front());
            k.bytes -= k.kept.front().bytes;
            k.kept.erase(k.kept.begin());
        }
        k.kept.push_back({p, bytes});
        k.bytes += bytes;
    }
    // Matches UnclearedAllocator, which gets its memory from std::allocator of 32-bit pixels:
    // deallocate must be given the element count of the allocation, hence the division.
    for (const Kept& f : freed)
        std::allocator<std::uint32_t>().deallocate(static_cast<std::uint32_t*>(f.p), f.bytes / sizeof(std::uint32_t));
    return true;
}

std::size_t keptBytes() {
    KeptBuffers& k = keptBuffers();
    std::lock_guard<std::mutex> lock(k.mutex);
    return k.bytes;
}

}  // namespace pixelbuffers

Picture::Picture(int w, int h) : w_(w), h_(h), id_(g_nextPictureId.fetch_add(1, std::memory_order_relaxed)) {
    assert(w >= 0 && h >= 0 && "Picture: negative size");
    // assign writes a zero over every pixel, which matters because a recycled buffer still holds
    // an old picture.
    px_.assign(std::size_t(w_) * std::size_t(h_), 0u);
}

Picture::Picture(int w, int h, Unset) : w_(w), h_(h), id_(g_nextPictureId.fetch_add(1, std::memory_order_relaxed)) {
    assert(w >= 0 && h >= 0 && "Picture: negative size");
    // resize without a value goes through the allocator's empty construct, so the pixels may show
    // a former picture until the maker has written them all.
    px_.resize(std::size_t(w_) * std::size_t(h_));
}

std::shared_ptr<Picture> decodePicture(const std::uint8_t* data, std::size_t size, std::string* why, int maxSide) {
    std::string reason;
    std::shared_ptr<Picture> pic;
    const picturefmt::Format format = picturefmt::sniff(data, size);
    // Empty input sniffs as Unknown too, so it is tested first to get its own reason.
    if (!data || size == 0) {
        reason = "the file is empty";
    } else if (format == picturefmt::Format::Unknown) {
        reason = "it is not a picture file (PNG, JPEG, WebP or HEIC)";
    } else {
        pic = picturedecode::decode(data, size, format, maxSide, reason);
        // A decoder that fails silently still yields a reason; loadPicture depends on that text.
        if (!pic && reason.empty()) reason = "it cannot be decoded";
    }
    if (!pic && why) *why = reason;
    return pic;
}

std::shared_ptr<Picture> loadPicture(const std::string& path, int maxSide, std::string* why) {
    std::string reason;
    std::shared_ptr<Picture> pic = picturedecode::takeDecoded(path, maxSide, reason);
    // No picture but a reason means the file must not be read as bytes, so only a plain miss falls
    // through to the file.
    if (!pic && reason.empty()) {
        std::vector<std::uint8_t> bytes;
        if (readWholeFile(path, bytes, reason)) pic = decodePicture(bytes.data(), bytes.size(), &reason, maxSide);
    }
    if (!pic && why) *why = reason;
    return pic;
}

std::shared_ptr<Picture> loadPicture(const std::string& path, int maxSide) {
    std::string why;
    if (std::shared_ptr<Picture> pic = loadPicture(path, maxSide, &why)) return pic;
    log::error("Cannot load picture " + path + ": " + why);
    return nullptr;
}

std::vector<std::uint8_t> encodePng(const Picture& p) {
    return picturewrite::encodePng(reinterpret_cast<const std::uint8_t*>(p.pixels()), p.width(), p.height());
}

std::vector<std::uint8_t> encodeJpeg(const Picture& p, int quality) {
    return picturewrite::encodeJpeg(reinterpret_cast<const std::uint8_t*>(p.pixels()), p.width(), p.height(),
                                std::clamp(quality, 1, 100));
}

bool savePicture(const Picture& p, const std::string& path) { return saveEncoded(p, path, "PNG", 0); }

bool saveJpeg(const Picture& p, const std::string& path, int quality) { return saveEncoded(p, path, "JPEG", quality); }

std::shared_ptr<Picture> scaledPicture(const Picture& src, int maxW, int maxH) {
    const int sw = src.width(), sh = src.height();
    if (sw <= 0 || sh <= 0 || maxW <= 0 || maxH <= 0) return std::make_shared<Picture>(0, 0);
    // The smaller ratio makes both sides fit: 400 x 200 into 100 x 100 takes 0.25 and gives 100 x
    // 50. A smaller source is enlarged. The clamp keeps a thin side from rounding to 0.
    const double k = std::min(double(maxW) / sw, double(maxH) / sh);
    const int dw = std::clamp(int(std::lround(sw * k)), 1, maxW);
    const int dh = std::clamp(int(std::lround(sh * k)), 1, maxH);
    return resizedPicture(src, dw, dh);
}

std::shared_ptr<Picture> resizedPicture(const Picture& src, int dw, int dh) {
    const int sw = src.width(), sh = src.height();
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return std::make_shared<Picture>(std::max(dw, 0), std::max(dh, 0));
    auto out = std::make_shared<Picture>(dw, dh);
    // An exact copy also keeps the colour of fully transparent pixels, which packRow would turn to
    // 0.
    if (dw == sw && dh == sh) {
        std::memcpy(out->pixels(), src.pixels(), std::size_t(sw) * std::size_t(sh) * 4);
        return out;
    }
    // Area-weighted average in premultiplied alpha, so transparent pixels
    // (whose colour is meaningless) do not darken the edges of shapes.
    const std::vector<filter::Span> xs = filter::boxSpans(sw, dw), ys = filter::boxSpans(sh, dh);
    std::vector<float> row(std::size_t(dw) * 4);    // one source row, filtered horizontally
    std::vector<float> acc(std::size_t(dw) * 4);    // one destination row being accumulated
    // Neighbouring destination rows can share a source row. Going from 3 rows to 2, the spans are
    // rows 0 and 1, then 1 and 2, and row 1 is filtered once. -1 matches no row.
    int cachedRow = -1;
    for (int dy = 0; dy < dh; ++dy) {
        std::fill(acc.begin(), acc.end(), 0.f);
        const filter::Span& sp = ys[std::size_t(dy)];
        for (int i = 0; i < sp.count; ++i) {
            const int sy = sp.first + i;
            if (sy != cachedRow) {
                filter::filterRow(src.pixels() + std::size_t(sy) * std::size_t(sw), xs, row.data());
                cachedRow = sy;
            }
            const float wy = sp.w[std::size_t(i)];
            for (std::size_t j = 0; j < acc.size(); ++j) acc[j] += wy * row[j];
        }
        filter::packRow(acc.data(), dw, out->pixels() + std::size_t(dy) * std::size_t(dw));
    }
    return out;
}

}  // namespace eng

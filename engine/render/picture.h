#pragma once
// Pictures and sprites.
//
// A Picture is a CPU-side RGBA8 pixel buffer (straight alpha, rows top to
// bottom). The renderer keeps one texture per picture and re-uploads it when
// the picture's version changes, so pictures can be made and edited without a
// renderer (tests, the cutter, effects). A Sprite is a picture, a pixel
// rectangle inside it and a pivot; its native size is its pixel size in
// canvas units.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math.h"

namespace eng {

/// Big pixel buffers kept for the next picture of the same byte size. A
/// level load makes pictures of a few megabytes (the decoded picture, the
/// board, the atlas) as it lets the last level's go: taken from the system
/// afresh, each costs its first touch of every page (half a load's time);
/// kept in the heap, they fragment it and memory creeps up level after
/// level. A few freed buffers (at most kRecycledBytes in all) wait here
/// instead, and one of exactly the size asked for is handed out again.
/// Any thread.
namespace pixelbuffers {
inline constexpr std::size_t kSmallest = std::size_t(1) << 20;  ///< smaller buffers go to the heap as usual
inline constexpr std::size_t kRecycledBytes = std::size_t(16) << 20;
/// A kept buffer of exactly `bytes`, or nullptr.
void* take(std::size_t bytes);
/// Keeps a freed buffer when there is room; false: the caller frees it.
bool keep(void* p, std::size_t bytes);
/// What is kept now, in bytes (tests).
std::size_t keptBytes();
}  // namespace pixelbuffers

/// An allocator whose value-less construct leaves the value unset, so a
/// picture whose every pixel is about to be written is not cleared first.
/// Big buffers go through pixelbuffers.
template <class T>
struct UnclearedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnclearedAllocator<U>;
    };
    UnclearedAllocator() = default;
    template <class U>
    UnclearedAllocator(const UnclearedAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= pixelbuffers::kSmallest)
            if (void* p = pixelbuffers::take(bytes)) return static_cast<T*>(p);
        return std::allocator<T>::allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= pixelbuffers::kSmallest && pixelbuffers::keep(p, bytes)) return;
        std::allocator<T>::deallocate(p, n);
    }
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

class Picture {
public:
    Picture(int w, int h);  ///< transparent black
    /// Pixels left unset, for a maker that writes every one of them itself.
    struct Unset {};
    Picture(int w, int h, Unset);
    int width() const { return w_; }
    int height() const { return h_; }
    std::uint32_t* pixels() { return px_.data(); }  ///< RGBA8 packed as 0xAABBGGRR (byte order R,G,B,A)
    const std::uint32_t* pixels() const { return px_.data(); }
    std::uint32_t at(int x, int y) const { return px_[std::size_t(y) * std::size_t(w_) + std::size_t(x)]; }
    void set(int x, int y, std::uint32_t rgba) { px_[std::size_t(y) * std::size_t(w_) + std::size_t(x)] = rgba; }
    /// Call after editing pixels so the renderer re-uploads the texture.
    void changed() { ++version_; }
    std::uint64_t version() const { return version_; }
    std::uint64_t id() const { return id_; }  ///< unique per picture object

    static std::uint32_t pack(int r, int g, int b, int a) {
        return std::uint32_t(r) | (std::uint32_t(g) << 8) | (std::uint32_t(b) << 16) | (std::uint32_t(a) << 24);
    }
    static int red(std::uint32_t p) { return int(p & 0xff); }
    static int green(std::uint32_t p) { return int((p >> 8) & 0xff); }
    static int blue(std::uint32_t p) { return int((p >> 16) & 0xff); }
    static int alpha(std::uint32_t p) { return int(p >> 24); }

private:
    int w_, h_;
    std::vector<std::uint32_t, UnclearedAllocator<std::uint32_t>> px_;
    std::uint64_t version_ = 1;
    std::uint64_t id_;
};

struct Sprite {
    std::shared_ptr<Picture> picture;
    Rect pixels{};          ///< rectangle inside the picture, in pixels, y down from the top
    Vec2 pivot{0.5f, 0.5f}; ///< normalised, y up (0,0 = bottom-left of the rectangle)
    bool valid() const { return picture && pixels.w > 0 && pixels.h > 0; }
    Vec2 nativeSize() const { return {pixels.w, pixels.h}; }
    static Sprite whole(std::shared_ptr<Picture> p, Vec2 pivot = {0.5f, 0.5f}) {
        Sprite s;
        if (p) s.pixels = {0, 0, float(p->width()), float(p->height())};
        s.picture = std::move(p);
        s.pivot = pivot;
        return s;
    }
};

/// Decodes a PNG, JPEG, WebP or HEIC file image held in memory into upright
/// RGBA (the formats picturefmt::decodedHere names): CMYK JPEGs (plain and
/// Adobe-inverted) come out in their right colours, the EXIF orientation of
/// a JPEG or WebP and a HEIC's own turn are applied. A file that does not decode completely
/// (cut short, no end marker or end chunk), a header that cannot be read or
/// one claiming more than 8192 x 8192 pixels gives nullptr with the reason in
/// `why`. Pictures larger than maxSide (when above 0) on either side are
/// scaled down, aspect kept. Pure: no logging, no files, any thread.
std::shared_ptr<Picture> decodePicture(const std::uint8_t* data, std::size_t size, std::string* why = nullptr,
                                       int maxSide = 0);
/// Reads and decodes a picture file as decodePicture does. A missing or
/// broken file logs one error line naming it and returns nullptr.
std::shared_ptr<Picture> loadPicture(const std::string& path, int maxSide = 2048);
/// The same without the log line: nullptr with the reason in `why`, for a
/// caller that names the file its own way. Where the platform decodes
/// pictures ahead of time (the browser, once assets().fetch(path) has
/// completed) the pixels it holds for the path are taken.
std::shared_ptr<Picture> loadPicture(const std::string& path, int maxSide, std::string* why);
/// The picture as a PNG / JPEG (quality 1 to 100) file image; empty on failure.
std::vector<std::uint8_t> encodePng(const Picture& p);
std::vector<std::uint8_t> encodeJpeg(const Picture& p, int quality);
/// Writes a picture as PNG / JPEG. False (and one error line) on failure.
bool savePicture(const Picture& p, const std::string& path);
bool saveJpeg(const Picture& p, const std::string& path, int quality);
/// Box-filtered copy scaled to fit within maxW x maxH (aspect kept).
std::shared_ptr<Picture> scaledPicture(const Picture& src, int maxW, int maxH);
/// Area-filtered copy of exactly w x h pixels (aspect not kept). Colours are
/// averaged weighted by alpha, so transparent pixels never darken edges.
std::shared_ptr<Picture> resizedPicture(const Picture& src, int w, int h);

}  // namespace eng

#pragma once
// Pictures in the browser are decoded by the browser itself, off the main
// thread: the file's bytes are checked here first (format, a whole
// container, the size rules of picture_format.h), then handed to a worker
// that decodes them with createImageBitmap (EXIF orientation from the
// picture; a WebP's, which the browser leaves alone, applied there; no
// colour conversion, straight alpha), scales them to fit the largest side
// the game loads (2048) and sends the RGBA pixels back. A file still on the
// server is downloaded by the worker itself, decoded as soon as it lands and
// checked when its bytes come back with the pixels. The pixels are copied
// once into a Picture, held under the file's path, and given to the first
// loadPicture of that path (which forgets them). No decoder of pictures the
// browser can read is in the wasm.
//
// The asset fetcher uses this for every picture it fetches: a picture is
// "ready" only once its pixels (or the reason it has none) are held.
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/render/picture.h"

namespace eng::webpicture {

/// The largest side a held picture keeps (the largest any loader asks for).
inline constexpr int kHeldSide = 2048;

/// True for the files this decodes: .png, .jpg, .jpeg, .webp (any case).
bool isPicture(const std::string& path);
/// Checks the bytes and starts their decode (they are copied at once);
/// done(true) runs from a later browser event once pixels or a reason are
/// held for path, done(false) only when the worker could not start.
void decode(const std::string& path, const std::uint8_t* bytes, std::size_t size, std::function<void(bool)> done);
/// The bytes a worker downloaded (HTTP status, 0 for a network error),
/// before any check: true when they are good and kept as the file.
using Arrived = std::function<bool(int status, const std::uint8_t* bytes, std::size_t size)>;
/// Downloads url in the worker, which decodes the bytes there as they land;
/// arrived then has them, and if it keeps them they get the checks decode()
/// gives (a refused picture's pixels are dropped), done(true) once pixels or
/// a reason are held, done(false) when the download failed. False (nothing
/// started) when the worker cannot start.
bool fetchAndDecode(const std::string& path, const std::string& url, Arrived arrived, std::function<void(bool)> done);
/// Pixels or a reason are held for path.
bool held(const std::string& path);
/// The held picture (scaled to fit maxSide), forgotten here; nullptr with
/// the reason when the browser could not decode it or nothing is held.
std::shared_ptr<Picture> take(const std::string& path, int maxSide, std::string& why);

}  // namespace eng::webpicture

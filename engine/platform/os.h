#pragma once
// Small operating-system services the game needs beyond the service
// interfaces: each platform folder implements them.
#include <string>

#include "engine/render/picture.h"

namespace eng {

/// Opens an address in the system's browser (a new tab on the web). False,
/// with one error line, when nothing could be opened.
bool openUrl(const std::string& url);

/// Writes a JPEG of `quality` (1..100) to path. False (and one error line) on failure.
bool writeJpeg(const Picture& pic, const std::string& path, int quality);

}  // namespace eng

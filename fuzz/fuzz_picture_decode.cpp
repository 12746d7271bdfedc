// Picture decoding as the game does it for a level's picture: whatever the
// file holds, a picture of a sane size or none (and one log line).
#include "engine/render/picture.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        eng::log::setQuiet(true);
        return true;
    }();
    (void)quiet;
    const std::string path = j36fuzz::scratch() + "/picture";
    j36fuzz::writeFile(path, data, size);
    auto p = eng::loadPicture(path, 256);
    if (p && (p->width() <= 0 || p->height() <= 0 || p->width() > 256 || p->height() > 256))
        j36fuzz::broken("a decoded picture outside its size cap");
    return 0;
}

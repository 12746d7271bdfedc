// A picture file's header as a level pack could hold it: the catalogue's
// header reader must never read past the file or take a wrong size.
#include "fuzz/fuzz_support.h"
#include "game/data/catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = j36fuzz::scratch() + "/picture";
    j36fuzz::writeFile(path, data, size);
    j36::ImageHeader h = j36::probeImageHeader(path);
    if (h.kind != j36::ImageHeader::Kind::None && (h.width <= 0 || h.height <= 0))
        j36fuzz::broken("a picture kind with no size");
    if (h.kind == j36::ImageHeader::Kind::None && h.problem.empty()) j36fuzz::broken("no picture and no reason");
    return 0;
}

// Any bytes as a WebP file, through the desktop's WebP decoder alone (its
// container walk and size limits first, then the library).
#include "fuzz/fuzz_pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return j36fuzz::decodeOne(data, size, eng::desktopdecode::decodeWebp);
}

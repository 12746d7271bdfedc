#include "engine/core/freed_memory.h"

#include <cstdlib>  // defines __GLIBC__ where it is glibc

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace eng {

#ifdef __GLIBC__
void keepLargeBlocksOutOfTheHeap() {
    // Blocks from a quarter of a megabyte up (a 256 x 256 picture) get their
    // own mapping; setting the threshold also stops it from moving.
    constexpr int kLargeBlock = 256 * 1024;
    mallopt(M_MMAP_THRESHOLD, kLargeBlock);
}
bool canReleaseFreedMemory() { return true; }
void releaseFreedMemory() { malloc_trim(0); }
#else
void keepLargeBlocksOutOfTheHeap() {}
bool canReleaseFreedMemory() { return false; }
void releaseFreedMemory() {}
#endif

}  // namespace eng

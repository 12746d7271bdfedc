#include "engine/core/freed_memory.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace eng {

#ifdef __GLIBC__
bool canReleaseFreedMemory() { return true; }
void releaseFreedMemory() { malloc_trim(0); }
#else
bool canReleaseFreedMemory() { return false; }
void releaseFreedMemory() {}
#endif

}  // namespace eng

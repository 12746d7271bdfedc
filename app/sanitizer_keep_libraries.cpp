// Sanitizer builds only. SDL unloads the graphics and sound libraries it
// opened at quit, and the platform opens sound, fonts, HTTP and the HEIF
// decoder itself while it runs (engine/platform/desktop/shared_library.h); a
// few of them leave small allocations behind, and once
// they are unloaded LeakSanitizer can no longer name them (their frames point
// past the program's end), so neither a suppression nor a person can tell
// what leaked. Keeping every loaded library until the process ends lets the
// leak checker see whose allocation it is (see tests/lsan.supp).
#include <dlfcn.h>

extern "C" int dlclose(void* handle) {
    (void)handle;
    return 0;
}

// The program's own leak suppressions (tests/lsan.supp, built in), so a run
// without LSAN_OPTIONS is checked the same way the tests are.
#include "lsan_suppressions.h"

extern "C" const char* __lsan_default_suppressions() { return kLsanSuppressions; }

// Linked into every test binary: the environment a headless test run needs,
// set before main() whatever started the binary (ctest, a shell, a debugger).
// A variable already set wins, so a run can still pick another driver.
#include <cstdlib>

namespace {

const bool kHeadlessEnvironment = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("J36_SOURCE_DIR", J36_SOURCE_DIR, 0);
    return true;
}();

}  // namespace

#ifdef J36_LSAN_SUPPRESSIONS
// The sanitizer build's leak suppressions (tests/lsan.supp, built in): read by
// LeakSanitizer itself, so they hold without LSAN_OPTIONS.
#include "lsan_suppressions.h"

extern "C" const char* __lsan_default_suppressions() { return kLsanSuppressions; }
#endif

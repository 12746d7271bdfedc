// Asking the window system what SDL does not tell. Kept apart from the
// engine's headers: Xlib's macros (None, Success, ...) would clash with them.
#include <SDL.h>
#include <SDL_syswm.h>

#include "engine/platform/desktop/window.h"

#ifdef J36_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace eng::desktop {

#ifdef J36_HAVE_X11
namespace {
int ignoreXError(Display*, XErrorEvent*) { return 0; }

/// The window a running manager names on the root (and on itself), or None.
::Window supportingWindow(Display* d, ::Window w, Atom check) {
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    ::Window found = None;
    if (XGetWindowProperty(d, w, check, 0, 1, False, XA_WINDOW, &type, &format, &n, &after, &data) == Success &&
        type == XA_WINDOW && format == 32 && n == 1 && data)
        found = *reinterpret_cast<::Window*>(data);
    if (data) XFree(data);
    return found;
}
}  // namespace
#endif

bool windowManagerPresent(SDL_Window* window) {
    if (!window) return true;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return true;
#ifdef J36_HAVE_X11
    if (info.subsystem == SDL_SYSWM_X11) {
        Display* d = info.info.x11.display;
        const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
        if (check == None) return false;
        // A manager that quit may leave the root's note behind: the window it
        // names must exist and name itself.
        XSync(d, False);
        auto* previous = XSetErrorHandler(ignoreXError);
        const ::Window child = supportingWindow(d, DefaultRootWindow(d), check);
        const bool alive = child != None && supportingWindow(d, child, check) == child;
        XSync(d, False);
        XSetErrorHandler(previous);
        return alive;
    }
#endif
    return true;
}

}  // namespace eng::desktop

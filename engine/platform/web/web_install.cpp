/*
 * Forwards each call to the page's window.j36Install and keeps no state; without that object
 * nothing is offered and ask() does nothing.
 */
#include "engine/platform/web/web_install.h"

#include <emscripten/emscripten.h>

namespace eng {

namespace {

EM_JS(int, j36_install_offered, (), { return window.j36Install && window.j36Install.offered() ? 1 : 0; });
EM_JS(void, j36_install_ask, (), {
    if (window.j36Install) window.j36Install.ask();
});

}  // namespace

bool WebInstall::offered() const { return j36_install_offered() != 0; }
void WebInstall::ask() { j36_install_ask(); }

}  // namespace eng

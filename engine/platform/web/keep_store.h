#pragma once
// The browser may clear a site's storage when space runs low, unless the site
// asked to keep it and the browser agreed (navigator.storage.persist). The
// game asks when it runs installed (from the home screen, at start) and after
// the first won level of a run (Engine::onProgressToKeep). A refusal becomes
// the engine's platform note, which the settings screen shows. Main thread only.

namespace eng {

class Engine;

namespace web {

/// Wires the asking to the engine (which must outlive the page) and asks now when installed.
void keepStore(Engine& e);

}  // namespace web
}  // namespace eng

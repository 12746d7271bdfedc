#pragma once
// The page around the game: touch, mouse and keys on the canvas become the
// engine's pointer (one primary finger; a second one is ignored, as on the
// desktop), and the page's lifecycle reaches the engine: a hidden tab
// flushes the store, counts as a suspend and pauses the main loop (no
// frames, no music: the audio context is suspended by web_audio); pagehide
// flushes the store. Touches are taken with preventDefault, so a drag never
// scrolls, zooms or pulls the page to refresh. Main thread only.
#include <string>

namespace eng {

class Engine;

namespace web {

/// Wires the page's events to the engine (which must outlive the page).
void connectPage(Engine& e, const std::string& canvasSelector);
/// True while the tab is hidden.
bool pageHidden();

}  // namespace web
}  // namespace eng

#pragma once
// One tab plays. Two tabs of the same game each holding the store in memory
// would overwrite each other's progress (a win in one tab, the old balance
// written back by the other), so the game runs in the tab that holds the
// origin's play lock (Web Locks). A tab opened while another plays starts
// nothing and says "The game is open in another tab." with a "Play here"
// button; taking over moves the lock to this tab, which only then opens the
// store (so it reads what the other tab wrote), after the other tab said
// over a BroadcastChannel that it stopped (or half a second passed). The tab
// that loses the lock stops at once: no more frames and no more writes, and
// its own "Play here" reloads the page, which reads the store afresh.
//
// Before the game starts, the page's start hook runs (window.j36BeforeStart,
// a function returning a promise: the offline copy's switch to a new
// version lives there), so a new version never arrives mid-level.
// Without Web Locks (an old browser, a page that is not a secure context)
// the game starts at once. Main thread only.
#include <functional>

namespace eng::web {

/// Runs `start` once this tab may play, and `lost` when another tab took over
/// (after this tab had started). Both are called on the main thread.
void claimPlay(std::function<void()> start, std::function<void()> lost);

}  // namespace eng::web

#pragma once
// A queue of actions due at engine times, run from an SDK's pump(). It is how
// the ad and consent SDKs get their completions and events onto the main
// thread inside the engine's frame, never inside the call that asked.
//
// run(now) runs, in order of due time and then of posting, every action that
// was posted before this run and is due at `now`; an action posted while run()
// is going waits for the next run, even when it is already due, so a handler
// that asks for something again cannot spin inside one frame. Main thread only.
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace eng::ads {

class EventQueue {
public:
    /// Due at engine time `at` (seconds).
    void post(double at, std::function<void()> fn) { items_.push_back({at, seq_++, std::move(fn)}); }
    /// Due at the next run.
    void post(std::function<void()> fn) { post(-std::numeric_limits<double>::infinity(), std::move(fn)); }

    /// Returns how many actions ran.
    int run(double now) {
        const std::uint64_t limit = seq_;
        int ran = 0;
        for (;;) {
            // The earliest due item posted before this run; small queues, so a scan is fine.
            std::size_t best = items_.size();
            for (std::size_t i = 0; i < items_.size(); ++i) {
                const Item& it = items_[i];
                if (it.seq >= limit || it.at > now) continue;
                if (best == items_.size() || it.at < items_[best].at ||
                    (it.at == items_[best].at && it.seq < items_[best].seq))
                    best = i;
            }
            if (best == items_.size()) return ran;
            std::function<void()> fn = std::move(items_[best].fn);
            items_.erase(items_.begin() + std::ptrdiff_t(best));
            if (fn) fn();
            ++ran;
        }
    }

    std::size_t size() const { return items_.size(); }
    /// Engine time of the earliest action (-infinity: at the next run;
    /// +infinity: none), so the owner knows when the next run has work.
    double nextDue() const {
        double t = std::numeric_limits<double>::infinity();
        for (const Item& it : items_) t = it.at < t ? it.at : t;
        return t;
    }
    void clear() { items_.clear(); }

private:
    struct Item {
        double at;
        std::uint64_t seq;
        std::function<void()> fn;
    };
    std::vector<Item> items_;
    std::uint64_t seq_ = 0;
};

}  // namespace eng::ads

#include "engine/routine/routine.h"

#include <algorithm>
#include <cassert>
#include <limits>

#include "engine/core/clock.h"

namespace eng {

namespace {

// Frames of ended routines, kept by size for the next routine of that size.
// Per thread (each engine runs on one); a few are enough: frames are reused
// as soon as the routine that owned one ends.
struct FramePool {
    static constexpr int kSlots = 8;
    void* frame[kSlots] = {};
    std::size_t size[kSlots] = {};
    int count = 0;
    bool closed = false;  // the thread is ending: frames freed from now on go straight back
    ~FramePool() {
        for (int i = 0; i < count; ++i) ::operator delete(frame[i]);  // unsized: clang does not declare the sized form by default
        count = 0;
        closed = true;
    }
};
thread_local FramePool tFrames;

}  // namespace

void* Routine::promise_type::operator new(std::size_t n) {
    FramePool& pool = tFrames;
    for (int i = pool.count - 1; i >= 0; --i)
        if (pool.size[i] == n) {
            void* p = pool.frame[i];
            --pool.count;
            pool.frame[i] = pool.frame[pool.count];
            pool.size[i] = pool.size[pool.count];
            return p;
        }
    return ::operator new(n);
}

void Routine::promise_type::operator delete(void* p, std::size_t n) noexcept {
    FramePool& pool = tFrames;
    if (!pool.closed && pool.count < FramePool::kSlots) {
        pool.frame[pool.count] = p;
        pool.size[pool.count] = n;
        ++pool.count;
        return;
    }
    ::operator delete(p);
}

namespace {
// Sums of 1/60 s frames fall a hair short of round waits (60 frames can be
// 0.9999999999999 s); this slack keeps a 1 s wait at 60 frames, not 61.
constexpr double kTimeSlack = 1e-6;
}  // namespace

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = {};
    }
    return *this;
}

Routine::~Routine() {
    // Only a routine never handed to start() still owns its frame here.
    if (h_) h_.destroy();
}

void SecondsAwaiter::await_suspend(Routine::Handle h) {
    assert(h.promise().owner && "co_await seconds() in a routine that was not started with Routines::start");
    h.promise().owner->waitSeconds(h, seconds);
}

void EndOfFrameAwaiter::await_suspend(Routine::Handle h) {
    assert(h.promise().owner && "co_await endOfFrame() in a routine that was not started with Routines::start");
    h.promise().owner->waitEndOfFrame(h);
}

Routines::~Routines() { stopAll(); }

std::uint64_t Routines::start(Routine r) {
    Routine::Handle h = r.release();
    if (!h) return 0;
    h.promise().owner = this;
    const std::uint64_t id = nextId_++;
    h.promise().id = id;
    return resume(h) ? id : 0;
}

bool Routines::resume(Routine::Handle h) {
    runningStack_.push_back(h);
    h.resume();
    runningStack_.pop_back();
    const std::uint64_t id = h.promise().id;
    auto asked = std::find(stopAfterSuspend_.begin(), stopAfterSuspend_.end(), id);
    const bool stopNow = asked != stopAfterSuspend_.end();
    if (stopNow) stopAfterSuspend_.erase(asked);
    if (h.done()) {
        h.destroy();
        return false;
    }
    if (stopNow) {
        stop(id);  // it is parked in a wait list now, where stop() can reach it
        return false;
    }
    return true;
}

void Routines::waitSeconds(Routine::Handle h, double s) {
    timed_.push_back({h, clock_.now() + std::max(0.0, s), clock_.frame()});
}

void Routines::waitEndOfFrame(Routine::Handle h) { endOfFrame_.push_back(h); }

double Routines::nextDue() const {
    double t = std::numeric_limits<double>::infinity();
    for (const auto h : endOfFrame_)
        if (h) return clock_.now();
    for (const Waiting& w : timed_)
        if (w.h && w.until < t) t = w.until;
    return t;
}

void Routines::resumeTimed() {
    if (timed_.empty()) return;
    const double now = clock_.now();
    const std::uint64_t frame = clock_.frame();
    // Waits that begin while this runs (re-registrations included) land in the
    // fresh timed_, behind the ones still waiting: order of waiting is kept.
    // The two lists trade places rather than being moved, so each keeps its
    // room and a steady frame allocates nothing.
    resumingTimed_.clear();
    resumingTimed_.swap(timed_);
    for (std::size_t i = 0; i < resumingTimed_.size(); ++i) {
        Waiting w = resumingTimed_[i];
        if (!w.h) continue;  // stopped meanwhile
        if (w.frame < frame && now + kTimeSlack >= w.until) {
            resumingTimed_[i].h = {};
            resume(w.h);
        }
    }
    // What is left in resumingTimed_ still waits (and stayed reachable by stop()).
    std::erase_if(resumingTimed_, [](const Waiting& w) { return !w.h; });
    resumingTimed_.insert(resumingTimed_.end(), timed_.begin(), timed_.end());
    timed_.swap(resumingTimed_);
    resumingTimed_.clear();
}

void Routines::resumeEndOfFrame() {
    if (endOfFrame_.empty()) return;
    resumingEndOfFrame_.clear();
    resumingEndOfFrame_.swap(endOfFrame_);
    for (std::size_t i = 0; i < resumingEndOfFrame_.size(); ++i) {
        Routine::Handle h = resumingEndOfFrame_[i];
        if (!h) continue;
        resumingEndOfFrame_[i] = {};
        resume(h);
    }
    resumingEndOfFrame_.clear();
}

void Routines::stop(std::uint64_t id) {
    if (id == 0) return;
    for (Routine::Handle h : runningStack_)
        if (h.promise().id == id) {
            // Destroying a coroutine from inside itself is undefined; finish the job when it suspends.
            if (std::find(stopAfterSuspend_.begin(), stopAfterSuspend_.end(), id) == stopAfterSuspend_.end())
                stopAfterSuspend_.push_back(id);
            return;
        }
    auto kill = [&](Routine::Handle& h) {
        if (h && h.promise().id == id) {
            Routine::Handle dead = h;
            h = {};
            dead.destroy();
            return true;
        }
        return false;
    };
    for (auto* list : {&timed_, &resumingTimed_})
        for (auto& w : *list)
            if (kill(w.h)) break;
    for (auto* list : {&endOfFrame_, &resumingEndOfFrame_})
        for (auto& h : *list)
            if (kill(h)) break;
    std::erase_if(timed_, [](const Waiting& w) { return !w.h; });
    std::erase_if(endOfFrame_, [](const Routine::Handle& h) { return !h; });
}

void Routines::stopAll() {
    std::vector<std::uint64_t> ids;
    for (auto* list : {&timed_, &resumingTimed_})
        for (auto& w : *list)
            if (w.h) ids.push_back(w.h.promise().id);
    for (auto* list : {&endOfFrame_, &resumingEndOfFrame_})
        for (auto& h : *list)
            if (h) ids.push_back(h.promise().id);
    for (Routine::Handle h : runningStack_) ids.push_back(h.promise().id);
    for (std::uint64_t id : ids) stop(id);
}

bool Routines::isLive(std::uint64_t id) const {
    if (id == 0) return false;
    for (auto* list : {&timed_, &resumingTimed_})
        for (auto& w : *list)
            if (w.h && w.h.promise().id == id) return true;
    for (auto* list : {&endOfFrame_, &resumingEndOfFrame_})
        for (auto& h : *list)
            if (h && h.promise().id == id) return true;
    for (Routine::Handle h : runningStack_)
        if (h.promise().id == id) return true;
    return false;
}

bool Routines::running(std::uint64_t id) const {
    if (std::find(stopAfterSuspend_.begin(), stopAfterSuspend_.end(), id) != stopAfterSuspend_.end()) return false;
    return isLive(id);
}

int Routines::count() const {
    int n = 0;
    for (auto* list : {&timed_, &resumingTimed_})
        for (auto& w : *list) n += bool(w.h);
    for (auto* list : {&endOfFrame_, &resumingEndOfFrame_})
        for (auto& h : *list) n += bool(h);
    n += int(runningStack_.size()) - int(stopAfterSuspend_.size());
    return n;
}

}  // namespace eng

#pragma once
// Routines: C++20 coroutines resumed by the engine on the main thread.
//
//   eng::Routine Splash(Game* g) { co_await eng::seconds(1); g->home(); }
//   engine.routines().start(Splash(this));
//
// start() runs the routine at once up to its first co_await. Routines waiting
// on seconds resume in frame step 4 of the first frame at which the clock has
// reached the end of the wait (in the order they began waiting; a wait never
// ends in the frame step it began in, so seconds(0) means "next frame"), those
// waiting for endOfFrame in step 8 (a routine that waits for the end of the
// frame again while step 8 runs resumes in the next frame's step 8). A
// finished routine is destroyed at once. stop() may be called from anywhere,
// a routine stopping itself included (it is destroyed when it next suspends). Per the core guidelines: no capturing
// coroutine lambdas, no reference parameters (pass pointers or values).
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

namespace eng {

class Routines;

class Routine {
public:
    struct promise_type {
        Routines* owner = nullptr;
        std::uint64_t id = 0;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
        // A routine started again and again (a looping hint, a repeated
        // effect) reuses the frame of one that ended: see FramePool.
        static void* operator new(std::size_t n);
        static void operator delete(void* p, std::size_t n) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();
    Handle release() { auto h = h_; h_ = {}; return h; }

private:
    explicit Routine(Handle h) : h_(h) {}
    Handle h_;
};

struct SecondsAwaiter {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};
struct EndOfFrameAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

/// Waits this many seconds of engine time (at least until the next frame's step 4).
inline SecondsAwaiter seconds(double s) { return {s}; }
/// Waits until the end of the current frame (step 8).
inline EndOfFrameAwaiter endOfFrame() { return {}; }

class Clock;

class Routines {
public:
    explicit Routines(const Clock& clock) : clock_(clock) {}
    ~Routines();
    /// Starts a routine; returns its id (0 if it finished before its first wait).
    std::uint64_t start(Routine r);
    /// Stops and destroys a running routine. No-op for unknown ids.
    void stop(std::uint64_t id);
    void stopAll();
    bool running(std::uint64_t id) const;
    int count() const;

    /// Engine time of the earliest resume (routines waiting for the end of
    /// a frame count as due now); +infinity when none waits.
    double nextDue() const;

    /// Frame step 4.
    void resumeTimed();
    /// Frame step 8.
    void resumeEndOfFrame();

    // Awaiter hooks.
    void waitSeconds(Routine::Handle h, double s);
    void waitEndOfFrame(Routine::Handle h);

private:
    struct Waiting {
        Routine::Handle h;
        double until;
        std::uint64_t frame;  ///< clock frame at which the wait began
    };
    bool resume(Routine::Handle h);  // false when the routine finished (and was destroyed)
    bool isLive(std::uint64_t id) const;
    const Clock& clock_;
    // Routines waiting are in exactly one of these; the resuming_ lists hold
    // what resumeTimed/resumeEndOfFrame took out and have not resumed yet, so
    // that stop() can reach them too. Stopped entries are nulled, not erased.
    std::vector<Waiting> timed_, resumingTimed_;
    std::vector<Routine::Handle> endOfFrame_, resumingEndOfFrame_;
    std::vector<Routine::Handle> runningStack_;  ///< routines inside resume() right now
    std::vector<std::uint64_t> stopAfterSuspend_;  ///< stop() asked from inside a running routine
    std::uint64_t nextId_ = 1;
};

}  // namespace eng

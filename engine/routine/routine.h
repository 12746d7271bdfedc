#pragma once
// Routines: C++20 coroutines resumed by the engine on the main thread.
//
//   eng::Routine Splash(Game* g) { co_await eng::seconds(1); g->home(); }
//   engine.routines().start(Splash(this));
//
// start() runs the routine at once up to its first co_await. Routines waiting
// on seconds resume in frame step 4 (in the order they began waiting), those
// waiting for endOfFrame in step 8. Per the core guidelines: no capturing
// coroutine lambdas, no reference parameters (pass pointers or values).
#include <coroutine>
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
    };
    void resume(Routine::Handle h);
    const Clock& clock_;
    std::vector<Waiting> timed_;
    std::vector<Routine::Handle> endOfFrame_;
    std::uint64_t nextId_ = 1;
};

}  // namespace eng

#pragma once
// How a controller says what happened without knowing who listens.
//
// A Signal is an event its owner emits; listeners subscribe once, while the
// scene is built, and run inside emit(), in the order they subscribed, on the
// same frame and at the same point in it as the emitter: an event is a call,
// only the caller no longer names the callee. Emitting allocates nothing.
//
// A Query is the other way round: a question the owner asks of whoever
// answers it (one answerer at a time), with the owner's own fallback while
// nobody does.
//
// A listener or answerer that goes away first takes itself off
// (unsubscribe / withdraw with the pointer it subscribed with). Main thread
// only.
#include <cstddef>
#include <vector>

namespace j36 {

template <class... Args>
class Signal {
public:
    using Handler = void (*)(void* listener, Args...);

    void subscribe(void* listener, Handler handler) { listeners_.push_back({listener, handler}); }
    /// Subscribes a member function of the listener taking the event's arguments.
    template <auto Method, class T>
    void subscribe(T& listener) {
        subscribe(&listener, [](void* l, Args... args) { (static_cast<T*>(l)->*Method)(args...); });
    }
    /// Takes off every subscription of this listener.
    void unsubscribe(const void* listener) {
        std::erase_if(listeners_, [listener](const Listener& x) { return x.listener == listener; });
    }
    void emit(Args... args) const {
        // By index and by copy: a listener may subscribe another while this runs.
        for (std::size_t i = 0; i < listeners_.size(); ++i) {
            const Listener x = listeners_[i];
            x.handler(x.listener, args...);
        }
    }
    bool empty() const { return listeners_.empty(); }

private:
    struct Listener {
        void* listener;
        Handler handler;
    };
    std::vector<Listener> listeners_;
};

template <class R>
class Query {
public:
    using Answer = R (*)(const void* answerer);

    void answer(const void* answerer, Answer a) {
        answerer_ = answerer;
        answer_ = a;
    }
    /// Stops answering, if this answerer is the one answering.
    void withdraw(const void* answerer) {
        if (answerer_ != answerer) return;
        answerer_ = nullptr;
        answer_ = nullptr;
    }
    R ask(R unanswered) const { return answer_ ? answer_(answerer_) : unanswered; }

private:
    const void* answerer_ = nullptr;
    Answer answer_ = nullptr;
};

}  // namespace j36

// Timed sequences: C++20 coroutines hosted by a component.
//
//   Sequence Blink(Ref<Image> image) { co_await WaitSeconds(0.5f); ...; co_await NextFrame(); }
//   StartSequence(hostComponent, Blink(image));
//
// A sequence runs at once up to its first wait, then is resumed by the engine in the frame its
// wait is over. The host's destruction ends it (its frame is destroyed, the rest never runs).
#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <type_traits>

#include "engine/core/Object.h"

namespace engine {

class Component;

class Sequence {
public:
    struct promise_type {
        enum class Wait { None, Seconds, Frame, Until };
        Wait wait = Wait::None;
        float resumeAt = 0;   // game clock
        int resumeFrame = 0;  // frame counter
        std::function<bool()> until;

        Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : m_handle(h) {}
    Sequence(Sequence&& other) noexcept : m_handle(other.m_handle) { other.m_handle = {}; }
    Sequence& operator=(Sequence&& other) noexcept;
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence();

    bool IsDone() const { return !m_handle || m_handle.done(); }
    Handle Release() {
        Handle h = m_handle;
        m_handle = {};
        return h;
    }

private:
    Handle m_handle;
};

// Waits for seconds of game clock (resumes in the first frame at or after the time).
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Waits for the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Waits until the predicate holds (checked once a frame). GCC 12 may destroy the temporaries of a
// co_await expression twice, so the awaiter is trivially destructible (the predicate is parked in a
// side table) and callers name it: `WaitUntil done([&] { ... }); co_await done;`.
struct WaitUntil {
    uint64_t id;
    explicit WaitUntil(std::function<bool()> predicate);
    bool await_ready() const;
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept;
};
static_assert(std::is_trivially_destructible_v<WaitUntil>);

// Hands a started sequence to the scheduler, hosted by `host`. A sequence that already finished
// is simply dropped. A sequence whose host is null is ended at once.
void StartSequence(Component* host, Sequence sequence);

class SequenceScheduler {
public:
    // Resumes every sequence whose wait is over; ends those whose host is gone. Engine, frame step 6.
    static void Update();
    static std::size_t Count();
    static void Clear();
};

}  // namespace engine

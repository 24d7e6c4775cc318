/*
 * Runs coroutines in steps, at most one resume per frame for a scheduled sequence. An awaiter
 * records in the coroutine's promise what it waits for, StartSequence puts the handle into a list
 * kept in the current EngineState, and Update checks the promise against the clock, the frame
 * counter or a predicate before it resumes the coroutine. Until StartSequence takes it, a Sequence
 * object owns the coroutine frame; afterwards the list entry does, and Update or Clear destroys
 * it.
 */
#include "engine/anim/Sequence.h"

#include <exception>
#include <unordered_map>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/core/EngineState.h"
#include "engine/core/Guard.h"
#include "engine/core/Time.h"
#include "engine/scene/Component.h"

namespace engine {

namespace {
struct Entry {
    Ref<Component> host;
    // Owned by the entry, but a coroutine handle frees nothing by itself: destroy it before
    // dropping the entry. A null handle marks an entry that Update will erase.
    Sequence::Handle handle;
};
struct Sequences {
    std::vector<Entry> entries;
    // Predicates of WaitUntil awaiters between their construction and their suspension.
    std::unordered_map<uint64_t, std::function<bool()>> parked;
};
std::vector<Entry>& Entries() { return EngineState::Current().Get<Sequences>().entries; }
}  // namespace

// The exception goes to the log instead of out of resume(). The coroutine then reaches its final
// suspend point and counts as done.
void Sequence::promise_type::unhandled_exception() { Guard::LogFailure("timed sequence", std::current_exception()); }

Sequence& Sequence::operator=(Sequence&& other) noexcept {
    if (this != &other) {
        if (m_handle) m_handle.destroy();
        m_handle = other.m_handle;
        other.m_handle = {};
    }
    return *this;
}

Sequence::~Sequence() {
    if (m_handle) m_handle.destroy();
}

void WaitSeconds::await_suspend(Sequence::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = Sequence::promise_type::Wait::Seconds;
    p.resumeAt = Time::GetTime() + seconds;
}

void NextFrame::await_suspend(Sequence::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = Sequence::promise_type::Wait::Frame;
    p.resumeFrame = Time::GetFrameCount() + 1;
}

namespace {
std::unordered_map<uint64_t, std::function<bool()>>& ParkedPredicates() {
    return EngineState::Current().Get<Sequences>().parked;
}
uint64_t s_nextPredicateId = 1;
}  // namespace

WaitUntil::WaitUntil(std::function<bool()> predicate) : id(s_nextPredicateId++) {
    ParkedPredicates()[id] = std::move(predicate);
}

// An id that is no longer parked counts as ready, so a second co_await on the same WaitUntil goes
// straight on. A condition that already holds causes no suspension.
bool WaitUntil::await_ready() const {
    auto& parked = ParkedPredicates();
    auto it = parked.find(id);
    return it == parked.end() || !it->second || it->second();
}

void WaitUntil::await_suspend(Sequence::Handle h) const {
    auto& p = h.promise();
    p.wait = Sequence::promise_type::Wait::Until;
    auto& parked = ParkedPredicates();
    auto it = parked.find(id);
    if (it != parked.end()) {
        // In the promise the predicate lives as long as the coroutine frame, and Update can call
        // it without the table.
        p.until = std::move(it->second);
        parked.erase(it);
    } else {
        p.until = nullptr;
    }
}

// Needed when await_ready returned true: await_suspend did not run then, so the predicate is still
// parked. After a real suspension there is nothing left to erase.
void WaitUntil::await_resume() const noexcept { ParkedPredicates().erase(id); }

void StartSequence(Component* host, Sequence sequence) {
    if (sequence.IsDone()) return;
    if (!host || host->IsDestroyRequested()) return;  // ~Sequence ends it
    // Release empties the parameter, whose destructor would otherwise destroy the frame the list
    // now owns.
    Entries().push_back({Ref<Component>(host), sequence.Release()});
    Time::RequestNextFrame();  // the scheduler sees its wait from then on
}

void SequenceScheduler::Update() {
    auto& entries = Entries();
    // Sequences started while resuming others join the list and are checked from the next frame.
    std::size_t count = entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        Entry& e = entries[i];
        if (!e.handle) continue;
        Component* host = e.host.Get();
        if (!host || host->IsDestroyRequested()) {
            e.handle.destroy();
            e.handle = {};
            continue;
        }
        auto& p = e.handle.promise();
        bool ready = false;
        switch (p.wait) {
            case Sequence::promise_type::Wait::None:
                ready = true;
                break;
            case Sequence::promise_type::Wait::Seconds:
                ready = Time::GetTime() >= p.resumeAt;
                break;
            case Sequence::promise_type::Wait::Frame:
                ready = Time::GetFrameCount() >= p.resumeFrame;
                break;
            case Sequence::promise_type::Wait::Until:
                // A condition that throws ends the wait (and is logged).
                if (!Guard::Run("timed sequence condition", [&] { ready = !p.until || p.until(); })) ready = true;
                break;
        }
        // Pausing does not shift the wait: one due at 2.5 whose host is active again at 4.0 is
        // ready in the next Update. A predicate is still called during the pause.
        if (!host->IsActiveAndEnabled()) ready = false;  // paused while the host is inactive
        if (!ready) continue;
        // Reset before resuming, because the next awaiter writes its own wait here during
        // resume().
        p.wait = Sequence::promise_type::Wait::None;
        Sequence::Handle h = e.handle;
        h.resume();  // may push to entries: do not hold references across this
        if (h.done()) {
            h.destroy();
            // Only cleared, not erased, so that the indices of the running loop stay valid.
            entries[i].handle = {};
        }
    }
    std::erase_if(entries, [](const Entry& e) { return !e.handle; });
    // The frames the waits need: a still screen sleeps until the first of them.
    for (const Entry& e : entries) {
        const Component* host = e.host.Get();
        if (!host || !host->IsActiveAndEnabled()) continue;
        const auto& p = e.handle.promise();
        if (p.wait == Sequence::promise_type::Wait::Seconds) Time::RequestFrameAt(p.resumeAt);
        else Time::RequestNextFrame();
    }
}

std::size_t SequenceScheduler::Count() { return Entries().size(); }

void SequenceScheduler::Clear() {
    for (auto& e : Entries())
        if (e.handle) e.handle.destroy();
    Entries().clear();
}

}  // namespace engine

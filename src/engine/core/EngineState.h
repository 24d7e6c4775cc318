// The state of the engine's subsystems that sit behind static facades (tweens, input, clocks, the
// preference store, registries, caches, loads, service clients; docs/ARCHITECTURE.md lists them):
// one object, owned by the running Engine, so that two engines one after the other share nothing.
// A subsystem asks for its part with EngineState::Current().Get<T>(); the part is made on its
// first use in that state and destroyed with it, in reverse order of making. The engine makes its
// state first thing and destroys its parts in Shutdown while it is still the current one, before
// the backend and SDL go (textures and fonts die while their renderer and libraries are still
// there). Code that runs with no engine (one part under test, tools) gets a detached state of its
// own, kept until exit.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace engine {

class EngineState {
public:
    EngineState() = default;
    ~EngineState();
    EngineState(const EngineState&) = delete;
    EngineState& operator=(const EngineState&) = delete;

    // The running engine's state, or the detached one when no engine runs.
    static EngineState& Current();

    // Lock-free once the part is made: the facades ask for it many times a frame.
    template <class T>
    T& Get() {
        const std::size_t slot = SlotOf<T>();
        if (void* part = m_parts[slot].load(std::memory_order_acquire)) return *static_cast<T*>(part);
        std::lock_guard<std::mutex> guard(m_lock);
        void* part = m_parts[slot].load(std::memory_order_relaxed);
        if (!part) {
            part = new T();
            m_destroy[slot] = [](void* p) { delete static_cast<T*>(p); };
            m_order.push_back(slot);
            m_parts[slot].store(part, std::memory_order_release);
        }
        return *static_cast<T*>(part);
    }

    // How many parts have been made in this state.
    std::size_t PartCount() const;
    // Destroys the parts now, in reverse order of making (the engine does it while this state is
    // still the current one, so a part that goes may still use the facades of this engine).
    void DestroyParts();

private:
    static constexpr std::size_t MAX_PARTS = 48;

    // One slot number per part type, the same in every state.
    template <class T>
    static std::size_t SlotOf() {
        static const std::size_t slot = s_nNextSlot++;
        if (slot >= MAX_PARTS) std::abort();  // more part types than slots: raise MAX_PARTS
        return slot;
    }
    static inline std::atomic<std::size_t> s_nNextSlot{0};

    mutable std::mutex m_lock;
    std::array<std::atomic<void*>, MAX_PARTS> m_parts{};
    std::array<void (*)(void*), MAX_PARTS> m_destroy{};
    std::vector<std::size_t> m_order;  // slots in order of making
};

}  // namespace engine

// The state of the engine's subsystems that sit behind static facades (tweens, sequences, input,
// the resource cache): one object, owned by the running Engine, so that two engines one after the
// other share nothing. A subsystem asks for its part with EngineState::Current().Get<T>(); the part
// is made on its first use in that state and destroyed with it, in reverse order of making. The
// engine makes its state first thing and destroys it in Shutdown, before the backend and SDL go
// (textures and fonts die while their renderer and libraries are still there). Code that runs with
// no engine (one part under test, tools) gets a detached state of its own, kept until exit.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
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

    template <class T>
    T& Get() {
        const std::size_t slot = SlotOf<T>();
        std::lock_guard<std::mutex> guard(m_lock);
        if (slot >= m_slots.size()) m_slots.resize(slot + 1);
        if (!m_slots[slot]) {
            m_slots[slot] = Part(new T(), PartDeleter{[](void* p) { delete static_cast<T*>(p); }});
            m_order.push_back(slot);
        }
        return *static_cast<T*>(m_slots[slot].get());
    }

    // How many parts have been made in this state.
    std::size_t PartCount() const;

private:
    struct PartDeleter {
        void (*destroy)(void*) = nullptr;
        void operator()(void* p) const {
            if (destroy) destroy(p);
        }
    };
    using Part = std::unique_ptr<void, PartDeleter>;

    // One slot number per part type, the same in every state.
    template <class T>
    static std::size_t SlotOf() {
        static const std::size_t slot = s_nNextSlot++;
        return slot;
    }
    static inline std::atomic<std::size_t> s_nNextSlot{0};

    mutable std::mutex m_lock;
    std::vector<Part> m_slots;
    std::vector<std::size_t> m_order;  // slots in order of making
};

}  // namespace engine

#include "engine/core/EngineState.h"

#include "engine/core/Engine.h"

namespace engine {

EngineState::~EngineState() { DestroyParts(); }

void EngineState::DestroyParts() {
    // Reverse order of making: a part made later may use one made earlier while it goes. A part
    // made again while another goes is destroyed in turn.
    while (true) {
        void* part = nullptr;
        void (*destroy)(void*) = nullptr;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_order.empty()) break;
            const std::size_t slot = m_order.back();
            m_order.pop_back();
            part = m_parts[slot].exchange(nullptr);
            destroy = m_destroy[slot];
        }
        if (part && destroy) destroy(part);
    }
}

EngineState& EngineState::Current() {
    if (Engine* engine = Engine::Get())
        if (EngineState* state = engine->GetState()) return *state;
    static EngineState detached;
    return detached;
}

std::size_t EngineState::PartCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_order.size();
}

}  // namespace engine

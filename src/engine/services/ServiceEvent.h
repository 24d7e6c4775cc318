// An event of a service client: handlers are added and removed on the main thread and always run
// there, whichever thread raises the event. A raise on the main thread runs the handlers at once;
// a raise on another thread is queued (MainThreadQueue) and runs at the next drain, with the
// handlers present at that moment. A queued raise whose event has been destroyed meanwhile (the ad
// object was released) is dropped. Handlers bound to a destroyed owner are skipped; each handler
// runs in its own guard.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/EngineLog.h"
#include "engine/core/Guard.h"
#include "engine/services/MainThreadQueue.h"

namespace engine {

template <class... Args>
class ServiceEvent {
public:
    using Handler = Callback<Args...>;

    ServiceEvent() : m_state(std::make_shared<State>()) {}
    ServiceEvent(const ServiceEvent&) = delete;
    ServiceEvent& operator=(const ServiceEvent&) = delete;

    // Adding a handler that is already present does nothing.
    void Add(const Handler& handler) {
        if (handler.IsEmpty()) return;
        for (const auto& h : m_state->handlers)
            if (h == handler) return;
        m_state->handlers.push_back(handler);
    }
    void Remove(const Handler& handler) {
        auto& list = m_state->handlers;
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (*it == handler) {
                list.erase(it);
                return;
            }
        }
    }
    void Clear() { m_state->handlers.clear(); }
    std::size_t Count() const { return m_state->handlers.size(); }

    // Any thread.
    void Raise(Args... args) const {
        std::weak_ptr<State> weak = m_state;
        auto values = std::make_shared<std::tuple<Args...>>(std::move(args)...);
        MainThreadQueue::RunOnMainThread([weak, values] {
            std::shared_ptr<State> state = weak.lock();
            if (!state) return;
            const std::vector<Handler> snapshot = state->handlers;
            for (const auto& handler : snapshot) {
                Guard::Run("service event handler",
                           [&] { std::apply([&handler](const auto&... v) { handler(v...); }, *values); });
            }
        });
    }

private:
    struct State {
        std::vector<Handler> handlers;
    };
    std::shared_ptr<State> m_state;
};

}  // namespace engine

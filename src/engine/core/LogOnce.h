// A log line written once: the first Error/Warning/Exception through it reaches the engine log,
// later ones are dropped until Reset (a failure that repeats every frame is told once). A text
// given as a callable is made only when it is written. Safe to use from any thread.
#pragma once

#include <atomic>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/core/EngineLog.h"

namespace engine {

class LogOnce {
public:
    LogOnce() = default;
    LogOnce(const LogOnce& other) : m_bLogged(other.HasLogged()) {}
    LogOnce& operator=(const LogOnce& other) {
        m_bLogged.store(other.HasLogged(), std::memory_order_relaxed);
        return *this;
    }

    // True when this call wrote the line.
    template <class T>
    bool Write(LogType type, T&& text) {
        if (m_bLogged.exchange(true, std::memory_order_relaxed)) return false;
        if constexpr (std::is_invocable_v<T>) EngineLog::Write(type, std::forward<T>(text)());
        else EngineLog::Write(type, std::string_view(text));
        return true;
    }
    template <class T>
    bool Error(T&& text) {
        return Write(LogType::Error, std::forward<T>(text));
    }
    template <class T>
    bool Warning(T&& text) {
        return Write(LogType::Warning, std::forward<T>(text));
    }

    bool HasLogged() const { return m_bLogged.load(std::memory_order_relaxed); }
    // The next line is written again (the failure ended, or a new attempt begins).
    void Reset() { m_bLogged.store(false, std::memory_order_relaxed); }

private:
    std::atomic<bool> m_bLogged{false};
};

}  // namespace engine

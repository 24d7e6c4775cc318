// A solver table built once: by whoever needs it first, or ahead in steps (on a thread of its own
// or between frames). Kept for the whole run and never destroyed, so a solve still running on a
// thread of its own at exit finds it in place.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

// Build: constructible from Args, bool Step(int64_t nPlacements) (any number when negative; true once
// finished), std::unique_ptr<const Table> Finish().
template <typename Table, typename Build>
class SolverTableStore {
public:
    template <typename... Args>
    const Table& Get(const Args&... args) {
        if (const Table* table = m_pReady.load(std::memory_order_acquire)) return *table;
        const std::lock_guard<std::mutex> lock(m_mutex);
        Advance(-1, args...);
        return *m_pReady.load(std::memory_order_relaxed);
    }

    // A step of at most nPlacements; true once the table is ready. Returns at once, without a
    // step, while another thread holds the build.
    template <typename... Args>
    bool TryStep(int64_t nPlacements, const Args&... args) {
        if (m_pReady.load(std::memory_order_acquire)) return true;
        const std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
        if (!lock.owns_lock()) return false;
        Advance(nPlacements, args...);
        return m_pReady.load(std::memory_order_relaxed) != nullptr;
    }

    // Steps until the table is ready or bStop is set, holding the build throughout (a solve
    // needing the table meanwhile waits for it); true once ready.
    template <typename... Args>
    bool BuildUnless(const std::atomic<bool>& bStop, int64_t nPlacements, const Args&... args) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        while (!m_pReady.load(std::memory_order_relaxed) && !bStop.load(std::memory_order_relaxed))
            Advance(nPlacements, args...);
        return m_pReady.load(std::memory_order_relaxed) != nullptr;
    }

private:
    // With the lock held.
    template <typename... Args>
    void Advance(int64_t nPlacements, const Args&... args) {
        if (m_pReady.load(std::memory_order_relaxed)) return;
        if (!m_pBuild) m_pBuild = std::make_unique<Build>(args...);
        if (!m_pBuild->Step(nPlacements)) return;
        m_pReady.store(m_pBuild->Finish().release(), std::memory_order_release);
        m_pBuild.reset();
    }

    std::mutex m_mutex;
    std::unique_ptr<Build> m_pBuild;  // while in progress
    std::atomic<const Table*> m_pReady{nullptr};
};

// Hands work from any thread to the main thread. Service clients (ads, leaderboards) may report
// on threads of their own; their events are queued here and run by Drain, which the frame loop
// calls once a frame (ServiceHooks), so that every handler runs on the main thread.
//
// RunOnMainThread runs at once when called on the main thread and queues otherwise. Each queued
// action runs inside its own guard: one that throws is logged and the rest still run.
#pragma once

#include <cstddef>
#include <functional>
#include <thread>

namespace engine {

class MainThreadQueue {
public:
    // Queues an action for the next Drain. Any thread.
    static void Post(std::function<void()> action);
    // Runs the action now on the main thread, or queues it when called from another thread.
    static void RunOnMainThread(std::function<void()> action);
    // Runs the actions queued so far, in order (those queued while draining wait for the next
    // call). Main thread only. Returns how many ran.
    static std::size_t Drain();
    static std::size_t PendingCount();
    // Drops whatever is queued (engine shutdown).
    static void Clear();

    static bool IsMainThread();
    // Makes the calling thread the main thread (the engine's thread; set when the hooks install).
    static void BindToCurrentThread();
    static std::thread::id GetMainThreadId();
};

}  // namespace engine

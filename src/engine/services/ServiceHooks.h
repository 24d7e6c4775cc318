// The per-frame work of the service clients, registered on the running engine once: queued client
// events are run on the main thread, and pending URL loads are advanced and delivered. Every
// service wrapper calls Install before it first needs either; installing again on the same engine
// does nothing. A new engine (tests start one per case) gets its own hook on the next Install.
#pragma once

namespace engine {

class ServiceHooks {
public:
    // False when no engine is running (nothing is then drained or polled until a later Install).
    static bool Install();
    static bool IsInstalled();
    // One pass of the hook's work, for code that runs without a frame loop.
    static void RunOnce();
};

}  // namespace engine

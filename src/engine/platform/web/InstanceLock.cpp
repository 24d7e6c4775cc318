// The browser's side of the one-copy lock: two tabs on one storage are two copies on one data
// folder. The page takes a Web Lock named after the storage before main runs (navigator.locks with
// ifAvailable, held by a promise that never settles, so the browser frees it when the tab goes) and
// leaves its answer in Module.instanceLock: "held", "other" (another tab has it) or nothing at all
// when the browser has no Web Locks.
#include <emscripten.h>

#include "engine/platform/InstanceLock.h"

namespace engine {

InstanceLock::Result InstanceLock::Acquire(const std::string& folder, std::string& detail) {
    const int state = EM_ASM_INT({
        var s = Module['instanceLock'];
        return s === 'held' ? 1 : s === 'other' ? 2 : 0;
    });
    if (state == 1) return Result::Acquired;
    if (state == 2) {
        detail = "another tab of the game is using the data folder " + folder;
        return Result::HeldByOther;
    }
    detail = "the page holds no lock on the storage";
    return Result::Unavailable;
}

void InstanceLock::Release() {}

}  // namespace engine

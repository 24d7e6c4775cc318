// One running copy of the game per data folder. Two copies on one folder would each raise the
// best score from their own cached copy of the preferences and overwrite each other's saves.
//
// The desktop build (desktop/InstanceLock.cpp) holds an advisory lock (flock) on
// "<folder>/instance.lock" for the life of the process; the kernel drops it when the process ends
// in any way, SIGKILL included, so a copy that was killed never leaves a stale lock behind. The
// browser build (web/InstanceLock.cpp) answers the same question for two tabs on one storage with
// the page's Web Lock.
#pragma once

#include <string>

namespace engine {

class InstanceLock {
public:
    static constexpr const char* FILE_NAME = "instance.lock";

    enum class Result {
        Acquired,     // this process is the one copy on the folder
        HeldByOther,  // another running copy holds the folder; `detail` says which
        Unavailable,  // no lock can be taken there (for example a read-only folder); `detail` says why
    };

    // Takes the folder's lock for this process (again a no-op when already held for that folder).
    static Result Acquire(const std::string& folder, std::string& detail);
    // Gives the lock back (tests; a process that ends releases it anyway).
    static void Release();
};

}  // namespace engine

#include "engine/platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

namespace {

struct Held {
    int fd = -1;
    std::string folder;
};

Held& State() {
    static Held held;
    return held;
}

std::string ReadHolder(int fd) {
    char buffer[32] = {};
    ssize_t n = pread(fd, buffer, sizeof(buffer) - 1, 0);
    std::string pid = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
    for (char c : pid)
        if (c < '0' || c > '9') return {};
    return pid;
}

}  // namespace

InstanceLock::Result InstanceLock::Acquire(const std::string& folder, std::string& detail) {
    Held& held = State();
    if (held.fd >= 0 && held.folder == folder) return Result::Acquired;
    Release();
    const std::string path = folder + "/" + FILE_NAME;
    // O_NOFOLLOW: a symlink planted in place of the lock file is not written through.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        detail = "cannot open " + path + ": " + std::strerror(errno);
        return Result::Unavailable;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        std::string pid = ReadHolder(fd);
        close(fd);
        if (error == EWOULDBLOCK) {
            detail = "another copy of the game" + (pid.empty() ? std::string() : " (process " + pid + ")") +
                     " is using the data folder " + folder;
            return Result::HeldByOther;
        }
        detail = "cannot lock " + path + ": " + std::strerror(error);
        return Result::Unavailable;
    }
    // The holder's process id, for the message a second copy prints; the lock itself is the flock.
    std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        // Only the message of a second copy is poorer for it.
    }
    held.fd = fd;
    held.folder = folder;
    return Result::Acquired;
}

void InstanceLock::Release() {
    Held& held = State();
    if (held.fd < 0) return;
    close(held.fd);  // drops the flock
    held.fd = -1;
    held.folder.clear();
}

}  // namespace engine

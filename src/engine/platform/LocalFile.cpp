/*
 * Reads a whole regular file into memory under an optional size cap, reporting each failure as an
 * outcome with a text. The data gathers in a local buffer and reaches the caller only after end of
 * file, so any outcome other than Read leaves the caller's vector empty.
 */
#include "engine/platform/LocalFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/platform/HttpTransfer.h"

namespace engine {

namespace {

// Closes the descriptor on every return path after a successful open.
struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) close(fd);
    }
};

}  // namespace

LocalFileRead ReadLocalFile(const std::string& path, std::size_t maxBytes, std::vector<uint8_t>& bytes) {
    using Outcome = LocalFileRead::Outcome;
    bytes.clear();
    // O_NONBLOCK: opening a FIFO with no writer would otherwise wait for one for good.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Saved at once, since later calls may overwrite errno.
        int error = errno;
        if (error == ENOENT || error == ENOTDIR) return {Outcome::Missing, "File not found: " + path};
        return {Outcome::Failed, "Cannot read file: " + path + ": " + std::strerror(error)};
    }
    FdCloser closer{fd};
    struct stat st {};
    // Asks about the open descriptor, not the path, so the file checked is the one that is read.
    if (fstat(fd, &st) != 0) return {Outcome::Failed, "Cannot read file: " + path + ": " + std::strerror(errno)};
    if (!S_ISREG(st.st_mode)) return {Outcome::NotRegular, "Not a file: " + path + " (only regular files are read)"};
    if (maxBytes > 0 && static_cast<std::size_t>(st.st_size) > maxBytes)
        return {Outcome::TooLarge, HttpSizeCapText(maxBytes)};
    // Read in chunks rather than trusting the size (a file may grow while it is read).
    std::vector<uint8_t> out;
    out.reserve(static_cast<std::size_t>(st.st_size));
    uint8_t chunk[64 * 1024];
    for (;;) {
        ssize_t got = read(fd, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return {Outcome::Failed, "Cannot read file: " + path + ": " + std::strerror(errno)};
        if (got == 0) break;
        // Checked before appending: with a cap of 100000, a second full chunk would make 131072
        // and is refused. A file of exactly the cap passes.
        if (maxBytes > 0 && out.size() + static_cast<std::size_t>(got) > maxBytes)
            return {Outcome::TooLarge, HttpSizeCapText(maxBytes)};
        out.insert(out.end(), chunk, chunk + got);
    }
    bytes = std::move(out);
    return {Outcome::Read, {}};
}

}  // namespace engine

// Reading a local file whole without trusting what its name stands for: only a regular file is
// read. A FIFO, a device or a socket is refused at once (the open does not wait for a writer), so
// no address or option can make a read block the frame or run forever.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct LocalFileRead {
    enum class Outcome { Read, Missing, NotRegular, TooLarge, Failed };
    Outcome outcome = Outcome::Failed;
    std::string error;  // what went wrong, for a log line; empty when read
};

// Reads `path` into `bytes`, at most `maxBytes` (0: no limit). `bytes` is empty unless Read.
LocalFileRead ReadLocalFile(const std::string& path, std::size_t maxBytes, std::vector<uint8_t>& bytes);

}  // namespace engine

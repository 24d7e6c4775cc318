// Writes what the backend presented last as a PNG (headless frames for people to look at).
#pragma once

#include <string>

namespace engine {

class ScreenCapture {
public:
    // False with a log line when the screen cannot be read or the file cannot be written.
    static bool SaveLastFrame(const std::string& path);
};

}  // namespace engine

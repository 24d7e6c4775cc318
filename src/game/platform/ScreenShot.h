// Captures what a camera renders into a new texture at the screen's size, and writes captures as
// PNG files.
#pragma once

#include <memory>
#include <string>

#include "engine/render/Camera.h"
#include "engine/render/Texture.h"

class ScreenShot {
public:
    // A new RGB texture (owned by the caller) of the screen's size holding what `camera` renders;
    // none when there is no camera or the capture fails.
    static std::shared_ptr<engine::Texture> GetScreenShot(engine::Camera* camera);
    // Captures `camera` and writes the PNG to `path`, replacing any earlier file. False when nothing
    // was written (no camera, encoding or writing failed; the last two are logged).
    static bool SaveScreenShot(engine::Camera* camera, const std::string& path);
    // Writes the last presented frame of the whole screen to `path` as PNG. False when nothing was
    // written.
    static bool SaveScreenShot(const std::string& path);
};

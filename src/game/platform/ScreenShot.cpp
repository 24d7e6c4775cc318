/*
 * Two routes lead to a PNG: a camera is rendered into a new texture, or the bytes of the screen
 * are read back and copied into one. Both finish in WritePng, and a failure before that point ends
 * the call with no file written.
 */
#include "game/platform/ScreenShot.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/EngineLog.h"
#include "engine/render/Png.h"

namespace {
bool WritePng(const engine::Texture& texture, const std::string& path) {
    std::vector<uint8_t> bytes = engine::Png::Encode(texture);
    // An empty result means the encoding failed; stopping here leaves a file already at the path
    // as it was.
    if (bytes.empty()) return false;
    return engine::Png::WriteFile(path, bytes);
}
}  // namespace

std::shared_ptr<engine::Texture> ScreenShot::GetScreenShot(engine::Camera* camera) {
    if (!camera || camera->IsDestroyRequested()) return nullptr;
    engine::Engine* engine = engine::Engine::Get();
    if (!engine) return nullptr;
    const engine::Vec2 screen = engine->GetScreenSize();
    // The screen size is held in floats, so it is rounded, not cut off: 1079.6 gives 1080.
    const int width = static_cast<int>(std::lround(screen.x));
    const int height = static_cast<int>(std::lround(screen.y));
    if (width <= 0 || height <= 0) {
        engine::EngineLog::Error("ScreenShot: no screen to capture");
        return nullptr;
    }
    return camera->RenderToTexture(width, height, engine::TextureFormat::RGB24);
}

bool ScreenShot::SaveScreenShot(engine::Camera* camera, const std::string& path) {
    std::shared_ptr<engine::Texture> texture = GetScreenShot(camera);
    if (!texture) return false;
    return WritePng(*texture, path);
}

bool ScreenShot::SaveScreenShot(const std::string& path) {
    engine::Engine* engine = engine::Engine::Get();
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    // Each pixel takes four bytes, so 1920 x 1080 needs 8294400. Casting the width first keeps the
    // product out of int arithmetic, and a shorter buffer would let the copy below read past its
    // end.
    if (!engine || !engine->GetBackend().ReadScreen(rgba, width, height) || width <= 0 || height <= 0 ||
        rgba.size() < static_cast<std::size_t>(width) * height * 4) {
        engine::EngineLog::Error("ScreenShot: the screen could not be read for " + path);
        return false;
    }
    auto texture = engine::Texture::Create(width, height, engine::TextureFormat::RGB24);
    if (!texture) return false;
    // The screen comes top row first; texture rows count from the bottom.
    std::span<engine::Color32> pixels = texture->GetPixelData();
    for (int y = 0; y < height; ++y) {
        // With a height of 3, y = 0 reads screen row 2 and y = 2 reads screen row 0.
        const uint8_t* src = rgba.data() + static_cast<std::size_t>(height - 1 - y) * width * 4;
        for (int x = 0; x < width; ++x, src += 4)
            pixels[static_cast<std::size_t>(y) * width + x] = {src[0], src[1], src[2], 255};
    }
    texture->Apply();
    return WritePng(*texture, path);
}

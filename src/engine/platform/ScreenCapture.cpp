/*
 * Turns the backend's last frame into a PNG file: ReadScreen fills a byte buffer, its rows are
 * copied in reverse order into a temporary texture, and that texture is encoded and written.
 */
#include "engine/platform/ScreenCapture.h"

#include <cstring>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/EngineLog.h"
#include "engine/render/Png.h"
#include "engine/render/Texture.h"

namespace engine {

bool ScreenCapture::SaveLastFrame(const std::string& path) {
    Engine* engine = Engine::Get();
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!engine || !engine->GetBackend().ReadScreen(rgba, w, h) || w <= 0 || h <= 0) {
        EngineLog::Error("ScreenCapture: the screen cannot be read");
        return false;
    }
    auto texture = Texture::Create(w, h);
    if (!texture) return false;
    // The destination index counts pixels, the source offset bytes, four to a pixel. With h = 3,
    // screen row 0 lands in texture row 2.
    auto pixels = texture->GetPixelData();
    // Screen rows come from the top; texture rows from the bottom.
    for (int y = 0; y < h; ++y)
        std::memcpy(&pixels[static_cast<std::size_t>(h - 1 - y) * w], rgba.data() + static_cast<std::size_t>(y) * w * 4,
                    static_cast<std::size_t>(w) * 4);
    texture->Apply();
    return Png::WriteFile(path, Png::Encode(*texture));
}

}  // namespace engine

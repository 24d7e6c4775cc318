// Texture helpers: loading a picture file from the device without blocking (retrying once a frame
// while the file is not there yet), bilinear scaling, and pasting a scaled picture into a band at
// the top or bottom of another texture. Texture rows count from the bottom.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Callback.h"
#include "engine/render/Texture.h"

class TextureFunc {
public:
    enum class DIR : int32_t { TOP = 0, BOTTOM = 1 };

    using LoadCallback = engine::Callback<std::shared_ptr<engine::Texture>>;

    // Looks for the file nTryCount + 1 times, one frame apart; loads it through the URL loader
    // ("file://" + imgPath) and calls back with the decoded texture, or with none when the file
    // never appears or does not decode. Runs as a timed sequence on DelayInvoke.
    static void LoadExternTextureAsync(const std::string& imgPath, LoadCallback onLoadFinish, int32_t nTryCount);

    // `source` scaled to the target size by bilinear samples at the pixel corners; `source` itself
    // when the size is already that. None for a missing source or a size of 0 or less.
    static std::shared_ptr<engine::Texture> ScaleTexture(const std::shared_ptr<engine::Texture>& source,
                                                         int32_t targetWidth, int32_t targetHeight);

    // Fits `texAdditive` into a band as wide as `texture` and as high as the smaller of its height
    // and additiveHeight, centred, against the top or bottom edge, and writes it over `texture`.
    // Returns `texture`.
    static std::shared_ptr<engine::Texture> OverrideTextureRect(const std::shared_ptr<engine::Texture>& texture,
                                                                const std::shared_ptr<engine::Texture>& texAdditive,
                                                                int32_t additiveHeight, DIR dir);
};

/*
 * Loads, scales and pastes textures. Loading is a coroutine that polls for the file once a frame,
 * reads it through UrlLoader and hands the decoded texture, or null, to the callback.
 * OverrideTextureRect builds on ScaleTexture: it scales the picture first and then copies it pixel
 * by pixel into the target, which is changed in place and returned even when nothing could be
 * pasted.
 */
#include "game/platform/TextureFunc.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "engine/anim/Sequence.h"
#include "engine/core/EngineLog.h"
#include "engine/core/Guard.h"
#include "engine/net/UrlLoader.h"
#include "game/core/DelayInvoke.h"
#include "game/util/MathFunc.h"

namespace {

bool FileExists(const std::string& path) {
    // The error_code overload returns false on a failure instead of throwing, so a path that
    // cannot be examined counts as a file that is not there yet. A directory does too.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

void Deliver(const TextureFunc::LoadCallback& onLoadFinish, std::shared_ptr<engine::Texture> texture) {
    if (!onLoadFinish) return;
    engine::Guard::Run("TextureFunc: load callback", [&] { onLoadFinish(std::move(texture)); });
}

// Arguments by value: the coroutine frame keeps its own copies.
engine::Sequence LoadSequence(std::string imgPath, TextureFunc::LoadCallback onLoadFinish, int32_t nTryCount) {
    int32_t tries = nTryCount;
    // Each way out of the loop calls Deliver before co_return, so the caller also hears of a
    // failure, as a null texture. Only a missing file is retried; one that is present but fails to
    // load ends the sequence at once.
    while (true) {
        if (FileExists(imgPath)) {
            std::shared_ptr<engine::UrlLoader> loader = engine::UrlLoader::Load("file://" + imgPath);
            // A named awaiter: GCC 12 destroys some temporaries of a co_await operand twice.
            engine::WaitUntil loaded{[loader] { return loader->IsDone(); }};
            co_await loaded;
            std::shared_ptr<engine::Texture> texture;
            if (!loader->GetError().empty())
                engine::EngineLog::Error("TextureFunc: " + imgPath + " did not load: " + loader->GetError());
            else texture = engine::Texture::LoadFromMemory(loader->GetBytes(), imgPath);
            Deliver(onLoadFinish, std::move(texture));
            co_return;
        }
        // With nTryCount = 2 the counter goes to 1, 0 and then -1, so the file is looked for three
        // times before null is delivered. With 0 there is a single look and no wait.
        if (--tries < 0) {
            Deliver(onLoadFinish, nullptr);
            co_return;
        }
        co_await engine::NextFrame{};
    }
}

}  // namespace

void TextureFunc::LoadExternTextureAsync(const std::string& imgPath, LoadCallback onLoadFinish, int32_t nTryCount) {
    engine::StartSequence(DelayInvoke::Instance(), LoadSequence(imgPath, std::move(onLoadFinish), nTryCount));
}

std::shared_ptr<engine::Texture> TextureFunc::ScaleTexture(const std::shared_ptr<engine::Texture>& source,
                                                           int32_t targetWidth, int32_t targetHeight) {
    if (!source) {
        engine::EngineLog::Error("TextureFunc.ScaleTexture: no source texture");
        return nullptr;
    }
    // This hands back the source object itself, not a copy, so a caller that then writes to the
    // result also changes the source.
    if (targetWidth == source->GetWidth() && targetHeight == source->GetHeight()) return source;
    if (targetWidth <= 0 || targetHeight <= 0) {
        engine::EngineLog::Error("TextureFunc.ScaleTexture: bad target size " + std::to_string(targetWidth) + " x " +
                                 std::to_string(targetHeight));
        return nullptr;
    }
    auto result = engine::Texture::Create(targetWidth, targetHeight, source->GetFormat());
    if (!result) return nullptr;
    std::span<engine::Color32> pixels = result->GetPixelData();
    const float fw = static_cast<float>(targetWidth), fh = static_cast<float>(targetHeight);
    // Dividing by the target size keeps the sample positions below 1: a target width of 4 samples
    // at 0, 0.25, 0.5 and 0.75.
    for (int32_t y = 0; y < targetHeight; ++y)
        for (int32_t x = 0; x < targetWidth; ++x)
            pixels[static_cast<std::size_t>(y) * targetWidth + x] =
                engine::Color32::From(source->GetPixelBilinear(static_cast<float>(x) / fw, static_cast<float>(y) / fh));
    result->Apply();
    return result;
}

std::shared_ptr<engine::Texture> TextureFunc::OverrideTextureRect(const std::shared_ptr<engine::Texture>& texture,
                                                                  const std::shared_ptr<engine::Texture>& texAdditive,
                                                                  int32_t additiveHeight, DIR dir) {
    if (!texture || !texAdditive) {
        engine::EngineLog::Error("TextureFunc.OverrideTextureRect: missing texture");
        return texture;
    }
    const int32_t width = texture->GetWidth(), height = texture->GetHeight();
    const engine::Vec2 size = MathFunc::CalcScaleSize(
        {static_cast<float>(width), static_cast<float>(height)},
        {static_cast<float>(texAdditive->GetWidth()), static_cast<float>(texAdditive->GetHeight())},
        static_cast<float>(additiveHeight));
    // The cast drops the fraction, so a side that comes out below 1 becomes 0 and the texture is
    // returned unchanged.
    const int32_t w = static_cast<int32_t>(size.x), h = static_cast<int32_t>(size.y);
    if (w <= 0 || h <= 0) return texture;  // nothing to paste
    std::shared_ptr<engine::Texture> scaled = ScaleTexture(texAdditive, w, h);
    if (!scaled) return texture;
    // A picture 60 wide and 50 high on a 100 x 200 texture gets left = 20; for TOP it starts at
    // row 150 and fills rows 150 to 199, as row 0 is the lowest. An odd remainder leaves the extra
    // column on the right.
    const int32_t left = (width - scaled->GetWidth()) / 2;
    const int32_t bottom = dir == DIR::TOP ? height - scaled->GetHeight() : 0;
    const std::vector<engine::Color32>& src = scaled->GetPixels();
    std::span<engine::Color32> dst = texture->GetPixelData();
    const bool opaque = texture->GetFormat() == engine::TextureFormat::RGB24;
    for (int32_t y = 0; y < scaled->GetHeight(); ++y) {
        const int32_t ty = bottom + y;
        // Rows and columns that fall outside the target are skipped, since an index built from
        // them would hit a wrong pixel or leave the buffer.
        if (ty < 0 || ty >= height) continue;
        for (int32_t x = 0; x < scaled->GetWidth(); ++x) {
            const int32_t tx = left + x;
            if (tx < 0 || tx >= width) continue;
            engine::Color32 c = src[static_cast<std::size_t>(y) * scaled->GetWidth() + x];
            // The pasted pixel replaces the old one with no blending, alpha included; a target
            // without an alpha channel gets full alpha instead of the picture's own.
            if (opaque) c.a = 255;
            dst[static_cast<std::size_t>(ty) * width + tx] = c;
        }
    }
    texture->Apply();
    return texture;
}

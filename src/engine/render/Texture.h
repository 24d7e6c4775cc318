// A texture: CPU pixels (RGBA, rows from the bottom: pixel (0, 0) is the bottom-left) for get, set
// and bilinear sampling, plus a GPU copy for drawing, made on first use for a renderer and
// re-uploaded after the pixels changed.
//
// A texture read from a file keeps the file's bytes: its CPU pixels are let go once they are
// uploaded (one copy of the pixels, the renderer's) and decoded again from those bytes when read
// later. Writing to the pixels ends that: the texture then keeps its own.
//
// Textures are held by std::shared_ptr (the resource cache and sprites share them); a Ref<Texture>
// reads empty once the last holder has let go.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

// RGB24 has no alpha: every pixel is kept opaque and PNG encoding writes three channels.
enum class TextureFormat : int { RGBA32 = 0, RGB24 = 1 };

// How the GPU copy is sampled when drawn scaled.
enum class FilterMode : int { NEAREST = 0, LINEAR = 1 };

class Texture : public Object, public std::enable_shared_from_this<Texture> {
public:
    // Largest width or height, and largest pixel count (256 MB of pixels), accepted; a damaged
    // file header cannot ask for more.
    static constexpr int MAX_SIZE = 16384;
    static constexpr int64_t MAX_PIXELS = int64_t{8192} * 8192;

    // A w x h texture, every pixel transparent black (opaque black for RGB24); none, with a log
    // line, for a size outside those limits or when memory runs out.
    static std::shared_ptr<Texture> Create(int width, int height, TextureFormat format = TextureFormat::RGBA32);

    // PNG or JPEG (or any other format SDL_image reads). None, with one log line, when the file is
    // missing, truncated or not a picture.
    static std::shared_ptr<Texture> LoadFromFile(const std::string& path);
    static std::shared_ptr<Texture> LoadFromMemory(std::span<const uint8_t> bytes, const std::string& name = "memory");
    // For pictures that may be drawn later: size and format come from a PNG's header at once, its
    // pixels are decoded off the main thread where the platform runs threads (started now) or when
    // first needed. Other formats are decoded at once. None, with one log line, when the file is
    // missing or its header is not a picture; picture data found damaged later reads as
    // transparent pixels, with one log line.
    static std::shared_ptr<Texture> LoadFromFileLater(const std::string& path);
    // Reads a PNG file and starts decoding it now, before anything asks for it (the pictures of the
    // first screen, while the engine and the scene are still being made); the next
    // LoadFromFileLater of the same path takes it over instead of reading the file. False, and
    // nothing kept, for a file that cannot be read or is not a PNG (the later load says why).
    // Where the platform runs no threads, nothing is read ahead.
    static bool PrefetchFile(const std::string& path);
    // Lets go of prefetched files nobody took over.
    static void ForgetPrefetched();

    // Waits for (or makes) the pixels of a texture loaded for later; false when they could not be
    // decoded (or the texture is empty).
    bool HasPixels() const { return EnsurePixels() && !m_bDamaged; }

    ~Texture() override;

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    TextureFormat GetFormat() const { return m_format; }

    // Coordinates outside the texture are clamped to the nearest edge pixel.
    Color32 GetPixel(int x, int y) const;
    // Writes outside the texture are ignored. Marks the GPU copy out of date.
    void SetPixel(int x, int y, Color32 color);

    // All pixels, row 0 (the bottom row) first.
    const std::vector<Color32>& GetPixels() const {
        EnsurePixels();
        return m_listPixels;
    }
    // Replaces all pixels; false (and nothing changes) when the count is not width x height.
    bool SetPixels(std::span<const Color32> pixels);
    // Writable access for bulk work; call Apply() afterwards.
    std::span<Color32> GetPixelData();

    // Bilinear sample at normalised (u, v), (0, 0) the bottom-left corner. Texel i has its centre
    // at (i + 0.5) / size; coordinates are clamped to the texture.
    Color GetPixelBilinear(float u, float v) const;

    // Marks the GPU copy out of date after writes through GetPixelData().
    void Apply() { ++m_nPixelVersion; }

    void SetFilterMode(FilterMode mode);
    FilterMode GetFilterMode() const { return m_filter; }

    // The GPU copy for `renderer`, made or re-uploaded when needed; nullptr on failure (logged once
    // per failing state) or without a renderer.
    SDL_Texture* GetSdlTexture(SDL_Renderer* renderer);

    // Drops the GPU copy (made again on the next GetSdlTexture).
    void ReleaseGpuCopy();
    // Drops the GPU copies of every texture made for `renderer`. The owner of a renderer calls
    // this before SDL_DestroyRenderer, which frees those SDL textures itself.
    static void ReleaseGpuCopies(SDL_Renderer* renderer);

    // For a GPU copy made by a texture: a number that changes at every upload of its pixels (0 for
    // an SDL texture made elsewhere), and whether every uploaded pixel is opaque (drawn without
    // blending when not faded).
    static uint64_t GetContentStamp(SDL_Texture* texture);
    static bool IsOpaque(SDL_Texture* texture);

    // Bytes held by the CPU pixels (0 while they are let go or not yet decoded).
    std::size_t GetByteSize() const { return m_listPixels.size() * sizeof(Color32); }

    // The file's bytes behind a texture and the decode of its pixels (internal to the texture).
    struct Source;

protected:
    // A destroyed texture gives its memory back at once and lives on, empty (0 x 0), until its
    // last holder lets go; from then on every Ref to it reads empty.
    void DestroyNow() override;

private:
    Texture(int width, int height, TextureFormat format, bool bAllocate = true);

    static std::shared_ptr<Texture> LoadFromBytes(std::vector<uint8_t> bytes, const std::string& name, bool bLater);
    // The CPU pixels, decoded from the file's bytes when they are not held; false when there are
    // none (an empty texture, or data that failed to decode: then the pixels read transparent).
    bool EnsurePixels() const;
    // The size limits above; false with a log line outside them.
    static bool IsValidSize(int width, int height);

    struct SdlTextureDeleter {
        void operator()(SDL_Texture* texture) const {
            if (texture) SDL_DestroyTexture(texture);
        }
    };

    bool UploadGpuCopy();

    int m_nWidth = 0;
    int m_nHeight = 0;
    TextureFormat m_format = TextureFormat::RGBA32;
    FilterMode m_filter = FilterMode::LINEAR;
    // Decoded on demand from m_source by const readers, hence mutable.
    mutable std::vector<Color32> m_listPixels;
    mutable std::shared_ptr<Source> m_source;
    mutable bool m_bDamaged = false;  // the file's picture data failed to decode
    uint64_t m_nPixelVersion = 1;

    std::unique_ptr<SDL_Texture, SdlTextureDeleter> m_gpuTexture;
    SDL_Renderer* m_gpuRenderer = nullptr;
    uint64_t m_nGpuVersion = 0;
    uint64_t m_nGpuStamp = 0;
    bool m_bGpuOpaque = false;
    bool m_bGpuFailed = false;
};

static_assert(sizeof(Color32) == 4, "texture pixels are tightly packed RGBA bytes");

}  // namespace engine

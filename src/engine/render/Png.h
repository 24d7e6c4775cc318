// PNG encoding and decoding for textures (libspng), and a file write that never leaves a half-written
// file behind. The one place in the engine that knows the PNG format.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Texture;

class Png {
public:
    // zlib level of the encoder: captures are thumbnail sources, so speed matters more than size.
    static constexpr int COMPRESSION_LEVEL = 1;

    static bool IsPng(std::span<const uint8_t> bytes);

    // The texture as a PNG file image (RGB for RGB24 textures, RGBA otherwise); empty, with a log
    // line, on failure or for an empty texture.
    static std::vector<uint8_t> Encode(const Texture& texture);

    // Any PNG (palette, grey, 16-bit, interlaced) as an RGBA texture; RGB24 when the file has no
    // transparency. None, with a log line, for truncated or damaged data.
    static std::shared_ptr<Texture> Decode(std::span<const uint8_t> bytes, const std::string& name = "memory");

    // The size from the header, and whether the picture has transparency; false and the reason
    // for data that is not a PNG or a picture beyond the texture limits.
    struct Header {
        int width = 0;
        int height = 0;
        bool bAlpha = false;
    };
    static bool ReadHeader(std::span<const uint8_t> bytes, Header& header, std::string& error);
    // Decodes into `pixels` (width x height of the header, rows from the bottom, RGBA); false and
    // the reason on damaged data. Logs nothing, touches nothing else: safe on any thread.
    static bool DecodePixels(std::span<const uint8_t> bytes, std::span<Color32> pixels, std::string& error);
    // The same for the plain files most pictures are (8-bit RGB or RGBA, not interlaced, no
    // transparency chunk), inflated in one go and unfiltered here, about twice as fast as libspng;
    // false for any other file and for data that does not check out (DecodePixels then leaves it
    // to libspng, which decodes it or says why not). Safe on any thread.
    static bool DecodePlainPixels(std::span<const uint8_t> bytes, std::span<Color32> pixels);

    // Writes `bytes` to a temporary file beside `path`, then renames it over `path`, so a crash
    // leaves either the old file or the new one. False, with a log line, on failure.
    static bool WriteFile(const std::string& path, std::span<const uint8_t> bytes);
};

}  // namespace engine

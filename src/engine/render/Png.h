// PNG encoding and decoding for textures (libspng), and a file write that never leaves a half-written
// file behind. The one place in the engine that knows the PNG format.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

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

    // Writes `bytes` to a temporary file beside `path`, then renames it over `path`, so a crash
    // leaves either the old file or the new one. False, with a log line, on failure.
    static bool WriteFile(const std::string& path, std::span<const uint8_t> bytes);
};

}  // namespace engine

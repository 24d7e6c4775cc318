// Sections: [encode] [decode] [file write]
#include "engine/render/Png.h"

#include <fcntl.h>
#ifdef TILVANA_LIBDEFLATE
#include <libdeflate.h>
#endif
#include <spng.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/platform/Platform.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

// Owns one libspng context for the length of a scope, so every early return in the encoder and
// decoders frees it. Creation can fail and leave ctx null, so users test ctx before the first
// libspng call.
struct SpngContext {
    explicit SpngContext(int flags) : ctx(spng_ctx_new(flags)) {}
    ~SpngContext() {
        if (ctx) spng_ctx_free(ctx);
    }
    // A copy would hold the same pointer and free the context a second time.
    SpngContext(const SpngContext&) = delete;
    SpngContext& operator=(const SpngContext&) = delete;
    spng_ctx* ctx;
};

constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Largest chunk and chunk cache accepted while decoding; far above any real picture's metadata.
constexpr std::size_t MAX_CHUNK_BYTES = 64u << 20;
constexpr std::size_t MAX_CHUNK_CACHE_BYTES = 128u << 20;

}  // namespace

// The length is tested first, so an empty or short span gives false without being read. True only
// means that the signature matches; the chunks after it may still be broken.
bool Png::IsPng(std::span<const uint8_t> bytes) {
    return bytes.size() >= sizeof(PNG_SIGNATURE) &&
           std::memcmp(bytes.data(), PNG_SIGNATURE, sizeof(PNG_SIGNATURE)) == 0;
}

// ---- [encode] ------------------------------------------------------------------------------------

std::vector<uint8_t> Png::Encode(const Texture& texture) {
    const int w = texture.GetWidth(), h = texture.GetHeight();
    if (w <= 0 || h <= 0) {
        EngineLog::Error("Png: cannot encode an empty texture");
        return {};
    }
    SpngContext enc(SPNG_CTX_ENCODER);
    if (!enc.ctx) {
        EngineLog::Error("Png: cannot create an encoder");
        return {};
    }
    // An RGB24 texture still keeps Color32 pixels in memory; only the file leaves the alpha out.
    const bool bRgb = texture.GetFormat() == TextureFormat::RGB24;
    spng_ihdr ihdr{};
    ihdr.width = static_cast<uint32_t>(w);
    ihdr.height = static_cast<uint32_t>(h);
    ihdr.bit_depth = 8;
    ihdr.color_type = bRgb ? SPNG_COLOR_TYPE_TRUECOLOR : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;

    // Each step runs only while err is 0, so the first failure is kept, skips the remaining steps
    // and the row loop, and is reported by the single check after it.
    int err = spng_set_option(enc.ctx, SPNG_ENCODE_TO_BUFFER, 1);
    if (!err) err = spng_set_option(enc.ctx, SPNG_IMG_COMPRESSION_LEVEL, COMPRESSION_LEVEL);
    // One fixed filter instead of trying all five per row. "Up" gave the smallest and fastest files
    // of the single filters on a 720 x 1280 photo (bench/png_bench.cpp).
    if (!err) err = spng_set_option(enc.ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_UP);
    if (!err) err = spng_set_ihdr(enc.ctx, &ihdr);
    if (!err)
        err = spng_encode_image(enc.ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);

    // PNG rows run from the top, texture rows from the bottom: feed the rows in reverse.
    const std::vector<Color32>& pixels = texture.GetPixels();
    // Scratch row for packing r, g, b without alpha, reused for each row. It stays empty for RGBA,
    // whose rows go to libspng straight from the texture.
    std::vector<uint8_t> rgbRow(bRgb ? static_cast<std::size_t>(w) * 3 : 0);
    // With h = 3 the rows are sent as 2, 1, 0.
    for (int row = h - 1; !err && row >= 0; --row) {
        const Color32* src = &pixels[static_cast<std::size_t>(row) * w];
        if (bRgb) {
            uint8_t* out = rgbRow.data();
            for (int x = 0; x < w; ++x, out += 3) {
                out[0] = src[x].r;
                out[1] = src[x].g;
                out[2] = src[x].b;
            }
            err = spng_encode_row(enc.ctx, rgbRow.data(), rgbRow.size());
        } else {
            err = spng_encode_row(enc.ctx, src, static_cast<std::size_t>(w) * 4);
        }
    }
    // Success is SPNG_EOI here, not 0: libspng returns it for the last row. An err of 0 would mean
    // that the image was not finished, so it counts as a failure too.
    if (err != SPNG_EOI) {
        EngineLog::Error(std::string("Png: encoding failed: ") + spng_strerror(err));
        return {};
    }
    std::size_t size = 0;
    // The buffer now belongs to this function and comes from malloc, hence std::free on each path
    // once its bytes are copied.
    void* buffer = spng_get_png_buffer(enc.ctx, &size, &err);
    if (!buffer || err) {
        EngineLog::Error(std::string("Png: encoding failed: ") + spng_strerror(err));
        std::free(buffer);
        return {};
    }
    const auto* begin = static_cast<const uint8_t*>(buffer);
    std::vector<uint8_t> bytes(begin, begin + size);
    std::free(buffer);
    return bytes;
}

// ---- [decode] ------------------------------------------------------------------------------------

namespace {

// A decoder on `bytes` with its limits set and the header read; false with the reason otherwise.
bool OpenDecoder(SpngContext& dec, std::span<const uint8_t> bytes, spng_ihdr& ihdr, std::string& error) {
    // Also refuses empty input before libspng is given the pointer. The decoder keeps reading from
    // `bytes` without copying them, so they must outlive `dec`.
    if (!Png::IsPng(bytes)) {
        error = "not a PNG file";
        return false;
    }
    if (!dec.ctx) {
        error = "no decoder";
        return false;
    }
    // The limits have to be in place before the header is read, because they are applied while
    // libspng parses the chunks.
    spng_set_image_limits(dec.ctx, Texture::MAX_SIZE, Texture::MAX_SIZE);
    spng_set_chunk_limits(dec.ctx, MAX_CHUNK_BYTES, MAX_CHUNK_CACHE_BYTES);
    int err = spng_set_png_buffer(dec.ctx, bytes.data(), bytes.size());
    if (!err) err = spng_get_ihdr(dec.ctx, &ihdr);
    if (err) {
        error = spng_strerror(err);
        return false;
    }
    // Each side can be within MAX_SIZE and the area still be too large. The product is taken in 64
    // bits so that it cannot wrap.
    if (static_cast<int64_t>(ihdr.width) * ihdr.height > Texture::MAX_PIXELS) {
        error = "picture too large";
        return false;
    }
    return true;
}

}  // namespace

// Fills `header` only on success and `error` only on failure. No pixels are decoded, so a caller
// can use it to size the buffer that DecodePixels needs.
bool Png::ReadHeader(std::span<const uint8_t> bytes, Header& header, std::string& error) {
    SpngContext dec(0);
    spng_ihdr ihdr{};
    if (!OpenDecoder(dec, bytes, ihdr, error)) return false;
    spng_trns trns{};
    header.width = static_cast<int>(ihdr.width);
    header.height = static_cast<int>(ihdr.height);
    // A file has alpha either through its colour type or through a tRNS chunk, which palette, grey
    // and RGB pictures can carry. spng_get_trns returns 0 only when that chunk is present.
    header.bAlpha = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                    ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA || spng_get_trns(dec.ctx, &trns) == 0;
    return true;
}

#ifdef TILVANA_LIBDEFLATE
namespace {

// Most significant byte first: 00 00 02 D0 gives 2 * 256 + 208 = 720. The casts keep a first byte
// of 128 or more from being shifted into the sign bit of an int.
uint32_t ReadBigEndian(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// Picks whichever of left (a), above (b) and upper left (c) is nearest to a + b - c; ties go to a,
// then b. For a = 10, b = 20, c = 12 the distances are 8, 2 and 6, so the result is 20. The order
// of the comparisons is part of the format.
uint8_t Paeth(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Undoes a row's filter in place; `prior` is the row above, already unfiltered (zeros for the
// first). The left neighbours are carried in registers pixel by pixel (the channels of a pixel
// are independent of one another). False for an unknown filter type.
template <int BPP>
bool Unfilter(uint8_t type, uint8_t* row, const uint8_t* prior, std::size_t n) {
    // Zeros stand for the pixel before the first one, which has no left neighbours.
    int left[BPP] = {}, upLeft[BPP] = {};
    switch (type) {
        case 0:
            return true;
        case 1:
            // Sums run along the row, one per channel, and are cut to a byte when stored: 200 then
            // 100 gives 200, then 300 stored as 44.
            for (std::size_t i = 0; i < n; i += BPP)
#pragma GCC unroll 4
                for (int k = 0; k < BPP; ++k) row[i + k] = static_cast<uint8_t>(left[k] += row[i + k]);
            return true;
        case 2:
            for (std::size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i]);
            return true;
        case 3:
            // The average is taken in int, so its sum does not wrap at 256: left 201 and above 100
            // give 301 >> 1 = 150, and a filtered byte of 110 becomes 260, stored as 4.
            for (std::size_t i = 0; i < n; i += BPP)
#pragma GCC unroll 4
                for (int k = 0; k < BPP; ++k)
                    left[k] = row[i + k] = static_cast<uint8_t>(row[i + k] + (((left[k] & 255) + prior[i + k]) >> 1));
            return true;
        case 4:
            for (std::size_t i = 0; i < n; i += BPP)
#pragma GCC unroll 4
                for (int k = 0; k < BPP; ++k) {
                    const int up = prior[i + k];
                    left[k] = row[i + k] = static_cast<uint8_t>(row[i + k] + Paeth(left[k], up, upLeft[k]));
                    // The byte above this pixel is the upper left one of the next pixel, so it is
                    // saved only after Paeth has used the old value.
                    upLeft[k] = up;
                }
            return true;
        default:
            return false;
    }
}

// The rows of the inflated image data (each a filter byte and `w` pixels of BPP bytes, from the
// top) into RGBA pixels, rows from the bottom.
template <int BPP>
bool UnfilterImage(uint8_t* data, int w, int h, std::span<Color32> pixels) {
    // Rows lie n + 1 bytes apart because of the filter byte: with w = 2 and BPP = 3 they start at
    // 0, 7 and 14.
    const std::size_t n = static_cast<std::size_t>(w) * BPP;
    const std::vector<uint8_t> zeros(n, 0);
    const uint8_t* prior = zeros.data();
    for (int y = 0; y < h; ++y) {
        uint8_t* row = data + static_cast<std::size_t>(y) * (n + 1);
        if (!Unfilter<BPP>(row[0], row + 1, prior, n)) return false;
        // Points at the row just unfiltered in place, without its filter byte. The rows must
        // therefore be handled from the top down, although they are stored from the bottom up.
        prior = row + 1;
        Color32* out = &pixels[static_cast<std::size_t>(h - 1 - y) * w];
        if constexpr (BPP == 4) {
            // Relies on Color32 being four bytes in the order r, g, b, a, as Encode does when it
            // passes rows directly.
            std::memcpy(out, row + 1, n);
        } else {
            for (int x = 0; x < w; ++x) out[x] = {row[1 + 3 * x], row[2 + 3 * x], row[3 + 3 * x], 255};
        }
    }
    return true;
}

}  // namespace

// Fast path for 8-bit RGB and RGBA without interlacing or transparency chunk. False means only
// "not done here" and logs nothing; DecodePixels then lets libspng decode the picture or name the
// error. `pixels` may be partly written by then, since a bad filter type shows up only at its row.
bool Png::DecodePlainPixels(std::span<const uint8_t> bytes, std::span<Color32> pixels) {
    // The header chunk comes first (signature, length, type, 13 bytes, checksum).
    if (!IsPng(bytes) || bytes.size() < 33 || std::memcmp(&bytes[12], "IHDR", 4) != 0) return false;
    const uint32_t w = ReadBigEndian(&bytes[16]), h = ReadBigEndian(&bytes[20]);
    const uint8_t depth = bytes[24], colorType = bytes[25], interlace = bytes[28];
    if (depth != 8 || (colorType != 2 && colorType != 6) || interlace != 0 || w == 0 || h == 0 ||
        w > static_cast<uint32_t>(Texture::MAX_SIZE) || h > static_cast<uint32_t>(Texture::MAX_SIZE) ||
        pixels.size() != static_cast<std::size_t>(w) * h)
        return false;
    // The image data chunks, which follow one another, checked and joined.
    std::vector<uint8_t> joined;
    std::span<const uint8_t> stream;
    std::size_t pos = 8, chunks = 0;
    bool bDataEnded = false, bEnd = false;
    while (!bEnd) {
        // A chunk takes 12 bytes besides its data: length, type and checksum. Testing this first
        // keeps the subtraction below from wrapping, and together both tests keep pos within the
        // input.
        if (bytes.size() - pos < 12) return false;
        const uint32_t length = ReadBigEndian(&bytes[pos]);
        if (length > bytes.size() - pos - 12) return false;
        const uint8_t* type = &bytes[pos + 4];
        const uint8_t* data = type + 4;
        if (std::memcmp(type, "IDAT", 4) == 0) {
            // The checksum covers the type and the data, hence length + 4 bytes from `type`. Image
            // data that resumes after another kind of chunk is refused.
            if (bDataEnded || libdeflate_crc32(0, type, length + 4) != ReadBigEndian(data + length)) return false;
            // A single data chunk is inflated straight from the input. Only a second one starts
            // the joined copy, and `stream` is set again after each insert because the vector may
            // have moved.
            if (chunks++ == 0) {
                stream = {data, length};
            } else {
                if (chunks == 2) joined.assign(stream.begin(), stream.end());
                joined.insert(joined.end(), data, data + length);
                stream = joined;
            }
        } else {
            bDataEnded = chunks > 0;
            bEnd = std::memcmp(type, "IEND", 4) == 0;
            // Transparency needs libspng; so does any critical chunk but these.
            if (std::memcmp(type, "tRNS", 4) == 0) return false;
            // Bit 0x20 is set in lower-case letters, and a lower-case first letter marks a chunk
            // that decoders may skip. A palette is only a suggestion for these colour types, so it
            // is passed over when it comes before the image data.
            const bool bCritical = (type[0] & 0x20) == 0;
            const bool bHeader = pos == 8, bPalette = std::memcmp(type, "PLTE", 4) == 0 && chunks == 0;
            if (bCritical && !bEnd && !bHeader && !bPalette) return false;
        }
        pos += 12 + length;
    }
    if (chunks == 0) return false;
    const int bpp = colorType == 6 ? 4 : 3;
    // One filter byte plus the pixels for each row: 2 x 3 RGB pixels need 3 * (1 + 6) = 21 bytes.
    const std::size_t rawSize = static_cast<std::size_t>(h) * (1 + static_cast<std::size_t>(w) * bpp);
    std::vector<uint8_t> raw;
    try {
        raw.resize(rawSize);
    } catch (const std::bad_alloc&) {
        // Running out of memory here is not final: libspng decodes row by row and does not need
        // this whole-image buffer.
        return false;
    }
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    if (!inflater) return false;
    // Exactly the image's bytes, the stream's checksum checked.
    const libdeflate_result result =
        libdeflate_zlib_decompress(inflater, stream.data(), stream.size(), raw.data(), raw.size(), nullptr);
    libdeflate_free_decompressor(inflater);
    if (result != LIBDEFLATE_SUCCESS) return false;
    return bpp == 4 ? UnfilterImage<4>(raw.data(), static_cast<int>(w), static_cast<int>(h), pixels)
                    : UnfilterImage<3>(raw.data(), static_cast<int>(w), static_cast<int>(h), pixels);
}
#else
// Built without libdeflate, the fast path always declines and DecodePixels does all its work
// through libspng.
bool Png::DecodePlainPixels(std::span<const uint8_t>, std::span<Color32>) {
    return false;
}
#endif

// `pixels` must hold exactly width * height entries; both paths check this before writing. After a
// failure its contents are not a usable picture.
bool Png::DecodePixels(std::span<const uint8_t> bytes, std::span<Color32> pixels, std::string& error) {
    if (DecodePlainPixels(bytes, pixels)) return true;
    SpngContext dec(0);
    spng_ihdr ihdr{};
    if (!OpenDecoder(dec, bytes, ihdr, error)) return false;
    const int w = static_cast<int>(ihdr.width), h = static_cast<int>(ihdr.height);
    if (pixels.size() != static_cast<std::size_t>(w) * h) {
        error = "the picture's size changed";
        return false;
    }
    // SPNG_DECODE_TRNS turns a tRNS chunk into alpha, matching the bAlpha that ReadHeader reports
    // for it.
    int err = spng_decode_image(dec.ctx, nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE);
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
    while (!err) {
        spng_row_info info{};
        err = spng_get_row_info(dec.ctx, &info);
        if (err) break;
        // PNG rows run from the top; interlaced files visit each row several times.
        Color32* row = &pixels[static_cast<std::size_t>(h - 1 - static_cast<int>(info.row_num)) * w];
        err = spng_decode_row(dec.ctx, row, rowBytes);
    }
    // The loop also ends on success, with SPNG_EOI after the last row; any other code is a real
    // error.
    if (err != SPNG_EOI) {
        error = spng_strerror(err);
        return false;
    }
    return true;
}

// Reads the header first to choose the texture's size and format, then decodes into its own
// pixels. Returns nullptr on any failure, which has been logged by then.
std::shared_ptr<Texture> Png::Decode(std::span<const uint8_t> bytes, const std::string& name) {
    std::string error;
    Header header;
    if (!ReadHeader(bytes, header, error)) {
        EngineLog::Error("Png: cannot decode " + name + ": " + error);
        return nullptr;
    }
    auto texture = Texture::Create(header.width, header.height,
                                   header.bAlpha ? TextureFormat::RGBA32 : TextureFormat::RGB24);
    if (!texture) return nullptr;  // logged by Create
    if (!DecodePixels(bytes, texture->GetPixelData(), error)) {
        EngineLog::Error("Png: cannot decode " + name + ": " + error);
        return nullptr;
    }
    // Comes after the last failure exit, so it sees only a completely decoded picture.
    texture->Apply();
    return texture;
}

// ---- [file write] --------------------------------------------------------------------------------

bool Png::WriteFile(const std::string& path, std::span<const uint8_t> bytes) {
    // Atomic, so that threads writing at the same time get different names; the process id keeps
    // processes apart. The temporary file lies beside the target because rename cannot cross file
    // systems.
    static std::atomic<unsigned> s_nTempCounter{0};
    const std::string temp = path + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(s_nTempCounter++);
    auto fail = [&](const std::string& what) {
        EngineLog::Error("Png: cannot write " + path + ": " + what + ": " + std::strerror(errno));
        unlink(temp.c_str());
        return false;
    };
    // The rename would replace whatever stands at the path: a device, a FIFO or a socket stays.
    struct stat target {};
    // A path that does not exist yet passes. So does a directory, which the rename then refuses
    // with its own error.
    if (stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)) {
        EngineLog::Error("Png: cannot write " + path + ": it exists and is not a regular file");
        return false;
    }
    // O_EXCL makes an existing file of that name an error instead of overwriting it.
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        EngineLog::Error("Png: cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        // Interrupted by a signal before anything was written: try the same bytes again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // close may overwrite errno, which `fail` still has to report.
            int saved = errno;
            close(fd);
            errno = saved;
            return fail("write");
        }
        // write may accept fewer bytes than asked for; the next round goes on from there.
        done += static_cast<std::size_t>(n);
    }
    // Some write errors are reported only by close, so it is checked before the rename. Until the
    // rename the old file is untouched, and a reader of the path finds either the old or the new
    // contents, not a half-written file.
    if (close(fd) != 0) return fail("close");
    if (rename(temp.c_str(), path.c_str()) != 0) return fail("rename");
    Platform::PersistData();
    return true;
}

}  // namespace engine

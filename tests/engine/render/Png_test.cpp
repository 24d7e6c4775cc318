/*
 * Checks PNG encoding, decoding and file writing against independent references: the source
 * pixels, libspng and SDL_image. Seeded textures are turned into file bytes, decoded again and
 * compared pixel by pixel, so a failing case can be repeated exactly. Textures hold row 0 at the
 * bottom while a PNG stores the top row first, so the helpers flip rows wherever they cross
 * between the two. DecodePlainPixels may refuse a file by returning false, and DecodePixels is
 * then expected to decode it or to fail as libspng would. Damaged input is made by cutting or
 * patching bytes at offsets fixed by the PNG layout, and the Decode, Encode and WriteFile failures
 * must each log exactly one error.
 */
#include "engine/render/Png.h"

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <spng.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "RenderTestSupport.h"
#include "engine/render/Texture.h"
#include "support/TempDir.h"

using engine::Color32;
using engine::Png;
using engine::Texture;
using engine::TextureFormat;
using rendertest::LogCounter;

namespace {

// The same seed gives the same pixels on each run. RGB24 pixels get alpha 255 because the file
// stores no alpha for them and decoding yields 255; a random alpha would make the later
// comparisons fail.
std::shared_ptr<Texture> NoiseTexture(int w, int h, TextureFormat format, unsigned seed) {
    auto texture = Texture::Create(w, h, format);
    std::mt19937 rng(seed);
    for (Color32& p : texture->GetPixelData()) {
        uint32_t bits = rng();
        p = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits >> 16),
             format == TextureFormat::RGB24 ? uint8_t{255} : static_cast<uint8_t>(bits >> 24)};
    }
    texture->Apply();
    return texture;
}

// Lets SurfacePtr free the surface on each way out of a test, including the early return of a
// failed ASSERT.
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Reads one pixel of a surface whose rows run from the top, so callers turn a texture's y around
// first. Rows are found by pitch, not by width times pixel size, since SDL may pad them.
Color32 SurfacePixel(SDL_Surface* surface, int x, int yFromTop) {
    Uint32 value = 0;
    const uint8_t* p =
        static_cast<const uint8_t*>(surface->pixels) + yFromTop * surface->pitch + x * surface->format->BytesPerPixel;
    // Only BytesPerPixel bytes are copied, so a 3-byte pixel leaves the rest of the zeroed value
    // at 0 and nothing past the last pixel is read.
    std::memcpy(&value, p, surface->format->BytesPerPixel);
    Color32 c;
    SDL_GetRGBA(value, surface->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

std::vector<std::string> FolderEntries(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no set order; sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// The CRC-32 that PNG chunks carry, worked out bit by bit without a table. When the low bit is 1,
// 0u - 1 is a mask of all ones and the polynomial is XORed in; when it is 0 the mask is 0 and the
// step is a plain shift.
uint32_t Crc32(const uint8_t* data, std::size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

// PNG integers have the highest byte first: 0x00000102 is written as 0, 0, 1, 2. The caller
// provides four writable bytes.
void PutBigEndian(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A chunk of `type` holding `data`, its checksum made.
std::vector<uint8_t> Chunk(const char* type, const std::vector<uint8_t>& data) {
    // Twelve bytes surround the data: 4 for the length, 4 for the type, 4 for the checksum. Six
    // data bytes make an 18-byte chunk with its checksum at offset 14.
    std::vector<uint8_t> chunk(12 + data.size());
    PutBigEndian(chunk.data(), static_cast<uint32_t>(data.size()));
    std::memcpy(&chunk[4], type, 4);
    std::copy(data.begin(), data.end(), chunk.begin() + 8);
    // The checksum covers the type and the data but not the length field, hence the start at
    // offset 4 and the 4 extra bytes.
    PutBigEndian(&chunk[8 + data.size()], Crc32(&chunk[4], data.size() + 4));
    return chunk;
}

// A file written by libspng itself with one filter for every row (or its own choice per row).
std::vector<uint8_t> EncodeWithFilter(const Texture& texture, int filterChoice) {
    // Returns an empty vector if encoding fails, which callers test before using the bytes.
    spng_ctx* enc = spng_ctx_new(SPNG_CTX_ENCODER);
    const bool bRgb = texture.GetFormat() == TextureFormat::RGB24;
    spng_ihdr ihdr{};
    ihdr.width = static_cast<uint32_t>(texture.GetWidth());
    ihdr.height = static_cast<uint32_t>(texture.GetHeight());
    ihdr.bit_depth = 8;
    ihdr.color_type = bRgb ? SPNG_COLOR_TYPE_TRUECOLOR : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_option(enc, SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(enc, SPNG_FILTER_CHOICE, filterChoice);
    spng_set_ihdr(enc, &ihdr);
    const int w = texture.GetWidth(), h = texture.GetHeight();
    std::vector<uint8_t> image;
    // The texture's last row is the top one, so it goes into the image first.
    for (int row = h - 1; row >= 0; --row)
        for (int x = 0; x < w; ++x) {
            const Color32 c = texture.GetPixel(x, row);
            image.insert(image.end(), {c.r, c.g, c.b});
            if (!bRgb) image.push_back(c.a);
        }
    // SPNG_FMT_PNG means the input already has the layout the header names, so the image must hold
    // exactly 3 or 4 bytes per pixel, matching the colour type set above.
    int err = spng_encode_image(enc, image.data(), image.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    std::size_t size = 0;
    // The buffer passes to the caller here, so it outlives the context and must be released with
    // free. On an error it is null, and the vector below is built from an empty range.
    void* buffer = err ? nullptr : spng_get_png_buffer(enc, &size, &err);
    spng_ctx_free(enc);
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + (buffer ? size : 0));
    std::free(buffer);
    return bytes;
}

// libspng's own decode, rows from the bottom as textures hold them.
std::vector<Color32> DecodeWithLibspng(const std::vector<uint8_t>& bytes, int& w, int& h) {
    // An empty result means libspng refused the file. w and h are written only once the header has
    // been read, so callers set them beforehand.
    spng_ctx* dec = spng_ctx_new(0);
    spng_set_png_buffer(dec, bytes.data(), bytes.size());
    spng_ihdr ihdr{};
    std::vector<Color32> pixels;
    if (spng_get_ihdr(dec, &ihdr) == 0) {
        w = static_cast<int>(ihdr.width), h = static_cast<int>(ihdr.height);
        std::vector<Color32> top(static_cast<std::size_t>(w) * h);
        // The size is given in bytes, four for each Color32. SPNG_DECODE_TRNS applies a
        // transparency chunk to the alpha; without it such pixels would come out opaque.
        if (spng_decode_image(dec, top.data(), top.size() * 4, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) == 0)
            for (int y = h - 1; y >= 0; --y)
                pixels.insert(pixels.end(), top.begin() + static_cast<std::ptrdiff_t>(y) * w,
                              top.begin() + static_cast<std::ptrdiff_t>(y + 1) * w);
    }
    spng_ctx_free(dec);
    return pixels;
}

// Noise over a gradient: every filter has neighbours to predict from, and sums that wrap.
std::shared_ptr<Texture> BusyTexture(int w, int h, TextureFormat format, unsigned seed) {
    // Pixels with (x + y) divisible by 3 keep their noise; the others become a gradient with two
    // or three random low bits. At x = 40 red is 280 plus up to 3, which wraps to 24 to 27. Alpha
    // stays as NoiseTexture made it, so RGB24 remains opaque.
    auto texture = NoiseTexture(w, h, format, seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Color32 c = texture->GetPixel(x, y);
            if ((x + y) % 3 != 0)
                c = {static_cast<uint8_t>(x * 7 + (c.r & 3)), static_cast<uint8_t>(y * 5 + (c.g & 3)),
                     static_cast<uint8_t>((x ^ y) + (c.b & 7)), c.a};
            texture->SetPixel(x, y, c);
        }
    return texture;
}

}  // namespace

TEST(Png, PlainFilesDecodeAsLibspngDecodesThemWithEveryFilter) {
    const struct {
        const char* name;
        int choice;
    } filters[] = {{"none", SPNG_FILTER_CHOICE_NONE}, {"sub", SPNG_FILTER_CHOICE_SUB},
                   {"up", SPNG_FILTER_CHOICE_UP},     {"average", SPNG_FILTER_CHOICE_AVG},
                   {"paeth", SPNG_FILTER_CHOICE_PAETH}, {"each row its own", SPNG_FILTER_CHOICE_ALL}};
    // The 1 x 1 picture has no left or upper neighbour at all, so each filter must predict from
    // zeros there.
    const int sizes[][2] = {{1, 1}, {2, 5}, {67, 41}};
    unsigned seed = 1;
    for (TextureFormat format : {TextureFormat::RGB24, TextureFormat::RGBA32})
        for (const auto& filter : filters)
            for (const auto& size : sizes) {
                // Names the format, filter and size in a failure message, as the assertions below
                // are shared by 36 combinations.
                SCOPED_TRACE(std::string(format == TextureFormat::RGB24 ? "RGB " : "RGBA ") + filter.name + " " +
                             std::to_string(size[0]) + " x " + std::to_string(size[1]));
                auto source = BusyTexture(size[0], size[1], format, seed++);
                const std::vector<uint8_t> bytes = EncodeWithFilter(*source, filter.choice);
                ASSERT_FALSE(bytes.empty());
                // The caller sizes the output; the decoder gets no other place to put its pixels.
                std::vector<Color32> ours(static_cast<std::size_t>(size[0]) * size[1]);
                ASSERT_TRUE(Png::DecodePlainPixels(bytes, ours));
                int w = 0, h = 0;
                EXPECT_EQ(ours, DecodeWithLibspng(bytes, w, h));
                // Comparing with the source as well catches a mistake that the encoding and
                // decoding helpers might share, such as both flipping the rows wrongly.
                EXPECT_EQ(ours, source->GetPixels());
            }
}

TEST(Png, EveryPictureOfTheGameDecodesAsLibspngDecodesIt) {
    int plain = 0, files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(TILVANA_ASSETS_DIR)) {
        if (entry.path().extension() != ".png") continue;
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int w = 0, h = 0;
        // libspng goes first because its pixel count sizes the buffers for the decoders under
        // test.
        const std::vector<Color32> theirs = DecodeWithLibspng(bytes, w, h);
        ASSERT_FALSE(theirs.empty());
        std::vector<Color32> ours(theirs.size());
        std::string error;
        ASSERT_TRUE(Png::DecodePixels(bytes, ours, error)) << error;
        EXPECT_EQ(ours, theirs);
        ++files;
        // A fresh buffer, so pixels left by DecodePixels cannot hide a plain decoder that returns
        // true without filling everything.
        std::vector<Color32> plainPixels(theirs.size());
        if (Png::DecodePlainPixels(bytes, plainPixels)) {
            ++plain;
            EXPECT_EQ(plainPixels, theirs);
        }
    }
    // Without this a wrong or empty folder would pass, since the loop would check nothing.
    EXPECT_GT(files, 10);
    EXPECT_GT(plain, files / 2);  // most of them take the faster way
}

TEST(Png, FilesThePlainDecoderLeavesToLibspngStillDecode) {
    auto source = BusyTexture(9, 6, TextureFormat::RGB24, 11);
    const std::vector<uint8_t> good = EncodeWithFilter(*source, SPNG_FILTER_CHOICE_PAETH);
    // The signature takes 8 bytes and the header chunk 4 + 4 + 13 + 4 = 25, so the next chunk
    // starts at 33: its length at 33 to 36, its type at 37 to 40, its data from 41. The slices
    // below rest on these offsets.
    ASSERT_EQ(std::string(good.begin() + 37, good.begin() + 41), "IDAT");  // right after the header
    const uint32_t dataLength = (good[33] << 24) | (good[34] << 16) | (good[35] << 8) | good[36];
    const std::vector<uint8_t> data(good.begin() + 41, good.begin() + 41 + dataLength);
    const std::vector<uint8_t> header(good.begin(), good.begin() + 33);
    // The 4 skips the checksum of the data chunk.
    const std::vector<uint8_t> rest(good.begin() + 41 + dataLength + 4, good.end());  // IEND
    auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> bytes;
        for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
        return bytes;
    };
    // The image data split over three chunks: still plain.
    const std::size_t third = data.size() / 3;
    // The last part takes what the division leaves over: 170 bytes would split into 56, 56 and 58.
    // Each part gets its own length and checksum, while the compressed stream simply runs on
    // across them.
    const std::vector<uint8_t> split =
        join({header, Chunk("IDAT", {data.begin(), data.begin() + third}),
              Chunk("IDAT", {data.begin() + third, data.begin() + 2 * third}),
              Chunk("IDAT", {data.begin() + 2 * third, data.end()}), rest});
    std::vector<Color32> pixels(9 * 6);
    EXPECT_TRUE(Png::DecodePlainPixels(split, pixels));
    EXPECT_EQ(pixels, source->GetPixels());

    // Black made transparent by a transparency chunk: libspng's, with the alpha it gives.
    source->SetPixel(2, 3, {0, 0, 0, 255});
    const std::vector<uint8_t> recoded = EncodeWithFilter(*source, SPNG_FILTER_CHOICE_SUB);
    // The transparency chunk has to stand before the image data, so it goes in at 33, right behind
    // the header. Its six bytes are three 16-bit samples, red, green and blue, naming black as the
    // transparent colour.
    const std::vector<uint8_t> transparent =
        join({{recoded.begin(), recoded.begin() + 33}, Chunk("tRNS", {0, 0, 0, 0, 0, 0}),
              {recoded.begin() + 33, recoded.end()}});
    EXPECT_FALSE(Png::DecodePlainPixels(transparent, pixels));
    std::string error;
    ASSERT_TRUE(Png::DecodePixels(transparent, pixels, error)) << error;
    // Index 3 * 9 + 2 is x = 2, y = 3 counted from the bottom, the pixel set to black above. The
    // next check shows that another colour keeps its alpha.
    EXPECT_EQ(pixels[3 * 9 + 2], (Color32{0, 0, 0, 0}));
    EXPECT_EQ(pixels[0], source->GetPixel(0, 0));

    // Damaged data: a flipped bit in the image data, a bad checksum, a cut file, the data
    // chunks out of order, an unknown critical chunk. None of them plain; libspng says why.
    std::vector<uint8_t> flipped = good;
    // Changes the middle of the compressed data and leaves the chunk checksum as it was, so the
    // two no longer agree.
    flipped[41 + dataLength / 2] ^= 0x10;
    std::vector<uint8_t> badSum = good;
    // Touches only the checksum that follows the data; the compressed stream stays whole, which is
    // why DecodePixels is still expected to succeed.
    badSum[41 + dataLength] ^= 1;
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        // The result expected from DecodePixels; DecodePlainPixels must return false for each
        // case. Cutting 20 bytes removes the 12-byte end chunk, the data's 4-byte checksum and the
        // last 4 bytes of the stream. QUUX counts as critical because its first letter is a
        // capital, and a decoder may not skip a critical chunk it does not know.
        bool bLibspngDecodes;
    } cases[] = {
        {"a flipped bit", flipped, false},
        {"a bad chunk checksum (the stream's own holds)", badSum, true},
        {"cut short", {good.begin(), good.end() - 20}, false},
        {"data chunks apart",
         join({header, Chunk("IDAT", {data.begin(), data.begin() + third}), Chunk("tEXt", {'a', 0, 'b'}),
               Chunk("IDAT", {data.begin() + third, data.end()}), rest}),
         false},
        {"an unknown critical chunk", join({header, Chunk("QUUX", {1, 2}), {good.begin() + 33, good.end()}}), false},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Png::DecodePlainPixels(c.bytes, pixels)) << c.what;
        EXPECT_EQ(Png::DecodePixels(c.bytes, pixels, error), c.bLibspngDecodes) << c.what;
    }
}

TEST(Png, RoundTripKeepsEveryPixelAndTheFormat) {
    struct Case {
        int w, h;
        TextureFormat format;
    } cases[] = {{1, 1, TextureFormat::RGBA32},
                 {37, 23, TextureFormat::RGBA32},
                 {64, 1, TextureFormat::RGBA32},
                 {1, 50, TextureFormat::RGB24},
                 {129, 77, TextureFormat::RGB24}};
    unsigned seed = 1;
    for (const Case& c : cases) {
        auto source = NoiseTexture(c.w, c.h, c.format, seed++);
        std::vector<uint8_t> bytes = Png::Encode(*source);
        ASSERT_TRUE(Png::IsPng(bytes));
        auto decoded = Png::Decode(bytes);
        ASSERT_TRUE(decoded) << c.w << " x " << c.h;
        EXPECT_EQ(decoded->GetWidth(), c.w);
        EXPECT_EQ(decoded->GetHeight(), c.h);
        // The format must come back from the file itself, as Decode is given nothing but the
        // bytes.
        EXPECT_EQ(decoded->GetFormat(), c.format);
        EXPECT_TRUE(decoded->GetPixels() == source->GetPixels()) << c.w << " x " << c.h;
    }
}

TEST(Png, FileHoldsTheTopRowFirstForOtherDecoders) {
    for (TextureFormat format : {TextureFormat::RGBA32, TextureFormat::RGB24}) {
        auto source = NoiseTexture(9, 6, format, 42);
        std::vector<uint8_t> bytes = Png::Encode(*source);
        // SDL reads straight from the vector, which must stay alive during the load. The final 1
        // makes the loader close the stream.
        SurfacePtr surface(IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1));
        ASSERT_TRUE(surface) << IMG_GetError();
        // Three bytes per pixel show that an RGB24 texture was stored without an alpha channel.
        EXPECT_EQ(surface->format->BytesPerPixel, format == TextureFormat::RGB24 ? 3 : 4);
        for (auto [x, y] : {std::pair{0, 0}, {8, 0}, {0, 5}, {4, 2}, {8, 5}}) {
            // The picture is 6 rows high, so texture row 0 is row 5 from the top.
            EXPECT_EQ(SurfacePixel(surface.get(), x, 5 - y), source->GetPixel(x, y)) << x << ", " << y;
        }
    }
}

TEST(Png, DecodesFilesOfAnotherEncoder) {
    // RGBA and palette files written by SDL_image, with a marker pixel at the file's top-left.
    SurfacePtr rgba(SDL_CreateRGBSurfaceWithFormat(0, 7, 4, 32, SDL_PIXELFORMAT_RGBA32));
    SDL_FillRect(rgba.get(), nullptr, SDL_MapRGBA(rgba->format, 10, 20, 30, 128));
    SDL_Rect corner{0, 0, 1, 1};
    SDL_FillRect(rgba.get(), &corner, SDL_MapRGBA(rgba->format, 250, 0, 0, 255));

    SurfacePtr indexed(SDL_CreateRGBSurfaceWithFormat(0, 7, 4, 8, SDL_PIXELFORMAT_INDEX8));
    SDL_Color colours[2] = {{10, 20, 30, 255}, {250, 0, 0, 255}};
    SDL_SetPaletteColors(indexed->format->palette, colours, 0, 2);
    // For an indexed surface the fill value is a palette index, so 0 and 1 select the two colours
    // set above.
    SDL_FillRect(indexed.get(), nullptr, 0);
    SDL_FillRect(indexed.get(), &corner, 1);

    for (SDL_Surface* surface : {rgba.get(), indexed.get()}) {
        std::vector<uint8_t> buffer(1 << 16);
        SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
        // The final 0 keeps the stream open, because its position is needed next to learn how many
        // bytes were written.
        ASSERT_EQ(IMG_SavePNG_RW(surface, rw, 0), 0) << IMG_GetError();
        // Cuts the buffer down to the file. Shrinking a vector does not move its storage, so the
        // stream's pointer stays valid until it is closed.
        buffer.resize(static_cast<std::size_t>(SDL_RWtell(rw)));
        SDL_RWclose(rw);
        auto decoded = Png::Decode(buffer);
        ASSERT_TRUE(decoded);
        ASSERT_EQ(decoded->GetWidth(), 7);
        ASSERT_EQ(decoded->GetHeight(), 4);
        uint8_t alpha = surface == rgba.get() ? 128 : 255;
        // The file's top-left pixel lands at y = 3 in a texture 4 rows high. The two checks after
        // it would catch a picture flipped vertically or mirrored.
        EXPECT_EQ(decoded->GetPixel(0, 3), (Color32{250, 0, 0, 255}));
        EXPECT_EQ(decoded->GetPixel(0, 0), (Color32{10, 20, 30, alpha}));
        EXPECT_EQ(decoded->GetPixel(6, 3), (Color32{10, 20, 30, alpha}));
    }
}

TEST(Png, TruncatedOrDamagedDataGivesNone) {
    std::vector<uint8_t> good = Png::Encode(*NoiseTexture(40, 30, TextureFormat::RGBA32, 7));
    // Makes sure that the fixed offsets and the cut of 20 bytes below fall inside the file.
    ASSERT_GT(good.size(), 200u);
    auto cut = [&](std::size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
    auto flip = [&](std::size_t at) {
        std::vector<uint8_t> bytes = good;
        bytes[at] ^= 0x40;
        return bytes;
    };
    // The header chunk ends at byte 33, so a cut at 20 falls inside it and a cut at 33 leaves no
    // image data. Byte 18 belongs to the width: flipping 0x40 there turns 40 into 40 + 16384 =
    // 16424, with a checksum that no longer fits.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"nothing", {}},
        {"signature only", cut(8)},
        {"half a header", cut(20)},
        {"header without data", cut(33)},
        {"half the data", cut(good.size() / 2)},
        {"all but the last image bytes", cut(good.size() - 20)},
        {"damaged header", flip(18)},
        {"damaged image data", flip(good.size() / 2)},
        {"not a png", std::vector<uint8_t>(100, 7)},
    };
    for (const Case& c : cases) {
        // A counter for each case, so that every failure has to log exactly one error of its own.
        LogCounter log;
        EXPECT_FALSE(Png::Decode(c.bytes)) << c.what;
        EXPECT_EQ(log.Errors(), 1) << c.what;
    }
}

TEST(Png, AHeaderClaimingAHugePictureGivesNone) {
    // The header of a small file patched to claim a large picture (with a valid checksum).
    auto crc = [](const uint8_t* data, std::size_t n) {
        // The same sum as Crc32 above.
        uint32_t c = 0xFFFFFFFFu;
        for (std::size_t i = 0; i < n; ++i) {
            c ^= data[i];
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    std::vector<uint8_t> good = Png::Encode(*NoiseTexture(16, 16, TextureFormat::RGBA32, 3));
    // At four bytes a pixel these claim 36 million bytes, about a billion, and more than a signed
    // 64-bit count can hold, while the data is that of a 16 x 16 picture.
    for (uint32_t side : {3000u, 16000u, 0x7FFFFFFFu}) {
        std::vector<uint8_t> bytes = good;
        for (int i = 0; i < 4; ++i) {
            bytes[16 + i] = static_cast<uint8_t>(side >> (24 - 8 * i));  // width
            bytes[20 + i] = static_cast<uint8_t>(side >> (24 - 8 * i));  // height
        }
        // Starts at the type, at offset 12, and covers 4 + 13 = 17 bytes; the result goes to
        // offset 29. With a stale checksum the file could be turned down for that alone, and the
        // size would go untested.
        uint32_t sum = crc(&bytes[12], 17);  // chunk type and data
        for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<uint8_t>(sum >> (24 - 8 * i));
        LogCounter log;
        EXPECT_FALSE(Png::Decode(bytes)) << side;
        EXPECT_EQ(log.Errors(), 1) << side;
    }
}

TEST(Png, EncodeOfAnEmptyTextureGivesNothing) {
    auto texture = Texture::Create(8, 8);
    // Destroys the texture as an engine object while the shared pointer keeps the C++ object
    // alive, so the reference passed to Encode below is still valid.
    engine::Object::Destroy(texture.get());
    engine::Object::FlushDestroyed();
    LogCounter log;
    EXPECT_TRUE(Png::Encode(*texture).empty());
    EXPECT_EQ(log.Errors(), 1);
}

TEST(Png, WriteFileReplacesTheFileAndLeavesNothingElse) {
    testsupport::TempDir dir;
    const std::string path = dir.File("ScreenShot.png");
    std::vector<uint8_t> first{1, 2, 3}, second(100000, 9);
    ASSERT_TRUE(Png::WriteFile(path, first));
    EXPECT_EQ(testsupport::ReadFile(path), std::string("\x01\x02\x03"));
    ASSERT_TRUE(Png::WriteFile(path, second));
    EXPECT_EQ(testsupport::ReadFile(path), std::string(second.begin(), second.end()));
    // The folder must hold the target alone, which shows that no temporary file stays behind after
    // a success.
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"ScreenShot.png"});
}

TEST(Png, WriteFileFailuresAreReportedAndCleanedUp) {
    testsupport::TempDir dir;
    std::vector<uint8_t> bytes{1, 2, 3};
    {
        LogCounter log;
        // The parent folders do not exist and must not be created either: the listing in the next
        // block would show them.
        EXPECT_FALSE(Png::WriteFile(dir.File("no/such/folder/a.png"), bytes));
        EXPECT_EQ(log.Errors(), 1);
    }
    {
        // The rename fails when a folder stands at the path: the folder stays and no temp file is left.
        std::filesystem::create_directory(dir.File("taken"));
        // The file inside lets the test see that the folder kept its contents, not just its name.
        testsupport::WriteFile(dir.File("taken/keep"), "x");
        LogCounter log;
        EXPECT_FALSE(Png::WriteFile(dir.File("taken"), bytes));
        EXPECT_EQ(log.Errors(), 1);
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"taken"});
        EXPECT_EQ(testsupport::ReadFile(dir.File("taken/keep")), "x");
    }
    {
        // A FIFO (or a device) at the path is not replaced by the picture.
        const std::string fifo = dir.File("fifo.png");
        // Opening a FIFO for writing normally waits for a reader, and there is none here, so a
        // WriteFile that opened the path directly would hang the test.
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        LogCounter log;
        EXPECT_FALSE(Png::WriteFile(fifo, bytes));
        EXPECT_EQ(log.Errors(), 1);
        EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
        // The folder from the block before is still there; beyond it and the FIFO nothing may be
        // left.
        EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"fifo.png", "taken"}));
    }
}

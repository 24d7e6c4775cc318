#include "engine/render/Png.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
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

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

Color32 SurfacePixel(SDL_Surface* surface, int x, int yFromTop) {
    Uint32 value = 0;
    const uint8_t* p =
        static_cast<const uint8_t*>(surface->pixels) + yFromTop * surface->pitch + x * surface->format->BytesPerPixel;
    std::memcpy(&value, p, surface->format->BytesPerPixel);
    Color32 c;
    SDL_GetRGBA(value, surface->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

std::vector<std::string> FolderEntries(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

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
        EXPECT_EQ(decoded->GetFormat(), c.format);
        EXPECT_TRUE(decoded->GetPixels() == source->GetPixels()) << c.w << " x " << c.h;
    }
}

TEST(Png, FileHoldsTheTopRowFirstForOtherDecoders) {
    for (TextureFormat format : {TextureFormat::RGBA32, TextureFormat::RGB24}) {
        auto source = NoiseTexture(9, 6, format, 42);
        std::vector<uint8_t> bytes = Png::Encode(*source);
        SurfacePtr surface(IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1));
        ASSERT_TRUE(surface) << IMG_GetError();
        EXPECT_EQ(surface->format->BytesPerPixel, format == TextureFormat::RGB24 ? 3 : 4);
        for (auto [x, y] : {std::pair{0, 0}, {8, 0}, {0, 5}, {4, 2}, {8, 5}}) {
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
    SDL_FillRect(indexed.get(), nullptr, 0);
    SDL_FillRect(indexed.get(), &corner, 1);

    for (SDL_Surface* surface : {rgba.get(), indexed.get()}) {
        std::vector<uint8_t> buffer(1 << 16);
        SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
        ASSERT_EQ(IMG_SavePNG_RW(surface, rw, 0), 0) << IMG_GetError();
        buffer.resize(static_cast<std::size_t>(SDL_RWtell(rw)));
        SDL_RWclose(rw);
        auto decoded = Png::Decode(buffer);
        ASSERT_TRUE(decoded);
        ASSERT_EQ(decoded->GetWidth(), 7);
        ASSERT_EQ(decoded->GetHeight(), 4);
        uint8_t alpha = surface == rgba.get() ? 128 : 255;
        EXPECT_EQ(decoded->GetPixel(0, 3), (Color32{250, 0, 0, 255}));
        EXPECT_EQ(decoded->GetPixel(0, 0), (Color32{10, 20, 30, alpha}));
        EXPECT_EQ(decoded->GetPixel(6, 3), (Color32{10, 20, 30, alpha}));
    }
}

TEST(Png, TruncatedOrDamagedDataGivesNone) {
    std::vector<uint8_t> good = Png::Encode(*NoiseTexture(40, 30, TextureFormat::RGBA32, 7));
    ASSERT_GT(good.size(), 200u);
    auto cut = [&](std::size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
    auto flip = [&](std::size_t at) {
        std::vector<uint8_t> bytes = good;
        bytes[at] ^= 0x40;
        return bytes;
    };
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
        LogCounter log;
        EXPECT_FALSE(Png::Decode(c.bytes)) << c.what;
        EXPECT_EQ(log.Errors(), 1) << c.what;
    }
}

TEST(Png, AHeaderClaimingAHugePictureGivesNone) {
    // The header of a small file patched to claim a large picture (with a valid checksum).
    auto crc = [](const uint8_t* data, std::size_t n) {
        uint32_t c = 0xFFFFFFFFu;
        for (std::size_t i = 0; i < n; ++i) {
            c ^= data[i];
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    std::vector<uint8_t> good = Png::Encode(*NoiseTexture(16, 16, TextureFormat::RGBA32, 3));
    for (uint32_t side : {3000u, 16000u, 0x7FFFFFFFu}) {
        std::vector<uint8_t> bytes = good;
        for (int i = 0; i < 4; ++i) {
            bytes[16 + i] = static_cast<uint8_t>(side >> (24 - 8 * i));  // width
            bytes[20 + i] = static_cast<uint8_t>(side >> (24 - 8 * i));  // height
        }
        uint32_t sum = crc(&bytes[12], 17);  // chunk type and data
        for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<uint8_t>(sum >> (24 - 8 * i));
        LogCounter log;
        EXPECT_FALSE(Png::Decode(bytes)) << side;
        EXPECT_EQ(log.Errors(), 1) << side;
    }
}

TEST(Png, EncodeOfAnEmptyTextureGivesNothing) {
    auto texture = Texture::Create(8, 8);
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
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"ScreenShot.png"});
}

TEST(Png, WriteFileFailuresAreReportedAndCleanedUp) {
    testsupport::TempDir dir;
    std::vector<uint8_t> bytes{1, 2, 3};
    {
        LogCounter log;
        EXPECT_FALSE(Png::WriteFile(dir.File("no/such/folder/a.png"), bytes));
        EXPECT_EQ(log.Errors(), 1);
    }
    {
        // The rename fails when a folder stands at the path: the folder stays and no temp file is left.
        std::filesystem::create_directory(dir.File("taken"));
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
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        LogCounter log;
        EXPECT_FALSE(Png::WriteFile(fifo, bytes));
        EXPECT_EQ(log.Errors(), 1);
        EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
        EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"fifo.png", "taken"}));
    }
}

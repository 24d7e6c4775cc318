/*
 * Checks textures from the pixel array up to their copies on a renderer: size limits, row order,
 * sampling, lifetime, loading and the handling of damaged files. Pixels are stored from the bottom
 * row up, while SDL and picture files count from the top, so most expectations depend on that
 * flip. A texture loaded from a file may drop its pixels once they are uploaded and decode them
 * again on a read, unless it has been written to. Tests that ask for a GPU copy release it before
 * its renderer is destroyed.
 */
#include "engine/render/Texture.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>

#include "RenderTestSupport.h"
#include "engine/render/Png.h"
#include "support/TempDir.h"

using engine::Color32;
using engine::Texture;
using engine::TextureFormat;
using rendertest::LogCounter;
using rendertest::Show;

namespace {

constexpr Color32 RED{255, 0, 0, 255};
constexpr Color32 GREEN{0, 255, 0, 255};
constexpr Color32 BLUE{0, 0, 255, 255};
constexpr Color32 WHITE{255, 255, 255, 255};

// A JPEG of a 32 x 32 picture: the top half (as seen in the file) red, the bottom half blue.
std::vector<uint8_t> MakeJpeg() {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Rect top{0, 0, 32, 16}, bottom{0, 16, 32, 16};
    SDL_FillRect(surface, &top, SDL_MapRGBA(surface->format, 255, 0, 0, 255));
    SDL_FillRect(surface, &bottom, SDL_MapRGBA(surface->format, 0, 0, 255, 255));
    // The memory stream cannot grow, so the buffer is made large at first and cut down to the
    // bytes written.
    std::vector<uint8_t> buffer(1 << 16);
    SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    // The 0 tells SDL_image not to close the stream, because its position is still needed to learn
    // the size.
    int rc = IMG_SaveJPG_RW(surface, rw, 0, 95);
    Sint64 size = SDL_RWtell(rw);
    SDL_RWclose(rw);
    SDL_FreeSurface(surface);
    // An empty result means failure. The tests check for it before they use the bytes.
    if (rc != 0 || size <= 0) return {};
    buffer.resize(static_cast<std::size_t>(size));
    return buffer;
}

// Compares alpha too. The channels are promoted to int before the subtraction, so a smaller minus
// a larger value does not wrap.
bool Near(Color32 a, Color32 b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}

}  // namespace

TEST(Texture, CreateChecksTheSize) {
    LogCounter log;
    // The last case has two sides that are each allowed but is still refused, so the two sides are
    // limited together as well as singly.
    struct Case {
        int w, h;
        bool ok;
    } cases[] = {{1, 1, true},
                 {720, 1280, true},
                 {0, 4, false},
                 {4, 0, false},
                 {-3, 4, false},
                 {Texture::MAX_SIZE + 1, 1, false},
                 {1, Texture::MAX_SIZE + 1, false},
                 {Texture::MAX_SIZE, Texture::MAX_SIZE, false}};
    int expectedErrors = 0;
    for (const Case& c : cases) {
        auto texture = Texture::Create(c.w, c.h);
        EXPECT_EQ(texture != nullptr, c.ok) << c.w << " x " << c.h;
        if (!c.ok) ++expectedErrors;
        if (texture) {
            EXPECT_EQ(texture->GetWidth(), c.w);
            EXPECT_EQ(texture->GetHeight(), c.h);
            EXPECT_EQ(texture->GetPixels().size(), static_cast<std::size_t>(c.w) * c.h);
        }
    }
    EXPECT_EQ(log.Errors(), expectedErrors);
    // A new texture starts as transparent black. RGB24 has no alpha to store and reads as opaque
    // black.
    EXPECT_EQ(Texture::Create(2, 2)->GetPixel(1, 1), (Color32{0, 0, 0, 0}));
    EXPECT_EQ(Texture::Create(2, 2, TextureFormat::RGB24)->GetPixel(1, 1), (Color32{0, 0, 0, 255}));
}

TEST(Texture, RowsAreStoredFromTheBottom) {
    auto texture = Texture::Create(3, 2);
    texture->SetPixel(0, 0, RED);
    texture->SetPixel(2, 1, BLUE);
    texture->SetPixel(1, 1, GREEN);
    // The index is y * width + x, so in this texture of width 3 the pixel (1, 1) is at 4 and (2,
    // 1) at 5.
    const auto& pixels = texture->GetPixels();
    EXPECT_EQ(pixels[0], RED);    // bottom-left comes first
    EXPECT_EQ(pixels[4], GREEN);  // row 1 starts at index 3
    EXPECT_EQ(pixels[5], BLUE);   // top-right comes last
    EXPECT_EQ(texture->GetPixel(2, 1), BLUE);
}

TEST(Texture, OutOfRangeReadsClampAndWritesAreIgnored) {
    auto texture = Texture::Create(3, 2);
    texture->SetPixel(0, 0, RED);
    texture->SetPixel(2, 1, BLUE);
    EXPECT_EQ(texture->GetPixel(-5, -1), RED);
    EXPECT_EQ(texture->GetPixel(99, 99), BLUE);
    // Each axis clamps on its own: x = -1 becomes 0 and y = 7 becomes 1.
    EXPECT_EQ(texture->GetPixel(-1, 7), texture->GetPixel(0, 1));

    std::vector<Color32> before = texture->GetPixels();
    // Both coordinates have to be checked, not just the index: (3, 0) would give index 3, which is
    // the first pixel of row 1.
    for (auto [x, y] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {1000000, 1000000}}) texture->SetPixel(x, y, WHITE);
    EXPECT_EQ(texture->GetPixels(), before);
}

TEST(Texture, SetPixelsNeedsTheExactCount) {
    LogCounter log;
    auto texture = Texture::Create(2, 2);
    std::vector<Color32> three(3, RED), four{RED, GREEN, BLUE, WHITE};
    EXPECT_FALSE(texture->SetPixels(three));
    EXPECT_EQ(log.Errors(), 1);
    // A refused call leaves the old pixels alone, rather than copying the three it was given.
    EXPECT_EQ(texture->GetPixel(0, 0), (Color32{}));
    EXPECT_TRUE(texture->SetPixels(four));
    EXPECT_EQ(texture->GetPixels(), four);
    // Index 2 of the four is the start of row 1, that is (0, 1).
    EXPECT_EQ(texture->GetPixel(0, 1), BLUE);
}

TEST(Texture, Rgb24StaysOpaque) {
    auto texture = Texture::Create(2, 1, TextureFormat::RGB24);
    // Alpha 0 goes in and 255 must come out, both for a single pixel and for the bulk write below.
    texture->SetPixel(0, 0, Color32{10, 20, 30, 0});
    EXPECT_EQ(texture->GetPixel(0, 0), (Color32{10, 20, 30, 255}));
    std::vector<Color32> pixels{{1, 2, 3, 4}, {5, 6, 7, 8}};
    ASSERT_TRUE(texture->SetPixels(pixels));
    EXPECT_EQ(texture->GetPixel(1, 0), (Color32{5, 6, 7, 255}));
}

TEST(Texture, BilinearSamplesBetweenTexelCentres) {
    // Red channel: bottom row 0 and 100, top row 200 and 40; alpha and blue vary too.
    auto texture = Texture::Create(2, 2);
    texture->SetPixel(0, 0, {0, 0, 0, 255});
    texture->SetPixel(1, 0, {100, 0, 10, 255});
    texture->SetPixel(0, 1, {200, 0, 20, 0});
    texture->SetPixel(1, 1, {40, 0, 30, 0});
    // With two texels a side the centres lie at 0.25 and 0.75. For u = 0.375 the position is 0.375
    // * 2 - 0.5 = 0.25, a quarter of the way from red 0 to red 100, which gives 25. At the centre
    // the mean is (0 + 100 + 200 + 40) / 4 = 85. A coordinate that is not a number must not turn
    // into an index outside the array; here it reads column 0.
    struct Case {
        float u, v;
        float red, blue, alpha;  // in 0..255
    } cases[] = {
        {0.25f, 0.25f, 0, 0, 255},       // centre of texel (0, 0)
        {0.75f, 0.75f, 40, 30, 0},       // centre of texel (1, 1)
        {0.5f, 0.25f, 50, 5, 255},       // half way along the bottom row
        {0.25f, 0.5f, 100, 10, 127.5f},  // half way up the left column
        {0.5f, 0.5f, 85, 15, 127.5f},    // centre: mean of all four
        {0.375f, 0.25f, 25, 2.5f, 255},  // a quarter of the way along the bottom row
        {0.0f, 0.0f, 0, 0, 255},         // the corner clamps to the edge texel
        {-3.0f, 0.75f, 200, 20, 0},      // far outside clamps too
        {1.0f, 1.0f, 40, 30, 0},        {7.0f, -1.0f, 100, 10, 255}, {NAN, 0.25f, 0, 0, 255},  // nonsense reads as 0
    };
    for (const Case& c : cases) {
        engine::Color s = texture->GetPixelBilinear(c.u, c.v);
        // The sample has channels in 0..1, while the table is written in 0..255.
        EXPECT_NEAR(s.r * 255, c.red, 1e-3) << c.u << ", " << c.v;
        EXPECT_NEAR(s.b * 255, c.blue, 1e-3) << c.u << ", " << c.v;
        EXPECT_NEAR(s.a * 255, c.alpha, 1e-3) << c.u << ", " << c.v;
    }
}

TEST(Texture, BilinearOnOneTexelAndWideTexture) {
    auto one = Texture::Create(1, 1);
    one->SetPixel(0, 0, {51, 102, 153, 204});
    // With a single texel every position clamps to it, so the result never depends on u or v: 102
    // / 255 = 0.4 and 204 / 255 = 0.8.
    for (float u : {0.0f, 0.5f, 1.0f}) {
        engine::Color s = one->GetPixelBilinear(u, 1 - u);
        EXPECT_NEAR(s.g, 0.4f, 1e-6);
        EXPECT_NEAR(s.a, 0.8f, 1e-6);
    }
    // A ramp 0, 10, ..., 90 along x: the sample at u = (i + 0.5 + f) / 10 is 10 * (i + f).
    auto ramp = Texture::Create(10, 3);
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 3; ++y) ramp->SetPixel(x, y, {static_cast<uint8_t>(10 * x), 0, 0, 255});
    // 0.65 * 10 - 0.5 = 6 hits a centre exactly and gives 60. Below, 0.42 * 10 - 0.5 = 3.7 gives
    // 37. The rows are equal, so v has no influence.
    EXPECT_NEAR(ramp->GetPixelBilinear(0.65f, 0.5f).r * 255, 60.0f, 1e-3);
    EXPECT_NEAR(ramp->GetPixelBilinear(0.42f, 0.9f).r * 255, 37.0f, 1e-3);
}

TEST(Texture, RefReadsEmptyOnceTheLastHolderLetsGo) {
    auto texture = Texture::Create(4, 4);
    // The Ref does not count as a holder. It stays valid here because of the second shared
    // pointer, not because of itself.
    engine::Ref<Texture> ref(texture.get());
    auto shared = texture;
    texture.reset();
    EXPECT_TRUE(ref);
    // The shared pointer made here is a temporary and is gone at the end of the statement, so it
    // does not keep the texture alive past the reset below.
    EXPECT_EQ(ref->shared_from_this(), shared);
    shared.reset();
    EXPECT_FALSE(ref);
}

TEST(Texture, DestroyGivesTheMemoryBackAndRefsEmptyWithTheLastHolder) {
    auto texture = Texture::Create(64, 64);
    engine::Ref<Texture> ref(texture.get());
    engine::Object::Destroy(texture.get());
    EXPECT_EQ(texture->GetWidth(), 64);  // takes effect at the end of the frame
    engine::Object::FlushDestroyed();
    // After the flush the object is still there for whoever holds it, but with size 0 and no
    // pixels. Every access below has to cope with that: reads give transparent black and the write
    // does nothing.
    EXPECT_EQ(texture->GetWidth(), 0);
    EXPECT_EQ(texture->GetByteSize(), 0u);
    EXPECT_EQ(texture->GetPixel(0, 0), (Color32{}));
    texture->SetPixel(0, 0, RED);  // harmless
    EXPECT_EQ(texture->GetPixelBilinear(0.5f, 0.5f), engine::Color::Clear());
    texture.reset();
    EXPECT_FALSE(ref);
}

// ---- loading ---------------------------------------------------------------------------------------

TEST(Texture, LoadsAJpegWithTheTopRowLast) {
    std::vector<uint8_t> jpeg = MakeJpeg();
    ASSERT_FALSE(jpeg.empty()) << IMG_GetError();
    auto texture = Texture::LoadFromMemory(jpeg);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetWidth(), 32);
    EXPECT_EQ(texture->GetHeight(), 32);
    // JPEG has no alpha channel, so the loaded texture is opaque RGB24.
    EXPECT_EQ(texture->GetFormat(), TextureFormat::RGB24);
    // The file's top half is red: high rows of the texture.
    for (auto [x, y] : {std::pair{3, 28}, {16, 20}, {30, 31}})
        EXPECT_TRUE(Near(texture->GetPixel(x, y), RED, 12)) << Show(texture->GetPixel(x, y));
    // The colours meet between rows 15 and 16. JPEG smears such edges, so the probed rows keep at
    // least four rows away from it, and small errors elsewhere are covered by the tolerance of 12.
    for (auto [x, y] : {std::pair{3, 0}, {16, 10}, {30, 3}})
        EXPECT_TRUE(Near(texture->GetPixel(x, y), BLUE, 12)) << Show(texture->GetPixel(x, y));

    testsupport::TempDir dir;
    testsupport::WriteFile(dir.File("pic.jpg"), std::string(jpeg.begin(), jpeg.end()));
    auto fromFile = Texture::LoadFromFile(dir.File("pic.jpg"));
    ASSERT_TRUE(fromFile);
    // Loading from memory and from a file must decode the same bytes to the same pixels, so no
    // tolerance is needed here.
    EXPECT_EQ(fromFile->GetPixels(), texture->GetPixels());
}

TEST(Texture, LoadsAPngFile) {
    // PNG is lossless, so the pixels must come back exactly. Alpha 60..64 would reveal colours
    // being multiplied by alpha on the way.
    auto source = Texture::Create(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            source->SetPixel(
                x, y, {static_cast<uint8_t>(x * 50), static_cast<uint8_t>(y * 100), 7, static_cast<uint8_t>(60 + x)});
    testsupport::TempDir dir;
    ASSERT_TRUE(engine::Png::WriteFile(dir.File("a.png"), engine::Png::Encode(*source)));
    auto loaded = Texture::LoadFromFile(dir.File("a.png"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetPixels(), source->GetPixels());
}

TEST(Texture, BadFilesGiveNoneWithOneLogLine) {
    std::vector<uint8_t> jpeg = MakeJpeg();
    // The cases below cut 20 bytes from the front and 40 from the end, so the data has to be long
    // enough for them.
    ASSERT_GT(jpeg.size(), 200u);
    std::vector<uint8_t> png = engine::Png::Encode(*Texture::Create(40, 40));
    testsupport::TempDir dir;
    // The end marker is the last two bytes of a JPEG. Without it the file counts as cut short and
    // is refused, even though the picture data before it is there.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"garbage", std::vector<uint8_t>(300, 0x5A)},
        {"jpeg header only", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 20)},
        {"jpeg cut in the scan", std::vector<uint8_t>(jpeg.begin(), jpeg.end() - 40)},
        {"jpeg without its end marker", std::vector<uint8_t>(jpeg.begin(), jpeg.end() - 2)},
        {"png cut short", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2)},
    };
    for (const Case& c : cases) {
        LogCounter log;
        EXPECT_FALSE(Texture::LoadFromMemory(c.bytes)) << c.what;
        // The counter lives through both loads of a case: one error after the load from memory,
        // two after the load from the file.
        EXPECT_EQ(log.Errors(), 1) << c.what;
        testsupport::WriteFile(dir.File("bad"), std::string(c.bytes.begin(), c.bytes.end()));
        EXPECT_FALSE(Texture::LoadFromFile(dir.File("bad"))) << c.what;
        EXPECT_EQ(log.Errors(), 2) << c.what;
    }
    LogCounter log;
    EXPECT_FALSE(Texture::LoadFromFile(dir.File("missing.png")));
    EXPECT_EQ(log.Errors(), 1);
    // The message has to name the file, or the log would not tell which picture failed.
    EXPECT_NE(log.Last().find("missing.png"), std::string::npos);
}

// ---- GPU copy ----------------------------------------------------------------------------------------

TEST(Texture, GpuCopyDrawsTheRowsTheRightWayUpAndFollowsChanges) {
    rendertest::SoftwareCanvas canvas(2, 2);
    ASSERT_TRUE(canvas.Renderer());
    auto texture = Texture::Create(2, 2);
    texture->SetPixel(0, 0, RED);    // bottom-left
    texture->SetPixel(1, 0, GREEN);  // bottom-right
    texture->SetPixel(0, 1, BLUE);   // top-left
    texture->SetPixel(1, 1, WHITE);  // top-right
    texture->SetFilterMode(engine::FilterMode::NEAREST);

    SDL_Texture* gpu = texture->GetSdlTexture(canvas.Renderer());
    ASSERT_TRUE(gpu);
    SDL_BlendMode blend;
    // Copies are made with alpha blending switched on, so transparent pixels work without the
    // caller setting a mode.
    SDL_GetTextureBlendMode(gpu, &blend);
    EXPECT_EQ(blend, SDL_BLENDMODE_BLEND);
    SDL_ScaleMode scale;
    SDL_GetTextureScaleMode(gpu, &scale);
    EXPECT_EQ(scale, SDL_ScaleModeNearest);
    EXPECT_EQ(texture->GetSdlTexture(canvas.Renderer()), gpu);  // nothing changed: same copy

    // Asks for the copy anew on each draw, because that request is what brings earlier changes of
    // the texture to the renderer.
    auto draw = [&] {
        canvas.Clear({0, 0, 0, 255});
        SDL_RenderCopy(canvas.Renderer(), texture->GetSdlTexture(canvas.Renderer()), nullptr, nullptr);
    };
    draw();
    // SDL's row 0 is the top, so the texture's row 1 must appear there and its row 0 below.
    EXPECT_EQ(canvas.PixelFromTop(0, 0), BLUE);
    EXPECT_EQ(canvas.PixelFromTop(1, 0), WHITE);
    EXPECT_EQ(canvas.PixelFromTop(0, 1), RED);
    EXPECT_EQ(canvas.PixelFromTop(1, 1), GREEN);

    texture->SetPixel(1, 0, BLUE);
    draw();
    // The texture's (1, 0) is the bottom-right pixel, which is (1, 1) on the canvas. SetPixel
    // needs no Apply to reach the copy.
    EXPECT_EQ(canvas.PixelFromTop(1, 1), BLUE);

    texture->GetPixelData()[0] = WHITE;  // bulk write, then Apply
    texture->Apply();
    draw();
    EXPECT_EQ(canvas.PixelFromTop(0, 1), WHITE);

    texture->SetFilterMode(engine::FilterMode::LINEAR);
    // The new filter is passed on when the copy is next asked for, so it is fetched again before
    // its scale mode is read.
    SDL_GetTextureScaleMode(texture->GetSdlTexture(canvas.Renderer()), &scale);
    EXPECT_EQ(scale, SDL_ScaleModeLinear);
}

TEST(Texture, GpuCopiesAreMadeAgainAfterTheRendererLetsGo) {
    auto texture = Texture::Create(1, 1);
    texture->SetPixel(0, 0, GREEN);
    EXPECT_EQ(texture->GetSdlTexture(nullptr), nullptr);
    // The texture outlives both canvases. In the second round it must make a new copy for the new
    // renderer instead of handing out the one released in the first.
    for (int round = 0; round < 2; ++round) {
        rendertest::SoftwareCanvas canvas(1, 1);
        SDL_Texture* gpu = texture->GetSdlTexture(canvas.Renderer());
        ASSERT_TRUE(gpu);
        SDL_RenderCopy(canvas.Renderer(), gpu, nullptr, nullptr);
        EXPECT_EQ(canvas.PixelFromTop(0, 0), GREEN);
        Texture::ReleaseGpuCopies(canvas.Renderer());  // before the renderer goes
    }
    // A second texture on another renderer is left alone by a release for the first.
    rendertest::SoftwareCanvas a(1, 1), b(1, 1);
    auto other = Texture::Create(1, 1);
    SDL_Texture* onB = other->GetSdlTexture(b.Renderer());
    texture->GetSdlTexture(a.Renderer());
    Texture::ReleaseGpuCopies(a.Renderer());
    // Getting the same pointer back shows that the copy on this renderer survived the release for
    // the other one.
    EXPECT_EQ(other->GetSdlTexture(b.Renderer()), onB);
    Texture::ReleaseGpuCopies(b.Renderer());
}

// ---- pixels of a file --------------------------------------------------------------------------------

namespace {

// A w x h picture in which every pixel differs, written as a PNG file.
std::shared_ptr<Texture> WritePattern(const std::string& path, int w, int h) {
    auto source = Texture::Create(w, h);
    // Alpha stays within 128..255, so the pixels are visible but mostly not opaque, and a lost or
    // blended alpha shows up in a comparison.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            source->SetPixel(x, y,
                             {static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 5), static_cast<uint8_t>(x ^ y),
                              static_cast<uint8_t>(128 + (x + y) % 128)});
    // EXPECT and not ASSERT, since gtest's fatal checks can only be used in functions that return
    // void.
    EXPECT_TRUE(engine::Png::WriteFile(path, engine::Png::Encode(*source)));
    return source;
}

// The GPU copy as drawn on a canvas of its size, rows from the bottom like the texture's.
std::vector<Color32> Drawn(Texture& texture) {
    rendertest::SoftwareCanvas canvas(texture.GetWidth(), texture.GetHeight());
    canvas.Clear({0, 0, 0, 0});
    SDL_Texture* gpu = texture.GetSdlTexture(canvas.Renderer());
    // Stays empty if there is no GPU copy, which then fails the caller's comparison.
    std::vector<Color32> pixels;
    if (gpu) {
        // With blending the colours would be mixed with the canvas according to alpha. Without it
        // all four channels arrive unchanged and can be compared exactly.
        SDL_SetTextureBlendMode(gpu, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(canvas.Renderer(), gpu, nullptr, nullptr);
        // Reads the canvas from its last row upwards, so that the result has the same order as the
        // texture's own pixels.
        for (int y = texture.GetHeight() - 1; y >= 0; --y)
            for (int x = 0; x < texture.GetWidth(); ++x) pixels.push_back(canvas.PixelFromTop(x, y));
        SDL_SetTextureBlendMode(gpu, SDL_BLENDMODE_BLEND);
    }
    // The canvas ends with this function, so its copy has to go first. As a result every call
    // makes the texture build a fresh copy.
    Texture::ReleaseGpuCopies(canvas.Renderer());
    return pixels;
}

}  // namespace

TEST(Texture, PixelsOfAFileAreLetGoOnceUploadedAndDecodedAgainWhenRead) {
    testsupport::TempDir dir;
    auto source = WritePattern(dir.File("p.png"), 37, 21);
    // Both ways of loading must behave the same once the picture has been uploaded.
    for (bool bLater : {false, true}) {
        SCOPED_TRACE(bLater ? "loaded for later" : "loaded at once");
        auto loaded = bLater ? Texture::LoadFromFileLater(dir.File("p.png")) : Texture::LoadFromFile(dir.File("p.png"));
        ASSERT_TRUE(loaded);
        rendertest::SoftwareCanvas canvas(37, 21);
        ASSERT_TRUE(loaded->GetSdlTexture(canvas.Renderer()));
        EXPECT_EQ(loaded->GetByteSize(), 0u);  // the renderer's copy is the only one
        // No pixels were held a moment ago, so this read has to bring them back by decoding. The
        // last pixel, (36, 20), also shows that the whole picture is there.
        EXPECT_EQ(loaded->GetPixel(36, 20), source->GetPixel(36, 20));
        EXPECT_EQ(loaded->GetPixels(), source->GetPixels());
        Texture::ReleaseGpuCopies(canvas.Renderer());
        // A new GPU copy after the old one went: decoded again from the file's bytes.
        EXPECT_EQ(Drawn(*loaded), source->GetPixels());
        // The first call uploaded the pixels and released its copy again, so the second has to go
        // through the whole decode once more.
        EXPECT_EQ(Drawn(*loaded), source->GetPixels());
    }
}

TEST(Texture, APictureOfAFileThatWasWrittenToKeepsItsOwnPixels) {
    testsupport::TempDir dir;
    auto source = WritePattern(dir.File("p.png"), 16, 9);
    // The three ways to write are SetPixel, SetPixels, and GetPixelData followed by Apply. Each
    // starts from a freshly loaded texture whose pixels have already been let go, so the write
    // must first get them back or replace them all.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        auto loaded = Texture::LoadFromFileLater(dir.File("p.png"));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(Drawn(*loaded), source->GetPixels());  // uploaded once: pixels let go
        std::vector<Color32> expected = source->GetPixels();
        // Index 3 is pixel (3, 0), as the row is 16 wide. All three ways change this same pixel.
        expected[3] = WHITE;
        if (way == 0) loaded->SetPixel(3, 0, WHITE);
        if (way == 1) {
            ASSERT_TRUE(loaded->SetPixels(expected));
        }
        if (way == 2) {
            loaded->GetPixelData()[3] = WHITE;
            loaded->Apply();
        }
        EXPECT_EQ(Drawn(*loaded), expected);
        // The changed pixels can no longer be had from the file, so unlike an untouched picture
        // they must stay in memory after the upload.
        EXPECT_GT(loaded->GetByteSize(), 0u);
        EXPECT_EQ(Drawn(*loaded), expected);  // the written pixel survives a new GPU copy
        EXPECT_EQ(loaded->GetPixels(), expected);
    }
}

TEST(Texture, PicturesLoadedForLaterHaveTheirSizeAtOnceAndTheirPixelsWhenRead) {
    testsupport::TempDir dir;
    auto source = WritePattern(dir.File("p.png"), 300, 200);
    auto opaque = Texture::Create(4, 4, TextureFormat::RGB24);
    ASSERT_TRUE(engine::Png::WriteFile(dir.File("rgb.png"), engine::Png::Encode(*opaque)));
    LogCounter log;
    // Several at once keep the decoding threads busy while some are read before their turn.
    std::vector<std::shared_ptr<Texture>> loaded;
    for (int i = 0; i < 12; ++i) loaded.push_back(Texture::LoadFromFileLater(dir.File("p.png")));
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        ASSERT_TRUE(loaded[i]);
        EXPECT_EQ(loaded[i]->GetWidth(), 300);
        EXPECT_EQ(loaded[i]->GetHeight(), 200);
        EXPECT_EQ(loaded[i]->GetFormat(), TextureFormat::RGBA32);
    }
    // Goes from the last to the first, so the pictures asked for latest are read first, when their
    // decode is least likely to be done. The decrement inside the condition lets the unsigned
    // index stop after 0 without wrapping.
    for (std::size_t i = loaded.size(); i-- > 0;) {
        // Must give the final answer even if the decode has not run yet, so it cannot simply
        // report what is in memory at that moment.
        EXPECT_TRUE(loaded[i]->HasPixels());
        EXPECT_EQ(loaded[i]->GetPixels(), source->GetPixels()) << i;
    }
    loaded.clear();  // gone before their decode ends: no harm
    // The results are not kept, so each texture dies at once while its decode may still be waiting
    // or running.
    for (int i = 0; i < 6; ++i) Texture::LoadFromFileLater(dir.File("p.png"));
    auto rgb = Texture::LoadFromFileLater(dir.File("rgb.png"));
    ASSERT_TRUE(rgb);
    // The format is known before any pixel is read, like the size.
    EXPECT_EQ(rgb->GetFormat(), TextureFormat::RGB24);
    EXPECT_EQ(rgb->GetPixel(2, 2), (Color32{0, 0, 0, 255}));
    // Covers the dropped textures too: giving up a picture early is not an error.
    EXPECT_EQ(log.Errors(), 0);
}

TEST(Texture, DamagedDataOfAPictureLoadedForLaterReadsTransparentWithOneLogLine) {
    testsupport::TempDir dir;
    WritePattern(dir.File("p.png"), 64, 48);
    const std::string whole = testsupport::ReadFile(dir.File("p.png"));
    // Half of the file still holds the header with size and format, so the load succeeds and the
    // damage shows only in the decode. Twenty bytes are too few: the signature takes 8, the
    // chunk's length and type 8 and the width 4, so the height is missing.
    testsupport::WriteFile(dir.File("cut.png"), whole.substr(0, whole.size() / 2));
    testsupport::WriteFile(dir.File("header.png"), whole.substr(0, 20));
    {
        LogCounter log;
        auto cut = Texture::LoadFromFileLater(dir.File("cut.png"));
        ASSERT_TRUE(cut);  // the header is whole
        EXPECT_EQ(cut->GetWidth(), 64);
        // The decode fails here and logs its one error. The size taken from the header stays
        // valid.
        EXPECT_FALSE(cut->HasPixels());
        EXPECT_EQ(log.Errors(), 1);
        EXPECT_NE(log.Last().find("cut.png"), std::string::npos) << log.Last();
        EXPECT_FALSE(cut->HasPixels());
        EXPECT_EQ(cut->GetPixel(10, 10), (Color32{}));
        EXPECT_EQ(Drawn(*cut), std::vector<Color32>(64 * 48, Color32{}));
        // The second HasPixels, the pixel read and the drawing must all settle for the failed
        // decode, without trying and logging again. The count is therefore still 1.
        EXPECT_EQ(log.Errors(), 1);
    }
    LogCounter log;
    EXPECT_FALSE(Texture::LoadFromFileLater(dir.File("header.png")));
    EXPECT_FALSE(Texture::LoadFromFileLater(dir.File("missing.png")));
    // Without a readable header there is no size to promise, so both loads fail at once with one
    // error each.
    EXPECT_EQ(log.Errors(), 2);
}

TEST(Texture, APrefetchedFileIsTakenOverByItsFirstLoadOnly) {
    testsupport::TempDir dir;
    const std::string path = dir.File("p.png");
    // The returned pictures are kept, since the file is overwritten several times and can no
    // longer tell what it held before.
    auto first = WritePattern(path, 40, 30);
    LogCounter log;
    ASSERT_TRUE(Texture::PrefetchFile(path));
    // The file changes after the prefetch: the first load is the prefetched picture, the next
    // reads the file again.
    auto second = WritePattern(path, 8, 4);
    auto taken = Texture::LoadFromFileLater(path);
    ASSERT_TRUE(taken);
    // The width tells the two versions of the file apart: 40 is the prefetched one, 8 the one now
    // on disk.
    EXPECT_EQ(taken->GetWidth(), 40);
    EXPECT_EQ(taken->GetFormat(), TextureFormat::RGBA32);
    EXPECT_TRUE(taken->HasPixels());
    EXPECT_EQ(taken->GetPixels(), first->GetPixels());
    auto again = Texture::LoadFromFileLater(path);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetWidth(), 8);
    EXPECT_EQ(again->GetPixels(), second->GetPixels());

    // Forgotten prefetches are not taken over.
    ASSERT_TRUE(Texture::PrefetchFile(path));
    // Without this the next load would take over the prefetched picture of width 8 instead of the
    // 16 x 16 one written below.
    Texture::ForgetPrefetched();
    WritePattern(path, 16, 16);
    auto fresh = Texture::LoadFromFileLater(path);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->GetWidth(), 16);
    EXPECT_EQ(log.Errors(), 0);

    // What cannot be prefetched is left to the load, which says why; damaged picture data is
    // found by the decode and reads transparent, as for any picture loaded for later.
    testsupport::WriteFile(dir.File("text.png"), "not a picture at all");
    const std::string whole = testsupport::ReadFile(path);
    testsupport::WriteFile(dir.File("cut.png"), whole.substr(0, whole.size() / 2));
    EXPECT_FALSE(Texture::PrefetchFile(dir.File("missing.png")));
    EXPECT_FALSE(Texture::PrefetchFile(dir.File("text.png")));
    // A failed prefetch only returns false and logs nothing, so that the same problem is not
    // reported twice once the load fails as well.
    EXPECT_EQ(log.Errors(), 0);
    EXPECT_FALSE(Texture::LoadFromFileLater(dir.File("text.png")));
    EXPECT_EQ(log.Errors(), 1);
    // The header of the cut file is whole, so the prefetch accepts it and the load takes it over.
    // The damage is logged when HasPixels needs the decoded data, which brings the count from 1 to
    // 2, and the pixel read after it adds nothing.
    ASSERT_TRUE(Texture::PrefetchFile(dir.File("cut.png")));
    auto cut = Texture::LoadFromFileLater(dir.File("cut.png"));
    ASSERT_TRUE(cut);
    EXPECT_FALSE(cut->HasPixels());
    EXPECT_EQ(cut->GetPixel(3, 3), (Color32{}));
    EXPECT_EQ(log.Errors(), 2);
}

/*
 * Checks drawing into an off-screen target on a software renderer, reading it back as a texture,
 * and refusing bad arguments. Drawing goes through SDL, which counts rows from the top, while the
 * picture read back counts them from the bottom, so the expected points are converted between the
 * two. Clearing and reading back must leave the renderer's bound target as they found it, and a
 * scope binds its target only while it lives.
 */
#include "engine/render/RenderTarget.h"

#include <gtest/gtest.h>

#include "RenderTestSupport.h"

using engine::Color32;
using engine::RenderTarget;
using engine::Texture;
using engine::TextureFormat;
using rendertest::LogCounter;
using rendertest::Show;

namespace {
constexpr Color32 RED{255, 0, 0, 255};
constexpr Color32 GREEN{0, 255, 0, 255};
constexpr Color32 BLUE{0, 0, 255, 255};
constexpr Color32 WHITE{255, 255, 255, 255};
}  // namespace

TEST(RenderTarget, ReadsBackWhatWasDrawnWithRowsFromTheBottom) {
    rendertest::SoftwareCanvas canvas(64, 64);
    ASSERT_TRUE(canvas.Renderer());
    auto target = RenderTarget::Create(canvas.Renderer(), 40, 30);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->GetWidth(), 40);
    EXPECT_EQ(target->GetHeight(), 30);

    // A 2 x 2 picture: green bottom-left, white elsewhere.
    auto picture = Texture::Create(2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) picture->SetPixel(x, y, WHITE);
    picture->SetPixel(0, 0, GREEN);
    picture->SetFilterMode(engine::FilterMode::NEAREST);

    target->Clear(BLUE);
    {
        // The braces end this scope before the check that follows them, since the binding lasts as
        // long as the object does.
        RenderTarget::Scope scope(*target);
        ASSERT_TRUE(scope.IsBound());
        SDL_SetRenderDrawColor(canvas.Renderer(), 255, 0, 0, 255);
        // Rows 0..4 from the top of a 30-row target are rows 25..29 from the bottom, so (9, 25) is
        // expected red and (0, 24) still blue.
        SDL_Rect topLeft{0, 0, 10, 5};  // SDL counts y from the top
        SDL_RenderFillRect(canvas.Renderer(), &topLeft);
        SDL_Rect dst{20, 10, 4, 4};
        SDL_RenderCopy(canvas.Renderer(), picture->GetSdlTexture(canvas.Renderer()), nullptr, &dst);
    }
    EXPECT_EQ(SDL_GetRenderTarget(canvas.Renderer()), nullptr);  // the screen is the target again

    auto read = target->ReadPixels();
    ASSERT_TRUE(read);
    ASSERT_EQ(read->GetWidth(), 40);
    ASSERT_EQ(read->GetHeight(), 30);
    EXPECT_EQ(SDL_GetRenderTarget(canvas.Renderer()), nullptr);
    struct Point {
        int x, y;
        Color32 colour;
    } points[] = {
        {0, 29, RED},
        {9, 25, RED},
        {10, 29, BLUE},
        {0, 24, BLUE},
        {0, 0, BLUE},
        {39, 29, BLUE},
        {39, 0, BLUE},
        // The picture covers SDL rows 10..13, i.e. rows 16..19 from the bottom; its green
        // bottom-left quarter lands at x 20..21, rows 16..17.
        {20, 16, GREEN},
        {21, 17, GREEN},
        {22, 16, WHITE},
        {20, 18, WHITE},
        {23, 19, WHITE},
        {20, 15, BLUE},
        {20, 20, BLUE},
    };
    for (const Point& p : points) {
        EXPECT_EQ(read->GetPixel(p.x, p.y), p.colour) << p.x << ", " << p.y << " is " << Show(read->GetPixel(p.x, p.y));
    }
    // The picture was given a copy for this renderer, which has to go while the canvas still
    // exists.
    Texture::ReleaseGpuCopies(canvas.Renderer());
}

TEST(RenderTarget, KeepsAnotherTargetBoundAndReadsOpaqueForRgb) {
    rendertest::SoftwareCanvas canvas(8, 8);
    auto outer = RenderTarget::Create(canvas.Renderer(), 4, 4);
    auto inner = RenderTarget::Create(canvas.Renderer(), 3, 2);
    ASSERT_TRUE(outer && inner);
    RenderTarget::Scope scope(*outer);
    // Alpha 0 tells the two reads below apart: the default format gives back 0, RGB24 gives 255.
    // The clear happens while the outer target is bound and must not unbind it.
    inner->Clear({10, 20, 30, 0});
    EXPECT_EQ(SDL_GetRenderTarget(canvas.Renderer()), outer->GetSdlTexture());

    auto rgba = inner->ReadPixels();
    auto rgb = inner->ReadPixels(TextureFormat::RGB24);
    ASSERT_TRUE(rgba && rgb);
    EXPECT_EQ(SDL_GetRenderTarget(canvas.Renderer()), outer->GetSdlTexture());
    EXPECT_EQ(rgba->GetPixel(2, 1), (Color32{10, 20, 30, 0}));
    EXPECT_EQ(rgb->GetFormat(), TextureFormat::RGB24);
    EXPECT_EQ(rgb->GetPixel(2, 1), (Color32{10, 20, 30, 255}));
}

TEST(RenderTarget, CreateRejectsWhatItCannotMake) {
    rendertest::SoftwareCanvas canvas(8, 8);
    LogCounter log;
    EXPECT_FALSE(RenderTarget::Create(nullptr, 4, 4));
    EXPECT_FALSE(RenderTarget::Create(canvas.Renderer(), 0, 4));
    EXPECT_FALSE(RenderTarget::Create(canvas.Renderer(), 4, -1));
    // One error for each refused call: the null renderer, the zero width and the negative height.
    EXPECT_EQ(log.Errors(), 3);
}

/*
 * Checks how a sprite cuts a rectangle out of a texture: which rectangles are accepted, clipped or
 * refused, and how the kept one turns into pivot, UV and SDL source coordinates. Sprite rectangles
 * count y from the bottom and SDL source rectangles from the top, and the tile test proves the
 * conversion by drawing. The last test follows ownership, where a sprite shares its texture until
 * it is destroyed or let go.
 */
#include "engine/render/Sprite.h"

#include <gtest/gtest.h>

#include <cmath>

#include "RenderTestSupport.h"

using engine::Color32;
using engine::Rect;
using engine::Sprite;
using engine::Texture;
using engine::Vec2;
using rendertest::LogCounter;

TEST(Sprite, RectanglesAreCheckedAgainstTheTexture) {
    auto texture = Texture::Create(600, 400);
    // A rectangle that partly overlaps the texture is clipped to it with a warning: x from -10
    // with width 50 ends at 40, so 0..40 is kept. One with no overlap, no area or a non-finite
    // number gives no sprite and one error.
    struct Case {
        const char* what;
        Rect rect;
        bool made;
        Rect kept;
        int warnings, errors;
    } cases[] = {
        {"inside", {133, 266, 133, 133}, true, {133, 266, 133, 133}, 0, 0},
        {"whole", {0, 0, 600, 400}, true, {0, 0, 600, 400}, 0, 0},
        {"taller than the texture", {0, 0, 600, 798}, true, {0, 0, 600, 400}, 1, 0},
        {"past the left and bottom", {-10, -20, 50, 60}, true, {0, 0, 40, 40}, 1, 0},
        {"past the right", {590, 0, 20, 5}, true, {590, 0, 10, 5}, 1, 0},
        {"outside", {600, 0, 10, 10}, false, {}, 0, 1},
        {"far outside", {-100, -100, 50, 50}, false, {}, 0, 1},
        {"no width", {10, 10, 0, 5}, false, {}, 0, 1},
        {"negative height", {10, 10, 5, -5}, false, {}, 0, 1},
        {"not a number", {NAN, 0, 5, 5}, false, {}, 0, 1},
        {"infinite", {0, 0, INFINITY, 5}, false, {}, 0, 1},
    };
    for (const Case& c : cases) {
        // A counter for each case, so that its counts start from 0.
        LogCounter log;
        auto sprite = Sprite::Create(texture, c.rect, {0, 0});
        EXPECT_EQ(sprite != nullptr, c.made) << c.what;
        if (sprite) {
            EXPECT_EQ(sprite->GetRect(), c.kept) << c.what;
        }
        EXPECT_EQ(log.Warnings(), c.warnings) << c.what;
        EXPECT_EQ(log.Errors(), c.errors) << c.what;
    }
    LogCounter log;
    EXPECT_FALSE(Sprite::Create(nullptr, {0, 0, 1, 1}));
    EXPECT_FALSE(Sprite::Create(texture, {0, 0, 1, 1}, {NAN, 0}));
    EXPECT_FALSE(Sprite::CreateWhole(nullptr));
    // A missing texture, a pivot that is not a number and a whole sprite of no texture log one
    // error each.
    EXPECT_EQ(log.Errors(), 3);
}

TEST(Sprite, PivotUvAndSourceRectangle) {
    auto texture = Texture::Create(200, 100);
    auto sprite = Sprite::Create(texture, {50, 10, 100, 40}, {0.5f, 0.25f});
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->GetPivot(), (Vec2{0.5f, 0.25f}));
    // Measured from the rectangle's own corner, not the texture's: 0.5 * 100 = 50 and 0.25 * 40 =
    // 10.
    EXPECT_EQ(sprite->GetPivotPixels(), (Vec2{50, 10}));
    EXPECT_EQ(sprite->GetSize(), (Vec2{100, 40}));
    // The rectangle divided by the texture's size: 50 / 200, 10 / 100, 100 / 200 and 40 / 100.
    EXPECT_EQ(sprite->GetUvRect(), (Rect{0.25f, 0.1f, 0.5f, 0.4f}));
    SDL_Rect src = sprite->GetSdlSourceRect();  // y from the top: 100 - (10 + 40)
    EXPECT_EQ(src.x, 50);
    EXPECT_EQ(src.y, 50);
    EXPECT_EQ(src.w, 100);
    EXPECT_EQ(src.h, 40);

    auto whole = Sprite::CreateWhole(texture);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->GetRect(), (Rect{0, 0, 200, 100}));
    EXPECT_EQ(whole->GetPivot(), (Vec2{0, 0}));
}

TEST(Sprite, TilesOfABoardCutBottomStripFirst) {
    // A 600 x 400 picture cut 3 x 3 uses cells of 133 pixels from the bottom-left corner; draw the
    // tiles of row 0 and check they show the texture's bottom strip.
    auto texture = Texture::Create(6, 4);
    // Red depends on the column and green on the row, so a tile cut from the wrong place shows a
    // wrong colour.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            texture->SetPixel(x, y, {static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 60), 0, 255});
    texture->SetFilterMode(engine::FilterMode::NEAREST);
    rendertest::SoftwareCanvas canvas(2, 2);
    const int cell = 2;  // side 4, N 2
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            auto tile =
                Sprite::Create(texture, Rect(float(j * cell), float(i * cell), float(cell), float(cell)), {0, 0});
            ASSERT_TRUE(tile);
            // For row i = 0 the source y is 4 - (0 + 2) = 2, the lower half of the picture as SDL
            // counts it.
            SDL_Rect src = tile->GetSdlSourceRect();
            canvas.Clear({0, 0, 0, 255});
            SDL_RenderCopy(canvas.Renderer(), texture->GetSdlTexture(canvas.Renderer()), &src, nullptr);
            // Screen row 1 (from the top) is the tile's bottom row.
            EXPECT_EQ(canvas.PixelFromTop(0, 1), texture->GetPixel(j * cell, i * cell)) << i << ", " << j;
            // The opposite corner, top right, is one column and one row further in the texture.
            // Checking both corners catches a flip in either direction.
            EXPECT_EQ(canvas.PixelFromTop(1, 0), texture->GetPixel(j * cell + 1, i * cell + 1)) << i << ", " << j;
        }
    }
    Texture::ReleaseGpuCopies(canvas.Renderer());
}

TEST(Sprite, SharesItsTextureAndDestroyLetsGoOfIt) {
    auto texture = Texture::Create(8, 8);
    // A Ref watches the object without keeping it alive, so it shows when the last shared pointer
    // has gone.
    engine::Ref<Texture> textureRef(texture.get());
    auto sprite = Sprite::Create(texture, {0, 0, 4, 4});
    engine::Ref<Sprite> spriteRef(sprite.get());
    texture.reset();
    ASSERT_TRUE(textureRef);  // the sprite keeps it
    EXPECT_EQ(sprite->GetTexture().get(), textureRef.Get());

    engine::Object::Destroy(sprite.get());
    EXPECT_TRUE(textureRef);  // only at the end of the frame
    engine::Object::FlushDestroyed();
    // The test still holds the sprite, but the flush made it drop its texture, of which it was the
    // last holder. The emptied sprite must still answer its getters, with an empty rectangle and a
    // source width of 0.
    EXPECT_FALSE(textureRef);
    EXPECT_FALSE(sprite->GetTexture());
    EXPECT_EQ(sprite->GetUvRect(), Rect());
    EXPECT_EQ(sprite->GetSdlSourceRect().w, 0);
    sprite.reset();
    EXPECT_FALSE(spriteRef);
}

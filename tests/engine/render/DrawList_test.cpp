#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/render/Png.h"
#include "engine/ui/Outline.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/UiTestSupport.h"
#include "support/TempDir.h"

using namespace engine;
using namespace uitest;

namespace {

class DrawListTest : public UiFixture {
protected:
    static bool IsEmptyDamage() {
        const SDL_Rect d = DrawList::GetLastDamage();
        return d.w == 0 || d.h == 0;
    }

    std::vector<uint8_t> Screen() {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_TRUE(ReadScreen(rgba, w, h));
        return rgba;
    }

    // Steps one frame (drawn from the last one), then the same frame drawn whole: both pictures
    // must be the same, byte for byte.
    void ExpectSameAsFullRedraw(const std::string& what, bool expectPartial) {
        Step();
        EXPECT_EQ(!DrawList::WasLastFrameFull(), expectPartial) << what;
        const std::vector<uint8_t> partial = Screen();
        DrawList::Invalidate();
        Step();
        EXPECT_TRUE(DrawList::WasLastFrameFull()) << what;
        const std::vector<uint8_t> full = Screen();
        ASSERT_EQ(partial.size(), full.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < full.size(); i += 4) differing += std::memcmp(&partial[i], &full[i], 4) != 0;
        EXPECT_EQ(differing, 0u) << what << ": pixels that differ from a full redraw";
    }

    // The largest colour difference between a pixel of `a` and the nearest match among the pixel
    // of `b` at the same place and its eight neighbours, over rows [y0, y1) and columns [x0, x1) of
    // a 720-pixel-wide screen: scaling may sample a colour edge a pixel apart, a missing or
    // wrongly tinted strip shows.
    static int WorstNearMatch(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int x0, int y0, int x1,
                              int y1) {
        int worst = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = &a[(static_cast<std::size_t>(y) * 720 + x) * 4];
                int best = 255;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const uint8_t* q = &b[(static_cast<std::size_t>(y + dy) * 720 + x + dx) * 4];
                        int d = 0;
                        for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(p[k] - q[k]));
                        best = std::min(best, d);
                    }
                worst = std::max(worst, best);
            }
        return worst;
    }

    Image* MakeSpriteImage(const std::string& name, Rect r, const std::shared_ptr<Texture>& texture) {
        Image* image = MakeImage(name, m_canvasNode, r, Color::White());
        image->SetSprite(Sprite::CreateWhole(texture));
        return image;
    }

    void ScaledTintedCopyMatchesPlainSdl(const std::shared_ptr<Texture>& picture);
};

}  // namespace

TEST_F(DrawListTest, AFrameWithoutChangesDrawsNothingAndKeepsThePicture) {
    MakeImage("a", m_canvasNode, {100, 100, 200, 150}, Color::Red());
    MakeImage("b", m_canvasNode, {150, 150, 200, 150}, Color(0, 0, 1, 0.5f));
    Step();
    EXPECT_TRUE(DrawList::WasLastFrameFull());  // the first frame of a new screen
    const std::vector<uint8_t> first = Screen();
    Step(3);
    EXPECT_FALSE(DrawList::WasLastFrameFull());
    EXPECT_EQ(DrawList::GetLastDrawnCount(), 0);
    const SDL_Rect damage = DrawList::GetLastDamage();
    EXPECT_TRUE(damage.w == 0 || damage.h == 0);
    EXPECT_EQ(Screen(), first);
}

TEST_F(DrawListTest, OnlyTheAreaOfWhatMovedIsDrawnAgain) {
    MakeImage("backdrop", m_canvasNode, {0, 0, 720, 1280}, Color(0.2f, 0.3f, 0.4f, 1));
    Image* moving = MakeImage("moving", m_canvasNode, {100, 100, 50, 40}, Color(1, 1, 0, 0.75f));
    Step(2);
    moving->GetRectTransform()->SetAnchoredPosition({110, 120});
    Step();
    ASSERT_FALSE(DrawList::WasLastFrameFull());
    // Old place x 100..150, y 100..140; new place x 110..160, y 120..160 (canvas units are pixels,
    // y up): in SDL's rows from the top that is x 100..160, rows 1120..1180, a pixel more each side.
    const SDL_Rect damage = DrawList::GetLastDamage();
    EXPECT_GE(damage.x, 98);
    EXPECT_LE(damage.x, 100);
    EXPECT_GE(damage.x + damage.w, 160);
    EXPECT_LE(damage.x + damage.w, 162);
    EXPECT_GE(damage.y, 1118);
    EXPECT_LE(damage.y + damage.h, 1182);
    constexpr Color32 YELLOW_OVER_BACKDROP{204, 210, 26, 255};  // yellow at 0.75 over the backdrop
    constexpr Color32 BACKDROP{51, 77, 102, 255};
    EXPECT_PIXEL(ScreenPixel(155, 150), YELLOW_OVER_BACKDROP);
    EXPECT_PIXEL(ScreenPixel(105, 110), BACKDROP);  // where it was
}

TEST_F(DrawListTest, EveryKindOfChangeLooksAsAFullRedrawDoes) {
    auto picture = QuadrantTexture(32);
    MakeImage("backdrop", m_canvasNode, {0, 0, 720, 1280}, Color(0.1f, 0.1f, 0.1f, 1));
    Image* scaled = MakeSpriteImage("scaled", {100, 100, 90, 70}, picture);
    Image* faded = MakeImage("faded", m_canvasNode, {150, 120, 100, 100}, Color(0, 1, 0, 0.5f));
    Image* outlined = MakeSpriteImage("outlined", {300, 300, 64, 64}, picture);
    auto* outline = outlined->GetNode()->AddComponent<Outline>();
    outline->SetEffectColor(Color(0, 0, 1, 0.6f));
    outline->SetEffectDistance({4, 4});
    Node* clipped = MakeNode("clipped", m_canvasNode, {400, 600, 100, 100});
    clipped->AddComponent<RectMask>();
    Image* inside = MakeSpriteImage("inside", {-30, 20, 80, 80}, picture);
    inside->GetNode()->SetParent(clipped);
    Step(2);

    struct Change {
        const char* what;
        std::function<void()> apply;
        bool partial;  // only the changed area is drawn again
    };
    const std::vector<Change> changes = {
        {"a scaled picture moves by a fraction of a pixel",
         [&] {
             scaled->GetRectTransform()->SetAnchoredPosition({103.4f, 98.7f});
         },
         true},
        {"a scaled picture changes size",
         [&] {
             scaled->GetRectTransform()->SetSizeDelta({71, 93});
         },
         true},
        {"a faded colour changes", [&] { faded->SetColor(Color(1, 0, 1, 0.3f)); }, true},
        {"a tint on a picture", [&] { scaled->SetColor(Color(1, 0.5f, 0.25f, 0.8f)); }, true},
        {"an outlined picture moves",
         [&] {
             outlined->GetRectTransform()->SetAnchoredPosition({310.5f, 290});
         },
         true},
        {"the outline fades", [&] { outline->SetEffectColor(Color(1, 1, 1, 0.2f)); }, true},
        {"a masked picture moves under its mask",
         [&] {
             inside->GetRectTransform()->SetAnchoredPosition({40, -25});
         },
         true},
        {"the pixels of a texture change in place",
         [&] {
             picture->SetPixel(0, 0, WHITE);
             picture->SetPixel(31, 31, BLACK);
             picture->Apply();
         },
         true},
        {"a picture is hidden (fewer draws)", [&] { faded->GetNode()->SetActive(false); }, true},
        {"and shown again", [&] { faded->GetNode()->SetActive(true); }, true},
    };
    for (const Change& change : changes) {
        change.apply();
        ExpectSameAsFullRedraw(change.what, change.partial);
    }
}

// A row of opaque outlined tiles dragged over a backdrop, inside a mask, by fractions of a pixel
// and whole cells: the backdrop and outlines under the tiles are left out of the redraw, and the
// picture is the full redraw's, byte for byte.
TEST_F(DrawListTest, ARowDraggedOverCoveredBackdropLooksAsAFullRedrawDoes) {
    auto picture = QuadrantTexture(32);
    MakeImage("backdrop", m_canvasNode, {0, 0, 720, 1280}, Color(0.1f, 0.2f, 0.3f, 1));
    Node* board = MakeNode("board", m_canvasNode, {60, 300, 240, 240});
    board->AddComponent<RectMask>();
    MakeImage("boardBack", board, {0, 0, 240, 240}, Color(0.3f, 0.2f, 0.1f, 1))->SetRaycastTarget(false);
    std::vector<Image*> row;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            Image* tile = MakeSpriteImage("tile", {x * 60.0f, y * 60.0f, 60, 60}, picture);
            tile->GetNode()->SetParent(board);
            tile->GetRectTransform()->SetAnchoredPosition({x * 60.0f, y * 60.0f});
            auto* outline = tile->GetNode()->AddComponent<Outline>();
            outline->SetEffectColor(Color(0.04f, 0.07f, 0.19f, 0.55f));
            outline->SetEffectDistance({1, 1});
            if (y == 1) row.push_back(tile);
        }
    Step(2);
    for (float shift : {0.25f, 7.5f, 13.0f, -3.7f, 29.99f, 60.0f, -0.5f}) {
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i]->GetRectTransform()->SetAnchoredPosition({static_cast<float>(i) * 60 + shift, 60.3f});
        ExpectSameAsFullRedraw("the row shifted by " + std::to_string(shift), true);
    }
}

// What an opaque picture drawn later covers wholly is not drawn again, nor is the black the
// redrawn area starts with.
TEST_F(DrawListTest, WhatALaterOpaquePictureCoversIsNotDrawn) {
    auto picture = QuadrantTexture(32);
    MakeImage("backdrop", m_canvasNode, {0, 0, 720, 1280}, Color(0.1f, 0.2f, 0.3f, 1));
    Image* under = MakeImage("under", m_canvasNode, {210, 210, 40, 40}, Color(1, 0, 0, 0.5f));
    MakeSpriteImage("lid", {200, 200, 64, 64}, picture);
    Step(2);
    under->GetRectTransform()->SetAnchoredPosition({212.5f, 209});
    Step();
    ASSERT_FALSE(DrawList::WasLastFrameFull());
    EXPECT_EQ(DrawList::GetLastDrawnCount(), 1);  // the lid alone
    ExpectSameAsFullRedraw("the picture under the lid moved again", true);
}

TEST_F(DrawListTest, ScaledTintedCopiesAndOutlinesMatchPlainSdlDrawing) {
    // The canvas draws a scaled, outlined picture; the same quads drawn one by one with SDL on a
    // renderer of our own (no prepared copies, no skipping of hidden parts) must look the same.
    // Once for a picture that keeps its pixels, once for one read from a file, whose pixels are
    // let go once uploaded.
    testsupport::TempDir dir;
    ASSERT_TRUE(Png::WriteFile(dir.File("q.png"), Png::Encode(*QuadrantTexture(32))));
    for (bool bFromFile : {false, true}) {
        SCOPED_TRACE(bFromFile ? "from a file" : "kept pixels");
        ScaledTintedCopyMatchesPlainSdl(bFromFile ? Texture::LoadFromFileLater(dir.File("q.png")) : QuadrantTexture(32));
    }
}

void DrawListTest::ScaledTintedCopyMatchesPlainSdl(const std::shared_ptr<Texture>& picture) {
    ASSERT_TRUE(picture);
    Image* image = MakeSpriteImage("img", {100, 100, 100, 80}, picture);
    auto* outline = image->GetNode()->AddComponent<Outline>();
    outline->SetEffectColor(Color(0.2f, 0.4f, 1, 0.5f));
    outline->SetEffectDistance({3, 5});
    image->SetColor(Color(1, 0.8f, 0.6f, 1));
    Step();
    const std::vector<uint8_t> ours = Screen();

    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_ABGR8888);
    ASSERT_NE(surface, nullptr);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr);
    SDL_Texture* texture = picture->GetSdlTexture(renderer);
    ASSERT_NE(texture, nullptr);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    const auto& verts = image->GetMesh().Vertices();
    ASSERT_EQ(verts.size(), 20u);
    for (std::size_t q = 0; q < verts.size(); q += 4) {
        // Local units are pixels; the node's pivot is at (100, 100), y up.
        const float x0 = 100 + verts[q].position.x, x1 = 100 + verts[q + 2].position.x;
        const float top = 1280 - (100 + verts[q + 1].position.y), bottom = 1280 - (100 + verts[q].position.y);
        const SDL_FRect dst{x0, top, x1 - x0, bottom - top};
        const SDL_Rect src{0, 0, 32, 32};
        const Color32 c = verts[q].color;
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(texture, c.a);
        SDL_RenderCopyF(renderer, texture, &src, &dst);
    }
    SDL_RenderPresent(renderer);
    // Both sample the scaled picture, but not always at the same phase (one row or column of a
    // colour edge may land a pixel apart): each pixel must match the plain drawing there or at a
    // neighbouring pixel. A missing strip of outline or a wrong tint would not.
    auto sdl = [&](int x, int y) {
        return static_cast<const uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch + x * 4;
    };
    int worst = 0, differing = 0;
    for (int y = 1280 - 200; y < 1280 - 80; ++y) {
        for (int x = 80; x < 220; ++x) {
            const uint8_t* a = &ours[(static_cast<std::size_t>(y) * 720 + x) * 4];
            int best = 255;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const uint8_t* b = sdl(x + dx, y + dy);
                    int d = 0;
                    for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(a[k] - b[k]));
                    best = std::min(best, d);
                }
            worst = std::max(worst, best);
            differing += best > 3;
        }
    }
    EXPECT_LE(worst, 3) << differing << " pixels differ by more than 3";
    picture->ReleaseGpuCopy();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    image->GetNode()->SetActive(false);
}

TEST_F(DrawListTest, FullyTransparentFillsAndCopiesAreNotSentToSdl) {
    // A dialog's invisible full-screen touch area over the screen, as a fill and as a picture: the
    // picture is the one without them, and neither costs an SDL call. A transparent fill that
    // overwrites (no blending) still clears its area.
    auto picture = QuadrantTexture(32);
    MakeImage("backdrop", m_canvasNode, {0, 0, 720, 1280}, Color(0.2f, 0.3f, 0.4f, 1));
    MakeSpriteImage("picture", {100, 100, 64, 64}, picture);
    Step();
    const std::vector<uint8_t> without = Screen();
    DrawList::Invalidate();
    Step();
    const int calls = DrawList::GetLastSubmitCount();
    Image* fill = MakeImage("touch area", m_canvasNode, {0, 0, 720, 1280}, Color(1, 1, 1, 0));
    Image* copy = MakeSpriteImage("faded out", {0, 0, 720, 1280}, picture);
    copy->SetColor(Color(1, 1, 1, 0));
    Step();
    ASSERT_TRUE(DrawList::WasLastFrameFull() || !IsEmptyDamage());
    DrawList::Invalidate();
    Step();
    EXPECT_EQ(DrawList::GetLastSubmitCount(), calls);
    EXPECT_EQ(Screen(), without);
    Object::Destroy(copy->GetNode());
    Object::Destroy(fill->GetNode());
    Step();

    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ABGR8888);
    ASSERT_NE(surface, nullptr);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, 200, 100, 50, 255);
    SDL_RenderClear(renderer);
    DrawList::Fill(renderer, nullptr, {9, 9, 9, 0}, SDL_BLENDMODE_BLEND);  // not recorded: drawn at once
    const auto* px = static_cast<const uint8_t*>(surface->pixels);
    EXPECT_EQ(px[0], 200);
    EXPECT_EQ(px[3], 255);
    DrawList::Fill(renderer, nullptr, {9, 9, 9, 0}, SDL_BLENDMODE_NONE);
    EXPECT_EQ(px[0], 9);
    EXPECT_EQ(px[3], 0);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

TEST_F(DrawListTest, APreparedCopyHoldsExactlyWhatSdlMakesOfItsSourceRectangle) {
    // A part of an opaque picture (away from its edges) drawn scaled, plain and tinted, with the
    // picture's own filtering and with nearest pixels: the screen holds exactly SDL's stretch of
    // that part, with the tint multiplied in as SDL's colour modulation does.
    constexpr int W = 40, H = 30;
    auto picture = Texture::Create(W, H, TextureFormat::RGB24);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            picture->SetPixel(x, y, {static_cast<uint8_t>(x * 37 + y * 11), static_cast<uint8_t>(y * 53 ^ x),
                                     static_cast<uint8_t>((x * y) & 255), 255});
    const SDL_Rect part{7, 5, 20, 12};  // in SDL's rows from the top
    auto sprite = Sprite::Create(picture, Rect{7, H - 5.0f - 12, 20, 12});
    ASSERT_TRUE(sprite);
    MakeImage("backdrop", m_canvasNode, {0, 0, 720, 1280}, Color(0, 0, 0, 1));
    Image* image = MakeImage("part", m_canvasNode, {100, 100, 53, 31}, Color::White());
    image->SetSprite(sprite);
    const struct {
        const char* what;
        Color tint;
        FilterMode filter;
    } cases[] = {{"plain, filtered", Color::White(), FilterMode::LINEAR},
                 {"tinted, filtered", Color(1, 0.8f, 0.6f, 1), FilterMode::LINEAR},
                 {"tinted, nearest pixels", Color(0.5f, 1, 0.25f, 1), FilterMode::NEAREST}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        image->SetColor(c.tint);
        picture->SetFilterMode(c.filter);
        Step();
        const std::vector<uint8_t> screen = Screen();

        SDL_Surface* source = SDL_CreateRGBSurfaceWithFormat(0, part.w, part.h, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_Surface* sized = SDL_CreateRGBSurfaceWithFormat(0, 53, 31, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_TRUE(source && sized);
        for (int row = 0; row < part.h; ++row)
            for (int col = 0; col < part.w; ++col)
                std::memcpy(static_cast<uint8_t*>(source->pixels) + row * source->pitch + col * 4,
                            &picture->GetPixels()[static_cast<std::size_t>(H - 1 - (part.y + row)) * W + part.x + col],
                            4);
        ASSERT_EQ(c.filter == FilterMode::NEAREST ? SDL_SoftStretch(source, nullptr, sized, nullptr)
                                                  : SDL_SoftStretchLinear(source, nullptr, sized, nullptr),
                  0);
        const Color32 tint = Color32::From(c.tint);
        int differing = 0;
        for (int row = 0; row < 31; ++row)
            for (int col = 0; col < 53; ++col) {
                const uint8_t* want = static_cast<const uint8_t*>(sized->pixels) + row * sized->pitch + col * 4;
                const uint8_t* got = &screen[(static_cast<std::size_t>(1280 - 131 + row) * 720 + 100 + col) * 4];
                const uint8_t mod[3] = {tint.r, tint.g, tint.b};
                for (int k = 0; k < 3; ++k) differing += got[k] != want[k] * mod[k] / 255;
            }
        EXPECT_EQ(differing, 0);
        SDL_FreeSurface(source);
        SDL_FreeSurface(sized);
    }
}

TEST_F(DrawListTest, ANewScreenOrRendererStartsWithAFullRedraw) {
    MakeImage("a", m_canvasNode, {100, 100, 50, 50}, Color::Red());
    Step(2);
    EXPECT_FALSE(DrawList::WasLastFrameFull());
    GetEngine().GetBackend().Resize(720, 1280);  // a new surface holds nothing of the last frame
    Step();
    EXPECT_TRUE(DrawList::WasLastFrameFull());
    EXPECT_PIXEL(ScreenPixel(120, 120), RED);
}

TEST_F(DrawListTest, TilesSharingATextureGoOutAsOneCallWhateverTheirNumber) {
    // A board of outlined tiles cut from one picture under a mask, as the game draws it: in
    // batches, the number of SDL calls is the same for 3 x 3 and 8 x 8 tiles, and the picture is
    // the one drawn command by command.
    auto picture = QuadrantTexture(96);
    MakeImage("backdrop", m_canvasNode, {0, 0, 720, 1280}, Color(0.1f, 0.1f, 0.2f, 1));
    Node* board = MakeNode("board", m_canvasNode, {40, 300, 640, 640});
    board->AddComponent<RectMask>();
    std::vector<Node*> tiles;
    int calls[2] = {0, 0};
    const int sizes[2] = {3, 8};
    for (int k = 0; k < 2; ++k) {
        for (Node* tile : tiles) Object::Destroy(tile);
        tiles.clear();
        const int n = sizes[k];
        const float cell = 640.0f / n;
        for (int row = 0; row < n; ++row)
            for (int col = 0; col < n; ++col) {
                const Rect uv{96.0f * col / n, 96.0f * row / n, 96.0f / n, 96.0f / n};
                Image* tile = MakeImage("tile", board, {col * cell + 2.5f, row * cell, cell - 4, cell - 4}, Color::White());
                tile->SetSprite(Sprite::Create(picture, uv));
                auto* outline = tile->GetNode()->AddComponent<Outline>();
                outline->SetEffectColor(Color(0, 0, 0, 0.7f));
                outline->SetEffectDistance({1, 1});
                tiles.push_back(tile->GetNode());
            }
        Step(2);
        DrawList::Invalidate();
        Step();
        const int single = DrawList::GetLastSubmitCount();
        const std::vector<uint8_t> oneByOne = Screen();
        DrawList::ForceBatches(true);
        DrawList::Invalidate();
        Step();
        calls[k] = DrawList::GetLastSubmitCount();
        const std::vector<uint8_t> batched = Screen();
        DrawList::ForceBatches(false);
        EXPECT_GT(single, n * n) << n << " x " << n << ": one by one, every quad is a call";
        EXPECT_LE(WorstNearMatch(batched, oneByOne, 30, 1280 - 950, 690, 1280 - 290), 3) << n << " x " << n;
    }
    EXPECT_EQ(calls[0], calls[1]);
    EXPECT_LE(calls[1], 3);  // the backdrop, the tiles with their outlines
}

TEST_F(DrawListTest, WhatIsDrawnAndPresentedDependsOnWhetherTheScreenKeepsItsPicture) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 200, 100, 32, SDL_PIXELFORMAT_ABGR8888);
    ASSERT_NE(surface, nullptr);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr);
    const Vec2 size{200, 100};
    auto frame = [&](bool keeps, float x) {
        DrawList::BeginFrame(renderer, size, keeps);
        DrawList::Fill(renderer, nullptr, {20, 40, 60, 255}, SDL_BLENDMODE_NONE);
        const SDL_FRect box{x, 10, 30, 30};
        DrawList::Fill(renderer, &box, {250, 200, 0, 255}, SDL_BLENDMODE_BLEND);
        return DrawList::EndFrame();
    };
    struct Case {
        bool keeps;
        float x;       // where the box is drawn; the frame before drew it at 10
        bool drawn;    // EndFrame: something was drawn, the frame is to be presented
        bool full;     // the whole screen was drawn
    };
    const Case cases[] = {
        {true, 10, false, false},   // a still frame: nothing
        {false, 10, false, false},  // nor on a swap chain
        {true, 50, true, false},    // a moved box: its area only
        {false, 50, true, true},    // a swap chain holds nothing of the last frame: all of it
    };
    for (const Case& c : cases) {
        frame(c.keeps, 10);
        frame(c.keeps, 10);
        EXPECT_EQ(frame(c.keeps, c.x), c.drawn) << "keeps " << c.keeps << ", x " << c.x;
        EXPECT_EQ(DrawList::WasLastFrameFull(), c.full) << "keeps " << c.keeps << ", x " << c.x;
    }
    DrawList::ReleaseRenderer(renderer);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    DrawList::Invalidate();
}

TEST_F(DrawListTest, TheLastFrameIsDrawnAgainForAScreenThatLostIt) {
    MakeImage("backdrop", m_canvasNode, {0, 0, 720, 1280}, Color(0.2f, 0.3f, 0.4f, 1));
    Image* image = MakeSpriteImage("picture", {100, 200, 300, 250}, QuadrantTexture(32));
    Step(2);
    image->SetColor(Color(1, 0.7f, 0.5f, 0.9f));  // the last frame differs from the one before
    Step();
    const std::vector<uint8_t> shown = Screen();
    SDL_Renderer* renderer = GetEngine().GetRenderer();
    SDL_SetRenderDrawColor(renderer, 255, 0, 255, 255);  // what a swap leaves behind
    SDL_RenderClear(renderer);
    ASSERT_TRUE(DrawList::DrawLastFrameAgain(renderer));
    EXPECT_EQ(Screen(), shown);
}

TEST_F(DrawListTest, AScaledCopyOutsideTheRedrawnAreaKeepsItsPreparedTexture) {
    // A still scaled picture away from one that moves every frame: partial redraws never touch it,
    // yet its prepared texture stays, so that the frame that redraws it does not make it again.
    auto picture = QuadrantTexture(32);
    MakeSpriteImage("still", {100, 900, 80, 60}, picture);
    Image* moving = MakeSpriteImage("moving", {100, 100, 90, 70}, picture);
    Step(2);
    const std::size_t bytes = DrawList::GetCacheBytes();
    ASSERT_EQ(bytes, (80u * 60 + 90u * 70) * 4);
    for (int i = 0; i < 200; ++i) {
        moving->GetRectTransform()->SetAnchoredPosition({100.0f + static_cast<float>(i % 7), 100});
        Step();
        ASSERT_FALSE(DrawList::WasLastFrameFull());
    }
    EXPECT_EQ(DrawList::GetCacheBytes(), bytes);
}

TEST_F(DrawListTest, ACopyWhosePreparedTextureWentIsPreparedAgain) {
    // Commands the same as last frame's draw from the prepared texture they drew from then; once
    // the cache has let its textures go, a redraw of them makes them again instead.
    auto picture = QuadrantTexture(32);
    MakeSpriteImage("still", {100, 300, 80, 60}, picture);
    Image* moving = MakeSpriteImage("moving", {100, 100, 90, 70}, picture);
    Step(2);
    moving->GetRectTransform()->SetAnchoredPosition({104, 100});
    Step();  // the still picture's command now carries its prepared texture
    const std::size_t bytes = DrawList::GetCacheBytes();
    ASSERT_EQ(bytes, (80u * 60 + 90u * 70) * 4);
    DrawList::ReleaseRenderer(GetEngine().GetRenderer());
    ASSERT_EQ(DrawList::GetCacheBytes(), 0u);
    // Over the still picture: the redrawn area takes it in.
    moving->GetRectTransform()->SetAnchoredPosition({110, 290});
    ExpectSameAsFullRedraw("a copy drawn again after its prepared texture went", true);
    EXPECT_EQ(DrawList::GetCacheBytes(), bytes);
}

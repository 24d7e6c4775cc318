#include <gtest/gtest.h>

#include "engine/ui/Outline.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTestSupport.h"

using namespace engine;
using namespace uitest;

namespace {
class OutlineTest : public UiFixture {};
}  // namespace

TEST_F(OutlineTest, DrawsShiftedCopiesBeneathTheGraphic) {
    Image* image = MakeImage("img", m_canvasNode, {100, 100, 100, 100}, Color::Red());
    auto* outline = image->GetNode()->AddComponent<Outline>();
    outline->SetEffectColor(Color(0, 0, 1, 1));
    outline->SetEffectDistance({5, 5});
    Step();
    EXPECT_EQ(image->GetMesh().GetVertexCount(), 20);  // four copies and the graphic
    EXPECT_EQ(image->GetMesh().GetTriangleCount(), 10);
    EXPECT_PIXEL(ScreenPixel(150, 150), RED);    // the graphic is on top
    EXPECT_PIXEL(ScreenPixel(97, 150), BLUE);    // left border
    EXPECT_PIXEL(ScreenPixel(203, 150), BLUE);   // right border
    EXPECT_PIXEL(ScreenPixel(150, 97), BLUE);    // bottom border
    EXPECT_PIXEL(ScreenPixel(150, 203), BLUE);   // top border
    EXPECT_PIXEL(ScreenPixel(203, 203), BLUE);   // corner
    EXPECT_PIXEL(ScreenPixel(208, 150), BLACK);  // beyond the distance

    // Colour and distance changes show at once; a disabled outline draws nothing.
    outline->SetEffectColor(Color(0, 1, 0, 1));
    outline->SetEffectDistance({10, 10});
    Step();
    EXPECT_PIXEL(ScreenPixel(207, 150), GREEN);
    outline->SetEnabled(false);
    Step();
    EXPECT_EQ(image->GetMesh().GetVertexCount(), 4);
    EXPECT_PIXEL(ScreenPixel(203, 150), BLACK);
    outline->SetEnabled(true);
    Step();
    EXPECT_PIXEL(ScreenPixel(203, 150), GREEN);
    // Removing the component takes the border away.
    Object::Destroy(outline);
    Step(2);
    EXPECT_PIXEL(ScreenPixel(203, 150), BLACK);
}

TEST_F(OutlineTest, UsesTheGraphicAlphaWhenAsked) {
    Image* image = MakeImage("img", m_canvasNode, {100, 100, 100, 100}, Color(1, 0, 0, 0.5f));
    auto* outline = image->GetNode()->AddComponent<Outline>();
    outline->SetEffectColor(Color(1, 1, 1, 1));
    outline->SetEffectDistance({4, -4});
    Step();
    EXPECT_NEAR(ScreenPixel(202, 202).r, 128, 4);  // one copy only here: white at half alpha
    outline->SetUseGraphicAlpha(false);
    Step();
    EXPECT_PIXEL(ScreenPixel(202, 202), WHITE);
}

TEST_F(OutlineTest, OutlinesText) {
    auto* text = MakeNode("text", m_canvasNode, {100, 600, 500, 100})->AddComponent<Text>();
    text->SetText("Outline");
    text->SetFontSize(50);
    text->SetColor(Color::White());
    Step();
    int plain = 0;
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    auto countBlue = [&] {
        ReadScreen(rgba, w, h);
        int n = 0;
        for (std::size_t i = 0; i < rgba.size(); i += 4) n += rgba[i + 2] > 200 && rgba[i] < 60;
        return n;
    };
    plain = countBlue();
    auto* outline = text->GetNode()->AddComponent<Outline>();
    outline->SetEffectColor(Color(0, 0, 1, 1));
    outline->SetEffectDistance({3, 3});
    Step();
    EXPECT_EQ(plain, 0);
    EXPECT_GT(countBlue(), 300);
}

TEST_F(OutlineTest, ABorderIsNeverThinnerThanOnePixel) {
    // A row of eight white tiles with a one-unit dark border, as on an 8 x 8 board: every seam
    // between them must show at any screen width, also after the window changes size.
    constexpr float LEFT = 40, TILE = 80;
    for (int i = 0; i < 8; ++i) {
        Image* tile = MakeImage("tile", m_canvasNode, {LEFT + TILE * i, 100, TILE, TILE}, Color::White());
        auto* outline = tile->GetNode()->AddComponent<Outline>();
        outline->SetEffectColor(Color(0, 0, 0, 1));
        outline->SetEffectDistance({1, 1});
    }
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{720, 1280}, Case{540, 960}, Case{400, 711}, Case{360, 640}, Case{720, 1280}}) {
        GetEngine().GetBackend().Resize(c.width, c.height);
        Step(2);
        const float scale = static_cast<float>(c.width) / 720.0f;
        const int y = static_cast<int>((100 + TILE / 2) * scale);
        for (int k = 1; k < 8; ++k) {
            const int seam = static_cast<int>((LEFT + TILE * k) * scale);
            int dark = 0;
            for (int px = seam - 3; px <= seam + 3; ++px) dark += ScreenPixel(px, y).r < 128;
            EXPECT_GE(dark, 1) << "seam " << k << " missing at " << c.width << " px wide";
            EXPECT_LE(dark, 3) << "seam " << k << " at " << c.width << " px wide";
        }
        EXPECT_PIXEL(ScreenPixel(static_cast<int>((LEFT + TILE / 2) * scale), y), WHITE);
    }
}

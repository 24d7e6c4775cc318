// Renders a sample panel through the canvas camera into ui-sample.png in the build folder, so
// that a person can look at what the UI toolkit draws.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/Camera.h"
#include "engine/render/Png.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/Outline.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTestSupport.h"

using namespace engine;
using namespace uitest;

namespace {

// Adds a text helper that takes the parent node, so that labels can be placed relative to the
// panel, an image or a grid cell.
class UiSampleTest : public UiFixture {
protected:
    Text* MakeText(Node* parent, const std::string& str, Rect r, int size, TextAnchor align, Color color) {
        auto* text = MakeNode("text", parent, r)->AddComponent<Text>();
        text->SetText(str);
        text->SetFontSize(size);
        text->SetAlignment(align);
        text->SetColor(color);
        return text;
    }
};

}  // namespace

TEST_F(UiSampleTest, RendersTheSamplePanelToPng) {
    auto* camera = Node::Create("Camera")->AddComponent<Camera>();
    camera->SetBackgroundColor(Color::FromBytes(24, 28, 36));
    // Drawing the canvas through this camera is what lets RenderToTexture capture the panel, with
    // the camera's background colour around it.
    m_canvas->SetWorldCamera(camera);

    // Panel with a light outline.
    Image* panel = MakeImage("Panel", m_canvasNode, {60, 240, 600, 800}, Color::FromBytes(48, 72, 120));
    auto* border = panel->GetNode()->AddComponent<Outline>();
    border->SetEffectColor(Color::FromBytes(220, 230, 255));
    border->SetEffectDistance({4, 4});
    // Children of the panel are placed from its corner at (60, 240): the title at (20, 700) lands
    // at (80, 940) on the canvas.
    Node* p = panel->GetNode();

    MakeText(p, "Tilvana sample panel", {20, 700, 560, 80}, 44, TextAnchor::MiddleCenter, Color::White());
    MakeText(
        p,
        "\xE4\xB8\xAD\xE6\x96\x87\xE6\x98\xBE\xE7\xA4\xBA\xEF\xBC\x9A\xE5\xBC\x80\xE5\xA7\x8B\xE6\xB8\xB8\xE6\x88\x8F",
        {20, 630, 560, 60}, 36, TextAnchor::MiddleCenter, Color::FromBytes(255, 220, 120));  // 中文显示：开始游戏
    MakeText(p, "Wrapped text: the quick brown fox jumps over the lazy dog, twice over.", {20, 520, 300, 100}, 24,
             TextAnchor::UpperLeft, Color(1, 1, 1, 0.6f));

    // A clipped child: a big four-colour picture inside a 200 x 200 mask.
    Node* mask = MakeNode("Mask", p, {340, 400, 220, 200});
    mask->AddComponent<RectMask>();
    MakeImage("MaskBack", mask, {0, 0, 220, 200}, Color::FromBytes(10, 10, 10))->GetNode();
    auto quadrants = QuadrantTexture(64);
    // The picture starts 100 units left of and below the mask, so its middle falls at (100, 100)
    // inside the 220 x 200 mask and a part of each of the four colours stays visible.
    MakeImage("Clipped", mask, {-100, -100, 400, 400}, Color::White())->SetSprite(Sprite::CreateWhole(quadrants));

    // An outlined image and an outlined label on it.
    Image* outlined = MakeImage("Outlined", p, {60, 330, 160, 160}, Color::FromBytes(240, 120, 40));
    auto* outline = outlined->GetNode()->AddComponent<Outline>();
    outline->SetEffectColor(Color(1, 1, 1, 1));
    outline->SetEffectDistance({6, 6});
    // The label is a child of the outlined image and has an outline of its own, so this shows one
    // outline on top of another.
    Text* label = MakeText(outlined->GetNode(), "GO", {0, 0, 160, 160}, 64, TextAnchor::MiddleCenter, Color::White());
    auto* labelOutline = label->GetNode()->AddComponent<Outline>();
    labelOutline->SetEffectColor(Color::FromBytes(120, 40, 0));
    labelOutline->SetEffectDistance({3, 3});

    // A grid of cells.
    Node* grid = MakeNode("Grid", p, {40, 40, 520, 240});
    auto* layout = grid->AddComponent<GridLayoutGroup>();
    // Five cells need 5 x 80 + 4 x 12 = 448 of the 520 units and six would need 540. Three rows
    // need 204 of the 240, so fifteen cells fit as three rows of five.
    layout->SetCellSize({80, 60});
    layout->SetSpacing({12, 12});
    layout->SetChildAlignment(TextAnchor::MiddleCenter);
    for (int i = 0; i < 15; ++i) {
        // The last cell, i = 14, has red 228 and blue 80, so the colour bytes do not wrap. Raising
        // the cell count much further would make them.
        Image* cell =
            MakeImage("Cell", grid, {0, 0, 10, 10}, Color::FromBytes(uint8_t(60 + i * 12), 140, uint8_t(220 - i * 10)));
        MakeText(cell->GetNode(), std::to_string(i + 1), {0, 0, 80, 60}, 28, TextAnchor::MiddleCenter, Color::Black());
        cell->GetNode()->GetChild(0)->GetRect()->SetAnchorMin({0, 0});
    }
    Step();

    // At this size a canvas unit is one pixel, so the points checked below are sums of node
    // positions, with y counted from the bottom.
    auto shot = camera->RenderToTexture(720, 1280);
    ASSERT_TRUE(shot);
    auto png = Png::Encode(*shot);
    ASSERT_FALSE(png.empty());
    const std::string file = std::string(TILVANA_BINARY_DIR) + "/ui-sample.png";
    // Written before the pixel checks, so the picture is there to look at even when one of them
    // fails.
    ASSERT_TRUE(Png::WriteFile(file, png));
    EXPECT_TRUE(std::filesystem::is_regular_file(file));

    // A few points of what it shows.
    EXPECT_PIXEL(shot->GetPixel(70, 250), (Color32{48, 72, 120, 255}));    // panel
    // Two pixels left of the panel's edge at x = 60, inside the outline distance of 4.
    EXPECT_PIXEL(shot->GetPixel(58, 640), (Color32{220, 230, 255, 255}));  // its outline
    EXPECT_PIXEL(shot->GetPixel(5, 5), (Color32{24, 28, 36, 255}));        // background
    // Five units inside the mask's corner is (105, 105) in the 400 x 400 picture, which belongs to
    // its red bottom-left quadrant.
    EXPECT_PIXEL(shot->GetPixel(60 + 340 + 5, 240 + 400 + 5), RED);        // clipped picture inside the mask
    // Without clipping the picture would reach this point and show red; the panel colour proves
    // that it is cut off.
    EXPECT_PIXEL(shot->GetPixel(60 + 340 - 5, 240 + 400 + 5), (Color32{48, 72, 120, 255}));  // and not outside
    // The image's left edge is at x = 120, so x = 117 falls within its outline distance of 6.
    EXPECT_PIXEL(shot->GetPixel(60 + 60 - 3, 240 + 330 + 80), WHITE);                        // outline of the picture
}

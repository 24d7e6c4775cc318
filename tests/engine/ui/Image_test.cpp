/*
 * Checks the Image component by drawing it on the test canvas and reading screen pixels back. The
 * fixture points the platform's assets folder at a temporary directory holding one encoded
 * picture, so a sprite path in a JSON template is resolved through the resource store to a real
 * file. Tests build nodes from a template or by hand, call Step to run a frame, then compare
 * pixels or rectangles. The assets folder and the resource cache are reached through static calls,
 * so each test sets them up and puts them back.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/platform/Platform.h"
#include "engine/render/Png.h"
#include "engine/resources/NodeTemplate.h"
#include "engine/resources/Resources.h"
#include "engine/ui/UiTestSupport.h"

using namespace engine;
using namespace uitest;

namespace {

class ImageTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        m_strOldAssets = Platform::GetAssetsFolder();
        Platform::SetAssetsFolder(m_assets.Path());
        std::filesystem::create_directories(m_assets.Path() + "/Textures/UI");
        auto texture = QuadrantTexture(32);
        auto png = Png::Encode(*texture);
        ASSERT_TRUE(Png::WriteFile(m_assets.Path() + "/Textures/UI/Quad.png", png));
        // Drops whatever was cached under the same path before the folder changed, so the sprite
        // has to come from the file just written.
        Resources::ClearCache();
    }
    void TearDown() override {
        // Emptied before the old folder returns, so nothing loaded from the temporary directory
        // carries over into a later test.
        Resources::ClearCache();
        Platform::SetAssetsFolder(m_strOldAssets);
        UiFixture::TearDown();
    }
    // Parsing and instantiating report through the same error string. A failure is recorded with
    // that text and gives nullptr, so callers must check the result before using it.
    Node* Build(const std::string& json) {
        std::string error;
        auto tmpl = NodeTemplate::Parse(json, "inline", error);
        EXPECT_TRUE(tmpl) << error;
        if (!tmpl) return nullptr;
        Node* node = tmpl->Instantiate(m_canvasNode, error);
        EXPECT_TRUE(node) << error;
        return node;
    }
    testsupport::TempDir m_assets;
    std::string m_strOldAssets;
};

const char* const TEMPLATE = R"({
  "name": "Panel",
  "rect": { "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
            "anchoredPosition": [100, 100], "sizeDelta": [200, 200] },
  "components": [ { "type": "Image", "sprite": "Textures/UI/Quad", "color": "#FFFFFF" } ],
  "children": [
    { "name": "Missing",
      "rect": { "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                "anchoredPosition": [300, 0], "sizeDelta": [100, 100] },
      "components": [ { "type": "Image", "sprite": "Textures/UI/NoSuchPicture", "color": [1, 0, 0, 1] } ] },
    { "name": "Plain",
      "rect": { "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                "anchoredPosition": [300, 150], "sizeDelta": [100, 50] },
      "components": [ { "type": "Image", "color": [0, 0, 1, 1], "raycastTarget": false } ] }
  ]
})";

}  // namespace

TEST_F(ImageTest, TemplateSpritePathLoadsThroughTheResourceStore) {
    EngineLog::SetEchoToStderr(false);
    int errors = 0;
    // Subscribed only around Build, so the count covers loading alone. The callback refers to a
    // local variable and has to be removed before the test returns, which is why the assertion on
    // the panel waits until after Unsubscribe.
    int id =
        EngineLog::Subscribe([&](const std::string&, const std::string&, LogType t) { errors += t == LogType::Error; });
    Node* panel = Build(TEMPLATE);
    EngineLog::Unsubscribe(id);
    EngineLog::SetEchoToStderr(true);
    ASSERT_TRUE(panel);
    EXPECT_EQ(errors, 1);  // the missing picture, once
    auto* image = panel->GetComponent<Image>();
    ASSERT_TRUE(image && image->GetSprite());
    EXPECT_EQ(image->GetSprite()->GetSize(), (Vec2{32, 32}));
    EXPECT_FALSE(panel->Find("Plain")->GetComponent<Image>()->GetRaycastTarget());
    Step();
    // The panel covers 100 to 300 on both axes with y growing upward, so these two points fall in
    // the sprite's bottom-left and top-right quadrants.
    EXPECT_PIXEL(ScreenPixel(110, 110), RED);
    EXPECT_PIXEL(ScreenPixel(290, 290), YELLOW);
    // The picture that did not load draws nothing (not a red block); no sprite at all is a plain quad.
    EXPECT_PIXEL(ScreenPixel(450, 150), BLACK);
    // Child positions add to the panel's corner: Plain starts at (400, 250) and is 100 x 50, so
    // this point is inside it.
    EXPECT_PIXEL(ScreenPixel(450, 270), BLUE);

    // A clone shares the sprite and draws the same.
    Node* copy = panel->Clone(m_canvasNode);
    // Moves the copy up by 500, so the points below are the earlier ones with 500 added to y.
    copy->GetRect()->SetAnchoredPosition({100, 600});
    Step();
    EXPECT_EQ(copy->GetComponent<Image>()->GetSprite(), image->GetSprite());
    EXPECT_PIXEL(ScreenPixel(290, 790), YELLOW);
    EXPECT_PIXEL(ScreenPixel(450, 650), BLACK);
}

TEST_F(ImageTest, SpriteFieldRejectsWrongTypes) {
    std::string error;
    auto tmpl = NodeTemplate::Parse(
        R"({ "name": "x", "rect": {}, "components": [ { "type": "Image", "sprite": 5 } ] })", "inline", error);
    // The number may be refused while parsing or while instantiating; either way the node stays
    // null and the error must mention the field.
    Node* node = tmpl ? tmpl->Instantiate(m_canvasNode, error) : nullptr;
    EXPECT_FALSE(node);
    EXPECT_NE(error.find("sprite"), std::string::npos) << error;
}

TEST_F(ImageTest, PreserveAspectFitsTheSpriteAboutThePivot) {
    auto texture = QuadrantTexture(40);
    auto wide = Sprite::Create(texture, Rect{0, 0, 40, 20});  // 2:1, red and green
    // 200 x 200 rectangle, pivot at the centre: the picture is 200 x 100 in the middle.
    Node* node = MakeNode("img", m_canvasNode, {0, 0, 200, 200});
    node->GetRect()->SetPivot({0.5f, 0.5f});
    // With the pivot at the centre, this puts the rectangle at 100 to 300 on both axes, and the
    // fitted picture at y 150 to 250.
    node->GetRect()->SetAnchoredPosition({200, 200});
    auto* image = node->AddComponent<Image>();
    image->SetSprite(wide);
    image->SetPreserveAspect(true);
    Step();
    EXPECT_PIXEL(ScreenPixel(110, 200), RED);
    EXPECT_PIXEL(ScreenPixel(290, 200), GREEN);
    EXPECT_PIXEL(ScreenPixel(200, 260), BLACK);
    EXPECT_PIXEL(ScreenPixel(200, 140), BLACK);
    EXPECT_PIXEL(ScreenPixel(150, 245), RED);

    image->SetPreserveAspect(false);  // stretched over the whole rectangle again
    Step();
    // This point was above the fitted picture; stretching brings the red left half up to y 300.
    EXPECT_PIXEL(ScreenPixel(150, 290), RED);

    image->SetNativeSize();
    Step();
    EXPECT_EQ(node->GetRect()->GetWorldRect().Size(), (Vec2{40, 20}));
}

TEST_F(ImageTest, DestroyedSpriteDrawsNothing) {
    auto texture = QuadrantTexture(8);
    auto sprite = Sprite::CreateWhole(texture);
    auto* image = MakeImage("img", m_canvasNode, {0, 0, 100, 100}, Color::White());
    image->SetSprite(sprite);
    Step();
    EXPECT_PIXEL(ScreenPixel(20, 20), RED);
    // The local handle is still held, so the blank pixel afterwards comes from the Destroy call
    // and not from the last reference going away.
    Object::Destroy(sprite.get());
    Step(2);
    EXPECT_PIXEL(ScreenPixel(20, 20), BLACK);
}

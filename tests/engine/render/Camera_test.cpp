/*
 * Draws coloured rectangles on a canvas, renders that canvas through a camera into a texture and
 * probes single pixels of the result. The fixture ties its canvas to a camera with a distinctive
 * background, so a pixel that nothing covers reads 20, 40, 60. Probes sit just inside or outside
 * an expected edge, which makes wrong scaling, clipping or canvas selection show. The remaining
 * tests cover rejected sizes and how a canvas finds its camera.
 */
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/UiTestSupport.h"

using namespace engine;
using namespace uitest;

namespace {

class CameraTest : public UiFixture {
protected:
    void SetUp() override {
        // The base setup goes first because m_canvas is used below. The camera gets a node of its
        // own, apart from the canvas node.
        UiFixture::SetUp();
        Node* cameraNode = Node::Create("Camera");
        m_camera = cameraNode->AddComponent<Camera>();
        m_camera->SetBackgroundColor(Color::FromBytes(20, 40, 60));
        m_canvas->SetWorldCamera(m_camera);
    }
    Camera* m_camera = nullptr;
};

}  // namespace

TEST_F(CameraTest, CapturesItsCanvasAtKnownPoints) {
    MakeImage("a", m_canvasNode, {100, 200, 50, 40}, Color::Red());
    MakeImage("b", m_canvasNode, {600, 1200, 120, 80}, Color(0, 1, 0, 1));
    Step();
    auto shot = m_camera->RenderToTexture(720, 1280);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->GetWidth(), 720);
    EXPECT_EQ(shot->GetHeight(), 1280);
    EXPECT_EQ(shot->GetFormat(), TextureFormat::RGB24);
    // Rows from the bottom, as canvas units at this screen size.
    EXPECT_PIXEL(shot->GetPixel(120, 220), RED);
    // The second image spans x 600..720 and y 1200..1280, so this probe near the top right corner
    // would miss it if rows ran from the top.
    EXPECT_PIXEL(shot->GetPixel(700, 1270), GREEN);
    EXPECT_PIXEL(shot->GetPixel(5, 5), (Color32{20, 40, 60, 255}));
    EXPECT_EQ(shot->GetPixel(5, 5).a, 255);
    // The screen shows the same, and is untouched by the capture.
    EXPECT_PIXEL(ScreenPixel(120, 220), RED);
    EXPECT_PIXEL(ScreenPixel(5, 5), (Color32{20, 40, 60, 255}));
}

TEST_F(CameraTest, CaptureAtAnotherSizeScalesThePicture) {
    MakeImage("a", m_canvasNode, {0, 0, 360, 640}, Color::Red());
    Step();
    auto shot = m_camera->RenderToTexture(360, 640, TextureFormat::RGBA32);
    ASSERT_TRUE(shot);
    // At half size the image covers x 0..180 and y 0..320, so the next two probes fall just right
    // of it and just above it.
    EXPECT_PIXEL(shot->GetPixel(100, 300), RED);
    EXPECT_PIXEL(shot->GetPixel(200, 300), (Color32{20, 40, 60, 255}));
    EXPECT_PIXEL(shot->GetPixel(100, 340), (Color32{20, 40, 60, 255}));
}

TEST_F(CameraTest, CapturesBeforeTheFirstFrameAndHonoursMasks) {
    Node* mask = MakeNode("mask", m_canvasNode, {0, 0, 100, 100});
    mask->AddComponent<RectMask>();
    MakeImage("a", mask, {0, 0, 400, 400}, Color::Red());
    // No Step has run, so the capture cannot rely on an earlier frame. The probe at x 150 lies
    // within the 400-unit image but beyond the 100-unit mask.
    auto shot = m_camera->RenderToTexture(720, 1280);
    ASSERT_TRUE(shot);
    EXPECT_PIXEL(shot->GetPixel(50, 50), RED);
    EXPECT_PIXEL(shot->GetPixel(150, 50), (Color32{20, 40, 60, 255}));
}

TEST_F(CameraTest, OnlyItsOwnCanvasesAreCaptured) {
    Node* otherNode = Node::Create("Other");
    otherNode->AddComponent<RectTransform>();
    // This canvas is never given the camera, so it reaches the screen but not the capture.
    otherNode->AddComponent<Canvas>();
    MakeImage("notMine", otherNode, {0, 0, 100, 100}, Color::Red());
    MakeImage("mine", m_canvasNode, {200, 0, 100, 100}, Color(0, 0, 1, 1));
    Step();
    EXPECT_PIXEL(ScreenPixel(50, 50), RED);  // on screen both show
    auto shot = m_camera->RenderToTexture(720, 1280);
    ASSERT_TRUE(shot);
    EXPECT_PIXEL(shot->GetPixel(50, 50), (Color32{20, 40, 60, 255}));
    EXPECT_PIXEL(shot->GetPixel(250, 50), BLUE);
}

TEST_F(CameraTest, BadSizeGivesNoneAndALogLine) {
    EngineLog::SetEchoToStderr(false);
    int errors = 0;
    int id =
        EngineLog::Subscribe([&](const std::string&, const std::string&, LogType t) { errors += t == LogType::Error; });
    EXPECT_FALSE(m_camera->RenderToTexture(0, 100));
    EXPECT_FALSE(m_camera->RenderToTexture(100, -5));
    // The callback holds a reference to the local counter, so it must be removed before the test
    // returns.
    EngineLog::Unsubscribe(id);
    EngineLog::SetEchoToStderr(true);
    EXPECT_EQ(errors, 2);
}

TEST_F(CameraTest, CanvasFindsACameraOnItsOwnNode) {
    // With the explicit camera cleared, the one on the separate node no longer counts.
    m_canvas->SetWorldCamera(nullptr);
    EXPECT_EQ(m_canvas->GetWorldCamera(), nullptr);
    auto* own = m_canvasNode->AddComponent<Camera>();
    EXPECT_EQ(m_canvas->GetWorldCamera(), own);
}

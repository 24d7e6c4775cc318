/*
 * Checks capturing a camera's picture as a texture and saving it, or the whole presented frame, as
 * a PNG file. The fixture draws one canvas with squares of known colours, and a shared check
 * samples pixels just inside and outside them. The texture in memory, the decoded file and the
 * screen capture therefore all face the same expectations. Failing input must give null or false.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/Camera.h"
#include "engine/render/Png.h"
#include "engine/ui/UiTestSupport.h"
#include "game/platform/ScreenShot.h"
#include "support/TempDir.h"

using namespace engine;
using namespace uitest;

namespace {

constexpr Color32 BACKGROUND{40, 80, 120, 255};

// A canvas rendered by a camera with a known background, a red square at the bottom-left corner,
// a green one at the top-right, and a half-transparent blue one in the middle.
class ScreenShotTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        m_camera = m_canvasNode->AddComponent<Camera>();
        m_camera->SetBackgroundColor(BACKGROUND.ToColor());
        m_canvas->SetWorldCamera(m_camera);
        MakeImage("Red", m_canvasNode, {0, 0, 100, 100}, Color::Red());
        // Covers x 620 to 719 and y 1180 to 1279, so (719, 1279) is its last pixel and (619, 1179)
        // lies just outside.
        MakeImage("Green", m_canvasNode, {620, 1180, 100, 100}, {0, 1, 0, 1});
        MakeImage("Blue", m_canvasNode, {310, 590, 100, 100}, {0, 0, 1, 0.5f});
        // A frame has to be presented before the whole-screen test can save one.
        Step();
    }

    // Pixel row 0 is the bottom one. A failed ASSERT leaves only this helper, which keeps the
    // reads below off a texture of another size.
    void ExpectScene(const Texture& t) {
        ASSERT_EQ(t.GetWidth(), 720);
        ASSERT_EQ(t.GetHeight(), 1280);
        EXPECT_PIXEL(t.GetPixel(0, 0), RED);
        EXPECT_PIXEL(t.GetPixel(99, 99), RED);
        EXPECT_PIXEL(t.GetPixel(100, 100), BACKGROUND);
        EXPECT_PIXEL(t.GetPixel(719, 1279), GREEN);
        EXPECT_PIXEL(t.GetPixel(619, 1179), BACKGROUND);
        // Half of (40, 80, 120) is (20, 40, 60), and half of full blue adds about 128: 60 + 128 =
        // 188.
        EXPECT_PIXEL(t.GetPixel(360, 640), (Color32{20, 40, 188, 255}));  // blue over the background, half
        EXPECT_PIXEL(t.GetPixel(360, 300), BACKGROUND);
    }

    Camera* m_camera = nullptr;
    testsupport::TempDir m_out;
};

}  // namespace

TEST_F(ScreenShotTest, CaptureHoldsWhatTheCameraRendersAtScreenSize) {
    auto shot = ScreenShot::GetScreenShot(m_camera);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->GetFormat(), TextureFormat::RGB24);
    ExpectScene(*shot);
    // A second capture is a new texture of its own.
    auto again = ScreenShot::GetScreenShot(m_camera);
    ASSERT_TRUE(again);
    EXPECT_NE(again, shot);
}

TEST_F(ScreenShotTest, SavedCaptureDecodesToTheSamePixels) {
    const std::string path = m_out.File("ScreenShot.png");
    // The path is already taken, so saving has to replace the old content for the file to decode.
    testsupport::WriteFile(path, "an earlier file");
    ASSERT_TRUE(ScreenShot::SaveScreenShot(m_camera, path));
    auto loaded = Texture::LoadFromFile(path);
    ASSERT_TRUE(loaded);
    ExpectScene(*loaded);
}

TEST_F(ScreenShotTest, WholeScreenCaptureWritesThePresentedFrame) {
    const std::string path = m_out.File("screen.png");
    ASSERT_TRUE(ScreenShot::SaveScreenShot(path));
    auto loaded = Texture::LoadFromFile(path);
    ASSERT_TRUE(loaded);
    ExpectScene(*loaded);
}

TEST_F(ScreenShotTest, NoCameraOrUnwritablePathWritesNothing) {
    EXPECT_EQ(ScreenShot::GetScreenShot(nullptr), nullptr);
    const std::string path = m_out.File("none.png");
    EXPECT_FALSE(ScreenShot::SaveScreenShot(nullptr, path));
    EXPECT_FALSE(std::filesystem::exists(path));

    // The failures below are expected, so the log is kept off stderr until they are done.
    EngineLog::SetEchoToStderr(false);
    EXPECT_FALSE(ScreenShot::SaveScreenShot(m_camera, m_out.File("missing/folder/shot.png")));
    EXPECT_FALSE(ScreenShot::SaveScreenShot(m_out.File("missing/folder/screen.png")));
    EngineLog::SetEchoToStderr(true);
}

/*
 * Checks three texture helpers: scaling, pasting a picture into a band of another texture, and
 * loading a file that may not exist yet. Scaling and pasting are compared with pixel values worked
 * out by hand on small textures. Loading is driven frame by frame, with the callbacks counted, so
 * a test can tell an answer that has not come from one that came without a texture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "engine/render/Png.h"
#include "engine/render/Texture.h"
#include "engine/ui/UiTestSupport.h"
#include "game/platform/TextureFunc.h"
#include "support/HeadlessFixture.h"
#include "support/TempDir.h"

using namespace engine;
using namespace uitest;

namespace {

// Gives a texture of one colour, so that a pasted pixel stands out against it.
std::shared_ptr<Texture> Solid(int w, int h, Color32 c, TextureFormat format = TextureFormat::RGBA32) {
    auto t = Texture::Create(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t->SetPixel(x, y, c);
    return t;
}

}  // namespace

TEST(TextureFuncScale, SameSizeIsTheSameTextureAndBadInputIsNone) {
    // The quadrants are red at the bottom left, green at the bottom right, blue at the top left
    // and yellow at the top right.
    auto source = QuadrantTexture(4);
    // The very same object comes back, not a copy, so writing to the result would change the
    // source too.
    EXPECT_EQ(TextureFunc::ScaleTexture(source, 4, 4), source);
    EngineLog::SetEchoToStderr(false);
    EXPECT_EQ(TextureFunc::ScaleTexture(nullptr, 4, 4), nullptr);
    EXPECT_EQ(TextureFunc::ScaleTexture(source, 0, 4), nullptr);
    EXPECT_EQ(TextureFunc::ScaleTexture(source, 3, -1), nullptr);
    EngineLog::SetEchoToStderr(true);
}

// Samples sit at the pixel corners x / w: a 4 x 4 quadrant picture halved takes its bottom-left
// texel at (0, 0) and the blend of the two middle texels at (1, 0).
TEST(TextureFuncScale, BilinearSamplesAtPixelCorners) {
    auto source = QuadrantTexture(4);
    auto half = TextureFunc::ScaleTexture(source, 2, 2);
    ASSERT_TRUE(half);
    ASSERT_EQ(half->GetWidth(), 2);
    ASSERT_EQ(half->GetHeight(), 2);
    EXPECT_EQ(half->GetFormat(), source->GetFormat());
    EXPECT_PIXEL(half->GetPixel(0, 0), RED);
    // Column 1 of 2 samples at 1 / 2 * 4 = 2, the border between texels 1 and 2, so red and green
    // count half each: 127.5, rounded to 128.
    EXPECT_PIXEL(half->GetPixel(1, 0), (Color32{128, 128, 0, 255}));   // red | green
    EXPECT_PIXEL(half->GetPixel(0, 1), (Color32{128, 0, 128, 255}));   // red / blue
    // A quarter of each quadrant: red and yellow give 2 * 255 / 4, about 128, in red, green and
    // yellow the same in green, and blue alone 255 / 4, about 64.
    EXPECT_PIXEL(half->GetPixel(1, 1), (Color32{128, 128, 64, 255}));  // all four

    auto wide = TextureFunc::ScaleTexture(source, 8, 1);
    ASSERT_TRUE(wide);
    EXPECT_PIXEL(wide->GetPixel(0, 0), RED);
    EXPECT_PIXEL(wide->GetPixel(7, 0), GREEN);  // 7/8 of the way: inside the green texels
}

TEST(TextureFuncOverride, PastesCentredAgainstTheBottomOrTopEdge) {
    struct Case {
        TextureFunc::DIR dir;
        // The lowest row of the band: 0 at the bottom edge, 8 - 4 = 4 at the top.
        int bottomRow;
    };
    for (const Case& c : {Case{TextureFunc::DIR::BOTTOM, 0}, Case{TextureFunc::DIR::TOP, 4}}) {
        SCOPED_TRACE(c.bottomRow);
        // 11 wide, a 4-wide picture: 7 columns left over, 3 on the left and 4 on the right.
        auto target = Solid(11, 8, WHITE);
        auto picture = QuadrantTexture(4);
        auto result = TextureFunc::OverrideTextureRect(target, picture, 4, c.dir);
        // The paste happens in place, and the target itself is returned.
        EXPECT_EQ(result, target);
        // Every pixel is compared, so a stray write outside the band fails too. The picture is
        // already 4 high, so it is not scaled and its texels must match exactly.
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 11; ++x) {
                const bool inside = x >= 3 && x < 7 && y >= c.bottomRow && y < c.bottomRow + 4;
                const Color32 expected = inside ? picture->GetPixel(x - 3, y - c.bottomRow) : WHITE;
                EXPECT_EQ(target->GetPixel(x, y), expected) << x << "," << y;
            }
        }
    }
}

TEST(TextureFuncOverride, ScalesThePictureIntoTheBand) {
    // A 40 x 20 picture into a band 10 high of a 30 x 30 texture: 20 x 10, columns 5..24.
    auto target = Solid(30, 30, BLACK, TextureFormat::RGB24);
    auto picture = Solid(40, 20, Color32{10, 200, 30, 100});
    // The band at the top takes rows 30 - 10 = 20 to 29. The checks below probe two of its
    // opposite corners and pixels just left, right and below it.
    TextureFunc::OverrideTextureRect(target, picture, 10, TextureFunc::DIR::TOP);
    // The picture's alpha of 100 does not blend its colour with the black below: the colour
    // arrives whole.
    EXPECT_EQ(target->GetPixel(5, 20), (Color32{10, 200, 30, 255}));  // an opaque texture stays opaque
    EXPECT_EQ(target->GetPixel(24, 29), (Color32{10, 200, 30, 255}));
    EXPECT_EQ(target->GetPixel(4, 25), BLACK);
    EXPECT_EQ(target->GetPixel(25, 25), BLACK);
    EXPECT_EQ(target->GetPixel(10, 19), BLACK);

    EngineLog::SetEchoToStderr(false);
    // Without a picture or a band height there is nothing to paste, and the target still comes
    // back.
    EXPECT_EQ(TextureFunc::OverrideTextureRect(target, nullptr, 10, TextureFunc::DIR::TOP), target);
    EXPECT_EQ(TextureFunc::OverrideTextureRect(target, picture, 0, TextureFunc::DIR::TOP), target);
    EngineLog::SetEchoToStderr(true);
    EXPECT_EQ(target->GetPixel(10, 19), BLACK);
}

namespace {

class TextureFuncLoadTest : public testsupport::HeadlessFixture {
protected:
    void Load(const std::string& path, int tries) {
        TextureFunc::LoadExternTextureAsync(
            path,
            [this](std::shared_ptr<Texture> t) {
                // Counting shows both a callback that never came and one that came twice, which
                // the result alone could not.
                ++m_nCalls;
                m_result = std::move(t);
            },
            tries);
    }
    testsupport::TempDir m_dir;
    int m_nCalls = 0;
    std::shared_ptr<Texture> m_result;
};

}  // namespace

TEST_F(TextureFuncLoadTest, ZeroTriesLooksOnceAndAnswersAtOnce) {
    Load(m_dir.File("absent.png"), 0);
    // The answer comes inside the call itself, before any frame has run; the steps after it must
    // not bring a second one.
    EXPECT_EQ(m_nCalls, 1);
    EXPECT_EQ(m_result, nullptr);
    Step(3);
    EXPECT_EQ(m_nCalls, 1);
}

TEST_F(TextureFuncLoadTest, MissingFileIsLookedForOnceAFrame) {
    // Three tries mean one look at once and one in each of three frames. After two steps three
    // looks are done, and the third step makes the last and answers.
    Load(m_dir.File("absent.png"), 3);
    EXPECT_EQ(m_nCalls, 0);
    Step(2);
    EXPECT_EQ(m_nCalls, 0);
    Step();  // the fourth look
    EXPECT_EQ(m_nCalls, 1);
    EXPECT_EQ(m_result, nullptr);
}

TEST_F(TextureFuncLoadTest, FileThatAppearsLaterIsLoaded) {
    const std::string path = m_dir.File("late.png");
    Load(path, 5);
    // Two of the five tries are used up before the file is written, so a later look has to find
    // it.
    Step(2);
    auto picture = QuadrantTexture(8);
    ASSERT_TRUE(Png::WriteFile(path, Png::Encode(*picture)));
    // Loading may take more frames once the file is found, so this waits for the callback, but for
    // ten frames at most.
    for (int i = 0; i < 10 && m_nCalls == 0; ++i) Step();
    ASSERT_EQ(m_nCalls, 1);
    ASSERT_TRUE(m_result);
    EXPECT_EQ(m_result->GetWidth(), 8);
    EXPECT_PIXEL(m_result->GetPixel(0, 0), RED);
    EXPECT_PIXEL(m_result->GetPixel(7, 7), YELLOW);
    EXPECT_PIXEL(m_result->GetPixel(0, 7), BLUE);
}

TEST_F(TextureFuncLoadTest, FileThatIsNoPictureGivesNone) {
    const std::string path = m_dir.File("broken.png");
    // The file exists and starts like a PNG, so the search ends and it is the decoding that fails.
    testsupport::WriteFile(path, "\x89PNG\r\n\x1a\n truncated");
    EngineLog::SetEchoToStderr(false);
    Load(path, 5);
    for (int i = 0; i < 10 && m_nCalls == 0; ++i) Step();
    EngineLog::SetEchoToStderr(true);
    EXPECT_EQ(m_nCalls, 1);
    EXPECT_EQ(m_result, nullptr);
}

TEST_F(TextureFuncLoadTest, CallbackOfADestroyedOwnerIsSkipped) {
    Node* owner = Node::Create("EndScreen");
    const std::string path = m_dir.File("absent.png");
    TextureFunc::LoadExternTextureAsync(
        path, TextureFunc::LoadCallback([this](std::shared_ptr<Texture>) { ++m_nCalls; }, owner), 2);
    Object::Destroy(owner);
    // Four frames go past the two tries, so an answer that was not skipped would have been counted
    // by now.
    Step(4);
    EXPECT_EQ(m_nCalls, 0);
}

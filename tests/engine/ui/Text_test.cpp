/*
 * Renders Text components on a headless canvas and checks the result three ways: by the pixels
 * read back from the screen, by the glyph texture, and by counters and sizes the component
 * reports. Most tests create text with MakeText, call Step so that a frame is drawn, then measure
 * the lit pixels with InkIn. InkIn reads canvas units as pixels, which holds on the 720-wide
 * screen but not in TextOnLargeScreenTest, so that class checks textures and sizes instead. The
 * font file and the log subscriptions are shared state that outlives a single text, so whoever
 * changes them puts them back.
 */
#include <gtest/gtest.h>

#include "engine/render/Texture.h"
#include "engine/ui/FontCache.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTestSupport.h"

using namespace engine;
using namespace uitest;

namespace {

class TextTest : public UiFixture {
protected:
    // The font file is set by a static call, so the path chosen in
    // MissingFontLogsOnceAndDrawsNothing would otherwise carry over into the next test of the same
    // process.
    void TearDown() override {
        FontCache::SetFontFile("");
        UiFixture::TearDown();
    }
    Text* MakeText(const std::string& str, Rect r, int size = 40, TextAnchor align = TextAnchor::UpperLeft) {
        auto* text = MakeNode("text", m_canvasNode, r)->AddComponent<Text>();
        text->SetText(str);
        text->SetFontSize(size);
        text->SetAlignment(align);
        return text;
    }
    // Screen pixels in the canvas rectangle that are not the black background.
    struct Ink {
        // With no ink the count stays 0, the minima stay at 1 << 30 and the maxima at -1, so check
        // the count before trusting the bounds.
        int count = 0;
        int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
        Color32 brightest;
    };
    // The rectangle is in canvas units from the bottom-left and is not clamped, so it must lie
    // inside the screen. A failed screen read gives the same result as no ink.
    Ink InkIn(Rect r) {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        Ink ink;
        if (!ReadScreen(rgba, w, h)) return ink;
        for (int y = int(r.y); y < int(r.yMax()); ++y)
            for (int x = int(r.x); x < int(r.xMax()); ++x) {
                // Canvas y grows upwards while the rows read back start at the top: on a 1280-high
                // screen y = 0 is row 1279 and y = 600 is row 679.
                const uint8_t* p = rgba.data() + (std::size_t(h - 1 - y) * w + x) * 4;
                // Faint edge pixels are left out: (20, 20, 19) sums to 59 and is skipped, (20, 20,
                // 20) counts.
                if (p[0] + p[1] + p[2] < 60) continue;
                ++ink.count;
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxY = std::max(ink.maxY, y);
                if (p[0] + p[1] + p[2] > ink.brightest.r + ink.brightest.g + ink.brightest.b)
                    ink.brightest = {p[0], p[1], p[2], p[3]};
            }
        return ink;
    }
};

}  // namespace

TEST_F(TextTest, EnglishAndChineseRenderInk) {
    struct Case {
        const char* text;
    } cases[] = {{"Hello, world"},
                 {"\xE5\xBC\x80\xE5\xA7\x8B\xE6\xB8\xB8\xE6\x88\x8F"} /* 开始游戏 */,
                 {"\xE7\xB9\x81\xE9\xAB\x94\xE4\xB8\xAD\xE6\x96\x87"} /* 繁體中文 */};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Text* text = MakeText(c.text, {20, 600, 680, 100});
        text->SetColor(Color::White());
        Step();
        Ink ink = InkIn({20, 600, 680, 100});
        EXPECT_GT(ink.count, 200);
        EXPECT_GT(ink.brightest.r, 200);
        ASSERT_TRUE(text->GetGlyphTexture());
        // The glyphs sit at the top-left of the rectangle, about one font size high.
        EXPECT_LT(ink.minX, 40);
        // The rectangle's top edge is at 700, so ink above 660 lies within one font size of it.
        // The height limit of 60 below rules out a second line.
        EXPECT_GT(ink.maxY, 660);
        EXPECT_LT(ink.maxY - ink.minY, 60);
        // The next case uses the same rectangle, so this text has to be gone before its ink is
        // measured.
        Object::Destroy(text->GetNode());
        Step();
    }
}

TEST_F(TextTest, ChineseGlyphsAreNotMissingGlyphBoxes) {
    // Two different characters must not render the same pixels (a font without them would draw
    // the same placeholder box twice).
    Text* a = MakeText("\xE4\xBD\xA0", {0, 0, 200, 100}, 60);    // 你
    Text* b = MakeText("\xE5\xA5\xBD", {0, 200, 200, 100}, 60);  // 好
    Step();
    ASSERT_TRUE(a->GetGlyphTexture() && b->GetGlyphTexture());
    // Both texts have the same size and colour, so equal pixels would mean equal glyph shapes.
    EXPECT_NE(a->GetGlyphTexture()->GetPixels(), b->GetGlyphTexture()->GetPixels());
}

TEST_F(TextTest, AlphaAndColourComeFromTheVertexColourWithoutRenderingAgain) {
    Text* text = MakeText("MMMM", {0, 600, 720, 100}, 60);
    text->SetColor(Color(1, 0, 0, 1));
    Step();
    // Taken after the first frame, when the glyphs exist. The two colour changes below must leave
    // this count as it is.
    int renders = text->GetRenderCount();
    Ink full = InkIn({0, 600, 720, 100});
    EXPECT_GT(full.brightest.r, 240);
    EXPECT_LT(full.brightest.g, 10);

    text->SetColor(Color(1, 0, 0, 0.5f));
    Step();
    Ink half = InkIn({0, 600, 720, 100});
    // Red at half alpha over the black background gives 255 x 0.5, about 128.
    EXPECT_NEAR(half.brightest.r, 128, 8);
    text->SetColor(Color(0, 1, 0, 1));
    Step();
    Ink green = InkIn({0, 600, 720, 100});
    EXPECT_GT(green.brightest.g, 240);
    EXPECT_LT(green.brightest.r, 10);
    EXPECT_EQ(text->GetRenderCount(), renders);

    text->SetText("MMMMM");  // new text: new glyphs
    Step();
    EXPECT_EQ(text->GetRenderCount(), renders + 1);
}

TEST_F(TextTest, AlignmentPlacesTheBlockInTheRectangle) {
    const Rect box{100, 300, 500, 300};
    struct Case {
        TextAnchor align;
        // These flags pick which edges or centre lines the ink is measured against. With this box
        // the left and right edges are 100 and 600, the bottom and top 300 and 600, and the centre
        // is (350, 450).
        bool left, right, top, bottom, centreX, centreY;
    } cases[] = {
        {TextAnchor::UpperLeft, true, false, true, false, false, false},
        {TextAnchor::MiddleCenter, false, false, false, false, true, true},
        {TextAnchor::LowerRight, false, true, false, true, false, false},
        {TextAnchor::UpperRight, false, true, true, false, false, false},
        {TextAnchor::LowerLeft, true, false, false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        Text* text = MakeText("Tilvana", box, 40, c.align);
        Step();
        Ink ink = InkIn(box);
        ASSERT_GT(ink.count, 50);
        if (c.left) {
            EXPECT_LT(ink.minX - box.x, 15);
        }
        if (c.right) {
            EXPECT_LT(box.xMax() - ink.maxX, 15);
        }
        if (c.top) {
            EXPECT_LT(box.yMax() - ink.maxY, 15);
        }
        // The bottom gets 20 units where the other edges get 15: "Tilvana" has no letters that
        // reach below the baseline, so the space kept for descenders stays empty beneath the ink.
        if (c.bottom) {
            EXPECT_LT(ink.minY - box.y, 20);
        }
        if (c.centreX) {
            EXPECT_NEAR((ink.minX + ink.maxX) / 2.0, box.Center().x, 12);
        }
        if (c.centreY) {
            EXPECT_NEAR((ink.minY + ink.maxY) / 2.0, box.Center().y, 15);
        }
        Object::Destroy(text->GetNode());
        Step();
    }
}

TEST_F(TextTest, WrapsInsideTheWidthAndAtLineBreaks) {
    const std::string sentence = "one two three four five six seven eight";
    Text* wide = MakeText(sentence, {0, 900, 720, 300}, 30);
    Text* narrow = MakeText(sentence, {0, 300, 150, 500}, 30);
    Text* broken = MakeText("one\ntwo\nthree", {300, 300, 400, 500}, 30);
    Step();
    Vec2 wideSize = wide->GetRenderedSize();
    Vec2 narrowSize = narrow->GetRenderedSize();
    Vec2 brokenSize = broken->GetRenderedSize();
    EXPECT_LT(wideSize.y, 50);                // one line
    EXPECT_LE(narrowSize.x, 150.5f);          // kept inside the width
    EXPECT_GT(narrowSize.y, wideSize.y * 3);  // on several lines
    EXPECT_GT(brokenSize.y, wideSize.y * 2.5f);
    // Looks ten units past the right edge of the narrow text, which ends at x = 150, so an
    // overflowing word would be seen. The other two texts lie outside this area.
    Ink ink = InkIn({0, 300, 160, 500});
    EXPECT_LE(ink.maxX, 151);

    // There is no Step before the next line, so the rendered size must follow the wrap setting at
    // once, not at the next frame.
    narrow->SetWrap(false);
    EXPECT_GT(narrow->GetRenderedSize().x, 300);
}

TEST_F(TextTest, EmptyTextDrawsNothingAndLogsNothing) {
    int errors = 0;
    // Subscribed before the texts are made, so errors from creating them count too. The callback
    // refers to the local counter and must be unsubscribed before the test returns.
    int id =
        EngineLog::Subscribe([&](const std::string&, const std::string&, LogType t) { errors += t == LogType::Error; });
    Text* text = MakeText("", {0, 0, 300, 100});
    Text* breaks = MakeText("\n\n", {0, 200, 300, 100});
    Step();
    EngineLog::Unsubscribe(id);
    EXPECT_EQ(errors, 0);
    EXPECT_FALSE(text->GetGlyphTexture());
    // One square covers both rectangles, the empty text at the bottom and the line breaks from y =
    // 200.
    EXPECT_EQ(InkIn({0, 0, 300, 300}).count, 0);
    (void)breaks;
}

TEST_F(TextTest, MissingFontLogsOnceAndDrawsNothing) {
    EngineLog::SetEchoToStderr(false);
    int errors = 0;
    int id =
        EngineLog::Subscribe([&](const std::string&, const std::string&, LogType t) { errors += t == LogType::Error; });
    // Set before any text exists, so that neither of them can have glyphs from a working font.
    FontCache::SetFontFile("/nonexistent/font.ttc");
    MakeText("Hello", {0, 0, 300, 100});
    MakeText("World", {0, 200, 300, 100}, 20);
    Step(3);
    EngineLog::Unsubscribe(id);
    EngineLog::SetEchoToStderr(true);
    // Two texts of sizes 40 and 20 over three frames still give one error, so the report must not
    // repeat per text, per size or per frame.
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(InkIn({0, 0, 300, 300}).count, 0);
}

TEST_F(TextTest, GlyphsAreRenderedAtScreenPixels) {
    // At 720 pixels wide a canvas unit is one pixel: a line of 40-unit text is one 40-pixel line.
    Text* text = MakeText("H", {0, 0, 300, 100}, 40);
    Step();
    ASSERT_TRUE(text->GetGlyphTexture());
    // The texture is as high as a whole line of the font, not as the letter H.
    EXPECT_EQ(text->GetGlyphTexture()->GetHeight(), TTF_FontHeight(FontCache::Get(40)));
}

namespace {
// Doubles the screen to 1440 x 2560, two pixels per canvas unit. The size is set in the
// constructor because gtest runs that before SetUp.
class TextOnLargeScreenTest : public TextTest {
public:
    TextOnLargeScreenTest() {
        m_config.headlessWidth = 1440;
        m_config.headlessHeight = 2560;
    }
};
}  // namespace

TEST_F(TextOnLargeScreenTest, GlyphsFollowTheCanvasScale) {
    // Twice the pixels per unit: the same text is rendered at 80 pixels, drawn at 40 units.
    Text* text = MakeText("H", {0, 0, 300, 100}, 40);
    Step();
    ASSERT_TRUE(text->GetGlyphTexture());
    EXPECT_EQ(text->GetGlyphTexture()->GetHeight(), TTF_FontHeight(FontCache::Get(80)));
    // The size is reported in canvas units, so the pixel height of the 80-pixel font is divided by
    // the scale of 2.
    EXPECT_NEAR(text->GetRenderedSize().y, TTF_FontHeight(FontCache::Get(80)) / 2.0f, 0.01f);
}

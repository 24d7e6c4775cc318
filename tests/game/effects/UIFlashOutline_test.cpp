/*
 * Checks that an Outline's colour runs from one flash colour to another and back within each
 * period, and that stopping restores the outline. StartFlash saves the outline's colour and
 * distance and applies the flash distance, the following steps change the colour, and StopFlash
 * writes the saved values back. A fixed frame time lets the tests count frames and expect set
 * points of the blend.
 */
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/ui/Outline.h"
#include "engine/ui/UiTestSupport.h"
#include "game/effects/UIFlashOutline.h"

using namespace engine;
using namespace uitest;

namespace {

// Frames of 1/16 s: the game clock lands exactly on quarter seconds.
class UIFlashOutlineTest : public UiFixture {
public:
    // Set in the constructor, so that the frame time is in place before the base SetUp runs.
    UIFlashOutlineTest() { m_config.headlessFrameTime = 0.0625f; }

protected:
    void SetUp() override {
        UiFixture::SetUp();
        Image* image = MakeImage("Framed", m_canvasNode, {100, 100, 200, 80}, Color::White());
        m_outline = image->GetNode()->AddComponent<Outline>();
        m_outline->SetEffectColor({0.1f, 0.2f, 0.3f, 0.4f});
        m_outline->SetEffectDistance({2, -2});
        m_flash = image->GetNode()->AddComponent<UIFlashOutline>();
        Step();  // started, so that fixed steps reach it
    }

    void ExpectColor(Color expected) {
        Color c = m_outline->GetEffectColor();
        EXPECT_NEAR(c.r, expected.r, 1e-4f);
        EXPECT_NEAR(c.g, expected.g, 1e-4f);
        EXPECT_NEAR(c.b, expected.b, 1e-4f);
        EXPECT_NEAR(c.a, expected.a, 1e-4f);
    }

    Outline* m_outline = nullptr;
    UIFlashOutline* m_flash = nullptr;
};

}  // namespace

TEST_F(UIFlashOutlineTest, OnePeriodRunsWhiteGreyBlackGreyWhite) {
    m_flash->StartFlash();
    EXPECT_EQ(m_outline->GetEffectDistance(), (Vec2{1, 1}));
    const float start = Time::GetTime();
    struct Point {
        int frames;
        float grey;
    };
    // Frames are 1/16 s: 4 frames = 0.25 s.
    const Point points[] = {{4, 0.5f}, {4, 0.0f}, {4, 0.5f}, {4, 1.0f}, {2, 0.75f}, {8, 0.25f}};
    // Frames add up over the rows. After 18 frames the time is 1.125 s, 0.125 s into the second
    // period, so t = 0.25 and grey is 0.75; after 26 it is 1.625 s, on the way back with t = 0.75.
    for (const Point& p : points) {
        Step(p.frames);
        SCOPED_TRACE("t = " + std::to_string(Time::GetTime() - start));
        // White (t = 0) to black (t = 1): each channel is 1 - t, alpha stays 1.
        ExpectColor({p.grey, p.grey, p.grey, 1});
    }
    m_flash->StopFlash();
    ExpectColor({0.1f, 0.2f, 0.3f, 0.4f});
    EXPECT_EQ(m_outline->GetEffectDistance(), (Vec2{2, -2}));
    // Off: the steps leave the outline alone.
    Step(5);
    ExpectColor({0.1f, 0.2f, 0.3f, 0.4f});
}

TEST_F(UIFlashOutlineTest, CustomColoursPeriodAndDistance) {
    m_flash->m_flashColor1 = {1, 0, 0, 1};
    m_flash->m_flashColor2 = {0, 0, 1, 0};
    m_flash->m_flashTime = 2;
    m_flash->m_flashOutlineDstn = 3;
    m_flash->StartFlash();
    // The single distance value is used for both axes.
    EXPECT_EQ(m_outline->GetEffectDistance(), (Vec2{3, 3}));
    Step(8);  // 0.5 s of a 2 s period: t = 0.5
    ExpectColor({0.5f, 0, 0.5f, 0.5f});
    Step(8);  // 1 s: the middle of the period
    ExpectColor({0, 0, 1, 0});
}

TEST_F(UIFlashOutlineTest, RestartSavesTheFlashingColour) {
    m_flash->StartFlash();
    Step(4);  // mid-grey
    // The second start saves the outline as it is now, mid-grey at distance (1, 1), over the
    // values saved first, so the stop can't bring the original look back.
    m_flash->StartFlash();
    m_flash->StopFlash();
    ExpectColor({0.5f, 0.5f, 0.5f, 1});
    EXPECT_EQ(m_outline->GetEffectDistance(), (Vec2{1, 1}));
}

TEST_F(UIFlashOutlineTest, StopWithoutStartRestoresWhiteAndNoDistance) {
    // Nothing has been saved yet, so the stop writes the component's initial saved values over the
    // outline's own.
    m_flash->StopFlash();
    ExpectColor({1, 1, 1, 1});
    EXPECT_EQ(m_outline->GetEffectDistance(), (Vec2{0, 0}));
}

TEST_F(UIFlashOutlineTest, ZeroPeriodOrNoOutlineDoesNothing) {
    // A period of zero leaves no length to divide the time by; the colour must stay as it was.
    m_flash->m_flashTime = 0;
    m_flash->StartFlash();
    Step(3);
    ExpectColor({0.1f, 0.2f, 0.3f, 0.4f});

    Node* bare = MakeNode("Bare", m_canvasNode, {0, 0, 10, 10});
    auto* lonely = bare->AddComponent<UIFlashOutline>();
    // Without an Outline on the node the start doesn't take effect, and the stop and the steps
    // must cope with its absence.
    lonely->StartFlash();
    EXPECT_FALSE(lonely->IsFlashing());
    lonely->StopFlash();
    Step(2);
}

/*
 * Shows floating messages built from an inline template and checks their text, size, alpha and
 * lifetime. ShowFloatText creates a widget under the host and records it in the list that
 * GetFloatInfos returns; stepping then takes the entry through fade-in, stay and fade-out until
 * widget and entry are both removed. Tests look up live messages by their place in that list, so
 * an index can mean another message after a removal.
 */
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/resources/NodeTemplate.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTestSupport.h"
#include "game/effects/FloatText.h"

using namespace engine;
using namespace uitest;

namespace {

// The red, green and blue values all differ, so a fade that touched or mixed up the colour
// channels would show.
constexpr const char* MESSAGE_TEMPLATE = R"({
  "name": "Message",
  "rect": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5],
           "anchoredPosition": [0, 120], "sizeDelta": [400, 60]},
  "components": [{"type": "Text", "text": "template", "color": [1, 0.5, 0.25, 1], "fontSize": 30}]
})";

// Frames of 1/16 s, so that message times fall on known frames.
class FloatTextTest : public UiFixture {
public:
    FloatTextTest() { m_config.headlessFrameTime = 0.0625f; }

protected:
    void SetUp() override {
        UiFixture::SetUp();
        std::string error;
        m_template = NodeTemplate::Parse(MESSAGE_TEMPLATE, "inline", error);
        ASSERT_TRUE(m_template) << error;
        m_host = MakeNode("Floats", m_canvasNode, {0, 0, 720, 1280});
        m_float = m_host->AddComponent<FloatText>();
        m_float->m_pfbFloatText = m_template;
        Step();
    }

    // Gives null for an index past the end, so a test can check the result instead of reading
    // outside the list.
    Text* Message(std::size_t i) {
        return i < m_float->GetFloatInfos().size() ? m_float->GetFloatInfos()[i].textObject.Get() : nullptr;
    }

    std::shared_ptr<const NodeTemplate> m_template;
    Node* m_host = nullptr;
    FloatText* m_float = nullptr;
};

}  // namespace

TEST_F(FloatTextTest, MessageIsPlacedUnderTheHostAsTheTemplateLaysItOut) {
    EXPECT_EQ(FloatText::Instance(), m_float);
    m_float->ShowFloatText("+50", 0.3f, 1, 0.5f);
    ASSERT_EQ(m_float->GetFloatInfos().size(), 1u);
    Text* text = Message(0);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->GetText(), "+50");
    EXPECT_EQ(text->GetNode()->GetParent(), m_host);
    // No step has run yet, so the starting scale of 0.2 is set when the message is created, not by
    // the first update.
    EXPECT_EQ(text->GetNode()->GetLocalScale(), (Vec3{0.2f, 0.2f, 1}));
    RectTransform* rt = text->GetRectTransform();
    EXPECT_EQ(rt->GetAnchoredPosition(), (Vec2{0, 120}));
    EXPECT_EQ(rt->GetSizeDelta(), (Vec2{400, 60}));
    EXPECT_EQ(m_float->GetFloatInfos()[0].state, FloatText::FLOAT_STATE::FADE_IN);
    EXPECT_EQ(m_float->GetFloatInfos()[0].tmBegin, Time::GetTime());
}

// Times (0.3, 1, 0.5): grows and fades in over 0.3 s, stays 1 s, fades out 0.5 s, and is removed
// at the first step after 1.8 s. Colour channels other than alpha keep the template's values.
TEST_F(FloatTextTest, TimesOfOneMessage) {
    m_float->ShowFloatText("hello", 0.3f, 1, 0.5f);
    Text* text = Message(0);
    Node* node = text->GetNode();
    Step();  // elapsed 0.0625
    // The share of the fade-in done is 0.0625 / 0.3, about 0.208, so alpha and scale both stand
    // near 0.2 + 0.208 * 0.8 = 0.367.
    const float p = 0.0625f / 0.3f;
    EXPECT_NEAR(text->GetColor().a, 0.2f + p * 0.8f, 1e-4f);
    EXPECT_NEAR(node->GetLocalScale().x, 0.2f + p * 0.8f, 1e-4f);
    EXPECT_NEAR(node->GetLocalScale().y, 0.2f + p * 0.8f, 1e-4f);
    EXPECT_EQ(node->GetLocalScale().z, 1);
    EXPECT_NEAR(text->GetColor().r, 1, 1e-6f);
    EXPECT_NEAR(text->GetColor().g, 0.5f, 1e-6f);
    EXPECT_NEAR(text->GetColor().b, 0.25f, 1e-6f);

    Step(4);  // 0.3125: past the fade-in
    EXPECT_EQ(m_float->GetFloatInfos()[0].state, FloatText::FLOAT_STATE::STAY);
    EXPECT_EQ(text->GetColor().a, 1);
    EXPECT_EQ(node->GetLocalScale(), (Vec3{1, 1, 1}));

    Step(16);  // 1.3125: past the stay, fading out
    EXPECT_EQ(m_float->GetFloatInfos()[0].state, FloatText::FLOAT_STATE::FADE_OUT);
    // The fade-out starts at 0.3 + 1 = 1.3 s, so only 0.0125 s of it has passed and alpha is 1 -
    // 0.02 = 0.98.
    EXPECT_NEAR(text->GetColor().a, 1 - (1.3125f - 1.3f) * 0.8f / 0.5f, 1e-3f);

    Step(7);  // 1.75: the last frame before 1.8
    ASSERT_EQ(m_float->GetFloatInfos().size(), 1u);
    // 0.45 s into the fade-out, alpha is 1 - 0.72 = 0.28. The fade heads for 0.2 rather than 0,
    // and the message is removed while still faintly visible.
    EXPECT_NEAR(text->GetColor().a, 1 - 0.45f * 0.8f / 0.5f, 1e-3f);
    EXPECT_LT(text->GetColor().a, 0.3f);
    // The raw pointer dangles once the message is removed; the Ref can still be asked whether the
    // node exists.
    Ref<Node> ref(node);
    Step();  // 1.8125
    EXPECT_TRUE(m_float->GetFloatInfos().empty());
    EXPECT_FALSE(ref);
    EXPECT_EQ(m_host->GetChildCount(), 0);
}

TEST_F(FloatTextTest, ZeroFadeInShowsFullSizeFromTheFirstStep) {
    // With no fade-in time there is no share of it to work out, so the first step must go straight
    // to full size and alpha.
    m_float->ShowFloatText("now", 0, 0.5f, 0.2f);
    Step();
    Text* text = Message(0);
    EXPECT_EQ(text->GetColor().a, 1);
    EXPECT_EQ(text->GetNode()->GetLocalScale(), (Vec3{1, 1, 1}));
}

TEST_F(FloatTextTest, MessagesOverlapAndEndIndependently) {
    m_float->ShowFloatText("first", 0.1f, 0.1f, 0.1f);
    Step(2);
    m_float->ShowFloatText("second", 0.1f, 1, 0.1f);
    EXPECT_EQ(m_float->GetFloatInfos().size(), 2u);
    // The first message is now seven steps old, 0.4375 s, past its total of 0.3 s. The second is
    // 0.3125 s old and stays until 1.1 s; it moves up to index 0.
    Step(5);  // the first is past 0.3 s
    ASSERT_EQ(m_float->GetFloatInfos().size(), 1u);
    EXPECT_EQ(Message(0)->GetText(), "second");
}

TEST_F(FloatTextTest, BadTemplatesAndLostWidgetsAreHarmless) {
    EngineLog::SetEchoToStderr(false);
    m_float->m_pfbFloatText = nullptr;
    m_float->ShowFloatText("none", 1, 1, 1);
    EXPECT_TRUE(m_float->GetFloatInfos().empty());

    std::string error;
    // This template parses but has no Text component, so the message must not be recorded. The
    // child counts after a step show that no half-built node is left under the root or the host.
    m_float->m_pfbFloatText = NodeTemplate::Parse(R"({"name": "NoText", "rect": {}})", "inline", error);
    ASSERT_TRUE(m_float->m_pfbFloatText) << error;
    const int before = GetScene().GetRoot()->GetChildCount();
    m_float->ShowFloatText("none", 1, 1, 1);
    EXPECT_TRUE(m_float->GetFloatInfos().empty());
    Step();
    EXPECT_EQ(GetScene().GetRoot()->GetChildCount(), before);
    EXPECT_EQ(m_host->GetChildCount(), 0);

    m_float->m_pfbFloatText = m_template;
    m_float->ShowFloatText("gone", 1, 1, 1);
    // Only the node is destroyed here; the list entry has to disappear in the next step although
    // its fade-in has barely begun.
    Object::Destroy(Message(0)->GetNode());
    Step();
    EXPECT_TRUE(m_float->GetFloatInfos().empty());
    EngineLog::SetEchoToStderr(true);
}

/*
 * Tests a component that swaps a label's text for its Chinese string when the device language is
 * Chinese. The choice is made once, at creation, so the tests set the language tag first, build a
 * label from a JSON template and then read its Text component.
 */
#include <gtest/gtest.h>

#include "engine/platform/Platform.h"
#include "engine/resources/NodeTemplate.h"
#include "engine/ui/Text.h"
#include "game/data/ChineseLanguage.h"
#include "support/HeadlessFixture.h"

using namespace engine;

namespace {

class ChineseLanguageTest : public testsupport::HeadlessFixture {
protected:
    void TearDown() override {
        // The tag is static state that outlives the fixture, so a Chinese tag left here would
        // reach later tests.
        Platform::SetLanguageTag("en");
        HeadlessFixture::TearDown();
    }

    // A label made from a template, so that the field is set before the component is created.
    static Node* MakeLabel(const std::string& chinese, bool withText = true) {
        nlohmann::json j = {{"name", "Label"}, {"rect", nlohmann::json::object()}};
        j["components"] = nlohmann::json::array();
        if (withText) j["components"].push_back({{"type", "Text"}, {"text", "Start"}});
        j["components"].push_back({{"type", "ChineseLanguage"}, {"m_chineseString", chinese}});
        std::string error;
        auto tpl = NodeTemplate::Parse(j.dump(), "inline", error);
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failure is recorded
        // here and a null node is returned for the caller to check.
        EXPECT_TRUE(tpl) << error;
        Node* node = tpl ? tpl->Instantiate(nullptr, error) : nullptr;
        EXPECT_TRUE(node) << error;
        return node;
    }
};

}  // namespace

TEST_F(ChineseLanguageTest, LabelFollowsTheDeviceLanguageAtCreation) {
    struct Case {
        const char* tag;
        const char* expected;
    };
    const Case cases[] = {
        {"zh-Hans", "开始"}, {"zh-Hant", "开始"}, {"zh", "开始"},
        {"ja", "Start"},     {"en", "Start"},     {"xx-unknown", "Start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        Platform::SetLanguageTag(c.tag);
        Node* node = MakeLabel("开始");
        ASSERT_TRUE(node);
        EXPECT_EQ(node->GetComponent<Text>()->GetText(), c.expected);
    }
}

TEST_F(ChineseLanguageTest, LaterLanguageChangesDoNotTouchExistingLabels) {
    Platform::SetLanguageTag("en");
    Node* node = MakeLabel("开始");
    Platform::SetLanguageTag("zh-Hans");
    // One step gives the component a chance to react to the new tag; the label must still read
    // "Start".
    Step();
    EXPECT_EQ(node->GetComponent<Text>()->GetText(), "Start");
}

TEST_F(ChineseLanguageTest, EmptyChineseTextOrNoLabelChangesNothing) {
    Platform::SetLanguageTag("zh-Hant");
    Node* node = MakeLabel("");
    ASSERT_TRUE(node);
    EXPECT_EQ(node->GetComponent<Text>()->GetText(), "Start");
    Node* bare = MakeLabel("开始", false);
    ASSERT_TRUE(bare);
    // The component must tolerate a node with no Text: it stays attached and adds none itself.
    EXPECT_EQ(bare->GetComponent<Text>(), nullptr);
    EXPECT_NE(bare->GetComponent<ChineseLanguage>(), nullptr);
}

/*
 * Checks that UIAddListener finds a child by path under a root node, attaches a callback to its
 * button, toggle or input field, and reports failure through its result. The fixture builds one
 * small dialog tree and collects the error texts that EngineLog sends out while a test runs. The
 * tests separate two kinds of failure: a path that leads to no node logs one error, while a node
 * without the wanted control, or an empty callable, gives false without a log line.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiTestSupport.h"
#include "game/ui/UIAddListener.h"

using namespace engine;
using namespace uitest;

namespace {

class UIAddListenerTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // The subscriber captures this, so it must be removed in TearDown before the fixture and
        // its list are destroyed.
        m_logId = EngineLog::Subscribe([this](const std::string& text, const std::string&, LogType type) {
            if (type == LogType::Error) m_listErrors.push_back(text);
        });
        // The echo switch is shared by the whole process, so TearDown turns it on again for the
        // tests that follow.
        EngineLog::SetEchoToStderr(false);
        // Dialog/Body/{Start (button), Sound (toggle), Name (input field)}
        m_root = MakeNode("Dialog", m_canvasNode, {0, 0, 720, 1280});
        Node* body = MakeNode("Body", m_root, {0, 0, 720, 1280});
        m_button = MakeImage("Start", body, {10, 10, 100, 50}, Color::White())->GetNode()->AddComponent<Button>();
        m_toggle = MakeImage("Sound", body, {10, 100, 50, 50}, Color::White())->GetNode()->AddComponent<Toggle>();
        m_field = MakeImage("Name", body, {10, 200, 300, 50}, Color::White())->GetNode()->AddComponent<InputField>();
    }
    void TearDown() override {
        EngineLog::Unsubscribe(m_logId);
        EngineLog::SetEchoToStderr(true);
        UiFixture::TearDown();
    }

    int m_logId = 0;
    std::vector<std::string> m_listErrors;
    Node* m_root = nullptr;
    Button* m_button = nullptr;
    Toggle* m_toggle = nullptr;
    InputField* m_field = nullptr;
};

}  // namespace

TEST_F(UIAddListenerTest, ListenersRunAfterThoseAlreadyThere) {
    std::vector<std::string> calls;
    // Registered directly on the button, so that the order in calls shows the helper appends and
    // does not replace.
    m_button->AddOnClick([&] { calls.push_back("first"); });
    ASSERT_TRUE(UIAddListener::AddButtonListener(m_root, "Body/Start", [&] { calls.push_back("added"); }));
    m_button->Click();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));

    std::vector<bool> values;
    ASSERT_TRUE(UIAddListener::AddToggleListener(m_root, "Body/Sound", [&](bool on) { values.push_back(on); }));
    m_toggle->SetIsOn(true);
    m_toggle->SetIsOn(false);
    EXPECT_EQ(values, (std::vector<bool>{true, false}));

    std::vector<std::string> texts;
    ASSERT_TRUE(
        UIAddListener::AddInputFieldListener(m_root, "Body/Name", [&](const std::string& t) { texts.push_back(t); }));
    // The whole edit, from activation to deactivation, must give exactly one call. A listener told
    // of both the text change and the end of editing would record "Ada" twice.
    m_field->ActivateInputField();
    m_field->SetText("Ada");
    m_field->DeactivateInputField();
    EXPECT_EQ(texts, (std::vector<std::string>{"Ada"}));
    EXPECT_TRUE(m_listErrors.empty());
}

TEST_F(UIAddListenerTest, MissingPathsLogTheirErrorTexts) {
    struct Case {
        // Hides the three different callback signatures, so that one loop can run each adder.
        std::function<bool(Node*, const std::string&)> add;
        std::string path;
        std::string error;
    };
    // "Sound" exists, but below Body, which shows that the path is followed from the root and not
    // searched by name. The last case ignores the node it is given and passes null; its "{0}" must
    // come out in the message unchanged.
    const Case cases[] = {
        {[](Node* n, const std::string& p) { return UIAddListener::AddButtonListener(n, p, [] {}); }, "Body/Stop",
         "AddButtonListener error! childPath:Body/Stop"},
        {[](Node* n, const std::string& p) { return UIAddListener::AddToggleListener(n, p, [](bool) {}); }, "Sound",
         "AddToggleListener error! childPath:Sound"},
        {[](Node* n, const std::string& p) {
             return UIAddListener::AddInputFieldListener(n, p, [](const std::string&) {});
         },
         "Body/Name/Deeper", "AddInputFieldListener error! childPath:Body/Name/Deeper"},
        {[](Node*, const std::string& p) { return UIAddListener::AddButtonListener(nullptr, p, [] {}); }, "{0}/x",
         "AddButtonListener error! childPath:{0}/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Emptied for each case, because the comparison below expects exactly one text.
        m_listErrors.clear();
        EXPECT_FALSE(c.add(m_root, c.path));
        EXPECT_EQ(m_listErrors, (std::vector<std::string>{c.error}));
    }
}

TEST_F(UIAddListenerTest, WrongControlKindIsRefusedSilently) {
    int calls = 0;
    EXPECT_FALSE(UIAddListener::AddToggleListener(m_root, "Body/Start", [&](bool) { ++calls; }));
    EXPECT_FALSE(UIAddListener::AddButtonListener(m_root, "Body/Sound", [&] { ++calls; }));
    // Body is a bare node with no control at all, and is refused in the same quiet way.
    EXPECT_FALSE(UIAddListener::AddInputFieldListener(m_root, "Body", [&](const std::string&) { ++calls; }));
    // An empty callable is no listener either.
    EXPECT_FALSE(UIAddListener::AddButtonListener(m_root, "Body/Start", nullptr));
    // Using the controls after the refusals proves that no callback was attached in spite of the
    // false result.
    m_button->Click();
    m_toggle->SetIsOn(true);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(m_listErrors.empty());
}

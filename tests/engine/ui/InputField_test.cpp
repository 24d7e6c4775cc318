/*
 * Drives InputField the way a player would: taps move the focus through the event system, an
 * injector supplies typed text, and key presses edit or finish. The fixture builds one field with
 * a label and a placeholder and records each end-of-edit callback in a list. Tests then compare
 * the stored text, the label with its caret, the focus and that list. The last test builds the
 * field from a JSON template and receives the result through a handler registered by name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/resources/NodeTemplate.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTestSupport.h"
#include "support/InputInjector.h"

using namespace engine;
using namespace uitest;

namespace {

// Receives the end of an edit by handler name, as a dialog does.
class NameForm : public Component {
public:
    void OnNameEntered(std::string text) { m_listNames.push_back(std::move(text)); }
    std::vector<std::string> m_listNames;
};

}  // namespace

// Makes the component and its method reachable by string. Both names must match the "type" and
// "onEndEdit" values in the template test.
TILVANA_REGISTER_CLASS(NameForm, void,
                       [](ClassBuilder<NameForm>& c) { c.Method("OnNameEntered", &NameForm::OnNameEntered); });

namespace {

class InputFieldTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // The injector's node comes first, so typed text is in place before the field reads it.
        m_injector = Node::Create("Injector")->AddComponent<testsupport::InputInjector>();
        m_injector->GetNode()->SetAsFirstSibling();
        m_canvasNode->AddComponent<GraphicRaycaster>();
        Node::Create("EventSystem")->AddComponent<EventSystem>();
        m_field = MakeField("Name", {100, 600, 400, 60});
        m_endEdits.clear();
        m_field->AddOnEndEdit([this](const std::string& text) { m_endEdits.push_back(text); });
        Step();
    }

    // Builds a white background image with the label and the hint as children of the same size,
    // then puts the InputField on the background's own node. The image gives the raycaster
    // something to hit there, so a tap anywhere in the rectangle reaches the field.
    InputField* MakeField(const std::string& name, Rect r) {
        Image* back = MakeImage(name, m_canvasNode, r, Color::White());
        Text* label = MakeNode("Text", back->GetNode(), {0, 0, r.width, r.height})->AddComponent<Text>();
        Text* hint = MakeNode("Placeholder", back->GetNode(), {0, 0, r.width, r.height})->AddComponent<Text>();
        hint->SetText("Your name");
        auto* field = back->GetNode()->AddComponent<InputField>();
        field->SetTextComponent(label);
        field->SetPlaceholder(hint);
        return field;
    }
    // Queues the text and runs one frame for the focused field to read it. Without focus the text
    // is lost, not kept for later.
    void Type(const std::string& text) {
        m_injector->Type(text);
        Step();
    }
    Text* Label(InputField* field) { return field->GetTextComponent(); }

    testsupport::InputInjector* m_injector = nullptr;
    InputField* m_field = nullptr;
    std::vector<std::string> m_endEdits;
};

}  // namespace

TEST_F(InputFieldTest, ClickFocusesTypingEditsReturnEnds) {
    EXPECT_FALSE(m_field->IsFocused());
    EXPECT_TRUE(m_field->GetPlaceholder()->IsEnabled());
    Type("ignored");  // not focused yet
    EXPECT_EQ(m_field->GetText(), "");

    // The field spans x 100 to 500 and y 600 to 660, so this tap lands inside it.
    Tap({300, 630});
    ASSERT_TRUE(m_field->IsFocused());
    EXPECT_EQ(EventSystem::Current()->GetCurrentSelectedGameObject(), m_field->GetNode());
    EXPECT_FALSE(m_field->GetPlaceholder()->IsEnabled());
    // An empty focused field shows just the caret; the caret belongs to the label and never
    // appears in GetText.
    EXPECT_EQ(Label(m_field)->GetText(), InputField::CARET);

    Type("Zoë");
    Type(" 李");
    EXPECT_EQ(m_field->GetText(), "Zoë 李");
    EXPECT_EQ(Label(m_field)->GetText(), std::string("Zoë 李") + InputField::CARET);
    // The three presses remove the last character, then the space, then the "ë", leaving "Zo".
    PressKey(KeyCode::Backspace);  // a three-byte character goes whole
    PressKey(KeyCode::Backspace);
    PressKey(KeyCode::Backspace);  // and a two-byte one
    EXPECT_EQ(m_field->GetText(), "Zo");
    EXPECT_TRUE(m_endEdits.empty());

    PressKey(KeyCode::Return);
    EXPECT_FALSE(m_field->IsFocused());
    EXPECT_EQ(m_endEdits, (std::vector<std::string>{"Zo"}));
    EXPECT_EQ(Label(m_field)->GetText(), "Zo");
    EXPECT_FALSE(m_field->GetPlaceholder()->IsEnabled());  // there is text
    // Return has already ended the edit, so this text changes nothing and fires no second
    // callback.
    Type("more");
    EXPECT_EQ(m_field->GetText(), "Zo");
    EXPECT_EQ(m_endEdits.size(), 1u);
}

TEST_F(InputFieldTest, PressElsewhereEndsTheEditOnce) {
    // This field covers y 300 to 360, clear of the first one, so a tap can hit one without
    // touching the other.
    InputField* other = MakeField("City", {100, 300, 400, 60});
    std::vector<std::string> otherEdits;
    other->AddOnEndEdit([&](const std::string& t) { otherEdits.push_back(t); });
    Step();

    Tap({300, 630});
    Type("abc");
    Tap({300, 330});  // the other field takes the focus
    EXPECT_EQ(m_endEdits, (std::vector<std::string>{"abc"}));
    EXPECT_FALSE(m_field->IsFocused());
    EXPECT_TRUE(other->IsFocused());
    Type("x");
    EXPECT_EQ(other->GetText(), "x");
    EXPECT_EQ(m_field->GetText(), "abc");

    Tap({700, 1200});  // empty space: the focus goes and the event fires
    EXPECT_FALSE(other->IsFocused());
    EXPECT_EQ(otherEdits, (std::vector<std::string>{"x"}));
    EXPECT_EQ(m_endEdits.size(), 1u);
    // Extra idle frames show that losing the focus fires the event once and not again on each
    // update.
    Step(3);
    EXPECT_EQ(otherEdits.size(), 1u);
}

TEST_F(InputFieldTest, ControlCharactersLimitAndBrokenText) {
    m_field->SetCharacterLimit(4);
    Tap({300, 630});
    // Tab, carriage return, line feed and the 0x7F delete character are dropped, so three of the
    // four allowed characters are used.
    Type("a\tb\r\nc\x7f");
    EXPECT_EQ(m_field->GetText(), "abc");
    Type("拼图游戏");  // one more code point fits
    // The limit counts code points, not bytes: this text is six bytes long but four characters.
    EXPECT_EQ(m_field->GetText(), "abc拼");
    PressKey(KeyCode::Backspace);
    // The literal is split because a hex escape takes as many hex digits as follow; a "d" written
    // straight after \x8B would become part of the escape.
    Type(std::string("\xE6\x8B") + "d");  // a cut-off sequence is dropped
    EXPECT_EQ(m_field->GetText(), "abcd");

    // The limit also cuts text set from code, keeping the first four characters.
    m_field->SetText("toolong");
    EXPECT_EQ(m_field->GetText(), "tool");
    // Zero lifts the character limit, but the byte cap still holds: 100 bytes too many are cut
    // back to exactly MAX_TEXT_BYTES.
    m_field->SetCharacterLimit(0);
    m_field->SetText(std::string(InputField::MAX_TEXT_BYTES + 100, 'x'));
    EXPECT_EQ(m_field->GetText().size(), static_cast<std::size_t>(InputField::MAX_TEXT_BYTES));
}

TEST_F(InputFieldTest, TypedBytesThatAreNotUtf8AreNotInserted) {
    struct Case {
        const char* name;
        std::string typed;
    };
    const Case cases[] = {
        {"over-long slash", "\xC0\xAF"},
        {"over-long three bytes", "\xE0\x80\xAF"},
        {"over-long four bytes", "\xF0\x80\x80\xAF"},
        {"surrogate", "\xED\xA0\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"lead byte F8", "\xF8\x88\x80\x80\x80"},
    };
    Tap({300, 630});
    for (const Case& c : cases) {
        m_field->SetText("");
        // The good letters on both sides show that the bad bytes go completely, without swallowing
        // the "b" that follows or discarding the whole input.
        Type("a" + c.typed + "b");
        EXPECT_EQ(m_field->GetText(), "ab") << c.name;
    }
    // The last case left "ab" in the field, which is still focused, so the character is added at
    // the end.
    Type("\xF0\x9F\x98\x80");  // a well-formed four-byte character goes in
    EXPECT_EQ(m_field->GetText(), "ab\xF0\x9F\x98\x80");
}

TEST_F(InputFieldTest, NotInteractableIgnoresClicksAndEndsARunningEdit) {
    Tap({300, 630});
    ASSERT_TRUE(m_field->IsFocused());
    m_field->SetInteractable(false);
    // The running edit is closed within one frame of the change, and the callback fires even
    // though nothing was typed.
    Step();
    EXPECT_FALSE(m_field->IsFocused());
    EXPECT_EQ(m_endEdits.size(), 1u);
    Tap({300, 630});
    EXPECT_FALSE(m_field->IsFocused());
}

TEST_F(InputFieldTest, TemplateBindsTheHandlerByName) {
    std::string error;
    auto tpl =
        NodeTemplate::Parse(R"({"name": "Form", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        "components": [{"type": "NameForm"}],
        "children": [{"name": "Field", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                                "anchoredPosition": [100, 900], "sizeDelta": [300, 60]},
                      "components": [{"type": "Image"},
                                     {"type": "InputField", "text": "preset", "onEndEdit": "OnNameEntered",
                                      "textComponent": "@Field/Label", "placeholder": "@Field/Hint"}],
                      "children": [{"name": "Label", "components": [{"type": "Text"}]},
                                   {"name": "Hint", "components": [{"type": "Text", "text": "Name"}]}]}]})",
                            "inline", error);
    ASSERT_TRUE(tpl) << error;
    Node* form = tpl->Instantiate(m_canvasNode, error);
    ASSERT_TRUE(form) << error;
    auto* field = form->Find("Field")->GetComponent<InputField>();
    ASSERT_TRUE(field);
    // Checked before any Step: the preset text reaches the label, and the hint goes off, while the
    // template is being instantiated.
    EXPECT_EQ(field->GetTextComponent()->GetText(), "preset");
    EXPECT_FALSE(field->GetPlaceholder()->IsEnabled());
    Step();
    Tap({150, 930});
    ASSERT_TRUE(field->IsFocused());
    // The caret starts behind the preset text, so Backspace turns "preset" into "prese" and typing
    // makes it "prese!". Return then delivers that to OnNameEntered on the form, the field's
    // parent.
    PressKey(KeyCode::Backspace);
    Type("!");
    PressKey(KeyCode::Return);
    EXPECT_EQ(form->GetComponent<NameForm>()->m_listNames, (std::vector<std::string>{"prese!"}));
}

// Index
//   registration
//   UTF-8 helpers          code points, control characters, cutting to a limit
//   focus                  click, activation, selection moving away, end of edit
//   editing and display    typed text, Backspace, Return, label and placeholder
#include "engine/ui/InputField.h"

#include "engine/core/EngineLog.h"
#include "engine/core/Guard.h"
#include "engine/core/Utf8.h"
#include "engine/input/Input.h"
#include "engine/scene/Node.h"
#include "engine/ui/EventSystem.h"

namespace engine {

// ---- [registration] -------------------------------------------------------------------------------

struct InputFieldRegistration {
    static void Register(ClassBuilder<InputField>& c) {
        c.Field("text", &InputField::m_strText)
            .Field("characterLimit", &InputField::m_nCharacterLimit)
            .Field("textComponent", &InputField::m_textComponent)
            .Field("placeholder", &InputField::m_placeholder)
            .Field("onEndEdit", &InputField::m_strOnEndEdit)
            .Method("ActivateInputField", &InputField::ActivateInputField)
            .Method("DeactivateInputField", &InputField::DeactivateInputField);
    }
};
TILVANA_REGISTER_CLASS(InputField, Selectable, InputFieldRegistration::Register);

// ---- [UTF-8 helpers] ------------------------------------------------------------------------------

namespace {

// `text` without control characters and broken sequences, cut to `limit` code points (0: none)
// and to `maxBytes`.
std::string Sanitise(const std::string& text, int limit, std::size_t maxBytes) {
    // Sequences are copied whole or not at all, so a cut never splits a character. Dropped ones do
    // not count: "a", a line break, then "bcd" with limit 3 gives "abc".
    std::string out;
    int count = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = utf8::SequenceLength(text, i);
        // Only the one bad byte is skipped, so valid text after it is still found.
        if (len == 0) {
            ++i;
            continue;
        }
        const auto b0 = static_cast<unsigned char>(text[i]);
        const bool control = len == 1 && (b0 < 0x20 || b0 == 0x7F);
        if (!control) {
            // Stops at the first character that does not fit instead of skipping it, so the result
            // has no gap where a shorter, later character was let in.
            if ((limit > 0 && count >= limit) || out.size() + len > maxBytes) break;
            out.append(text, i, len);
            ++count;
        }
        i += len;
    }
    return out;
}

}  // namespace

void InputField::OnCreate() {
    Selectable::OnCreate();
    // The placeholder may itself be a Text, so it is passed over in the search. If nothing is
    // found the field still works, since UpdateLabel checks for a null label.
    if (!m_textComponent) {
        std::vector<Text*> texts;
        GetNode()->GetComponentsInChildren<Text>(texts, true);
        for (Text* t : texts)
            if (static_cast<Graphic*>(t) != m_placeholder.Get()) {
                m_textComponent = Ref<Text>(t);
                break;
            }
    }
    // A registered field is written without going through SetText, so its text is cleaned and cut
    // here.
    m_strText = Sanitise(m_strText, m_nCharacterLimit, MAX_TEXT_BYTES);
    UpdateLabel();
}

// Focus is dropped without EndEdit, so destroying a field fires no end-of-edit event.
void InputField::OnDestroy() { m_bFocused = false; }

void InputField::SetText(const std::string& text) {
    // Compared after cleaning, so text that differs only in dropped characters leaves the label
    // alone.
    std::string clean = Sanitise(text, m_nCharacterLimit, MAX_TEXT_BYTES);
    if (clean == m_strText) return;
    m_strText = std::move(clean);
    UpdateLabel();
}

void InputField::SetTextComponent(Text* text) {
    m_textComponent = Ref<Text>(text);
    UpdateLabel();
}

void InputField::SetPlaceholder(Graphic* placeholder) {
    m_placeholder = Ref<Graphic>(placeholder);
    UpdateLabel();
}

void InputField::SetCharacterLimit(int limit) {
    m_nCharacterLimit = limit < 0 ? 0 : limit;
    // Cuts the present text to the new limit: "hello" with limit 3 becomes "hel".
    SetText(m_strText);
}

// ---- [focus] --------------------------------------------------------------------------------------

void InputField::OnPointerClick(const PointerEventData&) {
    if (!m_bInteractable || !IsActiveAndEnabled()) return;
    ActivateInputField();
}

void InputField::ActivateInputField() {
    if (!m_bInteractable || !IsActiveAndEnabled()) return;
    // The selection is taken before the focus check, so even a field already focused claims it
    // again. OnFrame would end the edit if another node were selected.
    if (EventSystem* events = EventSystem::Current()) events->SetSelectedGameObject(GetNode());
    if (m_bFocused) return;
    m_bFocused = true;
    UpdateLabel();
}

void InputField::DeactivateInputField() {
    if (m_bFocused) EndEdit();
}

void InputField::EndEdit() {
    // Cleared before any handler runs, so a handler that calls DeactivateInputField does not end
    // the same edit twice.
    m_bFocused = false;
    UpdateLabel();
    Ref<InputField> self(this);
    const std::string text = m_strText;  // handlers may change or destroy the field
    if (!m_strOnEndEdit.empty()) GetNode()->SendMessageUpwards(m_strOnEndEdit, {text});
    // The message may have destroyed the field, and its members must not be read after that.
    if (!self) return;
    // A copy lets listeners add or remove entries during the loop; one removed meanwhile is still
    // called this time. The loop uses only locals, so it does not need the field to outlive a
    // listener.
    auto listeners = m_listEndEdit;
    for (auto& entry : listeners) {
        auto& fn = entry.second;
        Guard::Run("end-of-edit listener", [&] { fn(text); });
    }
}

int InputField::AddOnEndEdit(std::function<void(const std::string&)> listener) {
    // Ids count up and are not positions in the list, so removing one listener leaves the other
    // ids valid.
    int id = m_nNextId++;
    m_listEndEdit.emplace_back(id, std::move(listener));
    return id;
}

void InputField::RemoveOnEndEdit(int id) {
    std::erase_if(m_listEndEdit, [id](auto& l) { return l.first == id; });
}

// ---- [editing and display] ------------------------------------------------------------------------

void InputField::OnFrame() {
    if (!m_bFocused) return;
    // Focus goes with the selection: a press on anything else (or on nothing) ends the edit.
    EventSystem* events = EventSystem::Current();
    // Without an event system the selection cannot end the edit; Return, losing interactability or
    // DeactivateInputField still can.
    if (!m_bInteractable || (events && events->GetCurrentSelectedGameObject() != GetNode())) {
        EndEdit();
        return;
    }
    ApplyTyping();
    // Read after the typing, so characters typed in the same frame are part of the text sent.
    if (Input::GetKeyDown(KeyCode::Return)) EndEdit();
}

void InputField::ApplyTyping() {
    // Edits go to a copy, so the label is updated at most once a frame, and not at all if typing
    // and Backspace cancel out.
    std::string text = m_strText;
    const std::string& typed = Input::GetTypedText();
    if (!typed.empty()) {
        // Room is 0 both without a limit and when the field is full, and Sanitise takes 0 as no
        // limit. The next check must therefore keep a full field out: limit 5 with 5 held gives 0,
        // and the typed text is ignored.
        const int room = m_nCharacterLimit > 0 ? m_nCharacterLimit - static_cast<int>(utf8::CountCodePoints(text)) : 0;
        if (m_nCharacterLimit == 0 || room > 0) {
            // The sizes are unsigned, so a plain subtraction would wrap to a huge number if the
            // text were over the limit.
            const std::size_t bytesLeft = text.size() < MAX_TEXT_BYTES ? MAX_TEXT_BYTES - text.size() : 0;
            text += Sanitise(typed, room, bytesLeft);
        }
    }
    if (Input::GetKeyDown(KeyCode::Backspace)) utf8::PopBack(text);
    if (text == m_strText) return;
    m_strText = std::move(text);
    UpdateLabel();
}

void InputField::UpdateLabel() {
    // The caret is added to the label only, so GetText and the end-of-edit event do not contain
    // it.
    if (Text* label = m_textComponent.Get()) label->SetText(m_bFocused ? m_strText + CARET : m_strText);
    if (Graphic* placeholder = m_placeholder.Get()) placeholder->SetEnabled(m_strText.empty() && !m_bFocused);
}

}  // namespace engine

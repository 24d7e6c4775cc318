// A one-line text input. A click focuses it (through the event system's selection); while focused
// it takes the text typed this frame, Backspace deletes the last character, and Return, or the
// selection moving elsewhere, ends the edit and fires the end-of-edit event with the text. The
// text is shown through a child Text (with a caret while focused); the placeholder graphic shows
// while the field is empty and not focused.
//
// The end-of-edit event calls the handler named in `onEndEdit` on the node and each ancestor with
// the text, then the listeners added in code.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine {

class InputField : public Selectable {
public:
    // Text longer than this is cut (a paste cannot grow the label without bound).
    static constexpr int MAX_TEXT_BYTES = 16 * 1024;
    static constexpr const char* CARET = "|";

    void OnCreate() override;
    void OnDestroy() override;
    void OnFrame() override;
    void OnPointerClick(const PointerEventData& data) override;

    const std::string& GetText() const { return m_strText; }
    // Replaces the text (cut to the character limit); no end-of-edit event.
    void SetText(const std::string& text);
    // Most characters (code points) the field holds; 0 for no limit.
    int GetCharacterLimit() const { return m_nCharacterLimit; }
    void SetCharacterLimit(int limit);

    bool IsFocused() const { return m_bFocused; }
    // Focuses the field and makes it the current selection.
    void ActivateInputField();
    // Ends a running edit: focus goes, the end-of-edit event fires. Nothing when not focused.
    void DeactivateInputField();

    int AddOnEndEdit(std::function<void(const std::string&)> listener);
    void RemoveOnEndEdit(int id);

    Text* GetTextComponent() const { return m_textComponent.Get(); }
    void SetTextComponent(Text* text);
    Graphic* GetPlaceholder() const { return m_placeholder.Get(); }
    void SetPlaceholder(Graphic* placeholder);

private:
    void ApplyTyping();
    void UpdateLabel();
    void EndEdit();

    std::string m_strText;
    int m_nCharacterLimit = 0;
    Ref<Text> m_textComponent;  // defaults to the first Text below the node that is not the placeholder
    Ref<Graphic> m_placeholder;
    std::string m_strOnEndEdit;
    bool m_bFocused = false;
    std::vector<std::pair<int, std::function<void(const std::string&)>>> m_listEndEdit;
    int m_nNextId = 1;

    template <class T>
    friend class ClassBuilder;
    friend struct InputFieldRegistration;
};

}  // namespace engine

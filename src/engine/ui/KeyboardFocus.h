// Keyboard play of the UI: Tab and Shift+Tab move a visible focus over the controls a tap could
// reach now (interactable buttons and toggles that are topmost at their centre, so only those of
// the topmost dialog or overlay take part), in reading order; Enter or Space presses the focused
// one as a tap would. A touch hides the focus; the next Tab shows it again where it was.
#pragma once

#include <vector>

#include "engine/core/Object.h"
#include "engine/ui/FocusRing.h"

namespace engine {

class Node;
class Selectable;

class KeyboardFocus {
public:
    // Above every overlay.
    static constexpr int SORTING_ORDER = 32000;

    KeyboardFocus();
    // One frame: reads Tab, Shift, Return and Space.
    void Step();
    Node* GetFocused() const { return m_focused.Get(); }
    bool IsShown() const { return m_ring.IsShown(); }
    // The controls that can take the focus now, in reading order (top to bottom, then left to right).
    static std::vector<Node*> Focusables();

private:
    void Move(int step);
    Ref<Node> m_focused;
    FocusRing m_ring;
};

}  // namespace engine

// A push button. Its click calls the handler named in `onClick` on its node and each ancestor
// (the dialog's "OnBnStart"), and any listener added in code.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/Selectable.h"

namespace engine {

class Button : public Selectable {
public:
    void OnPointerClick(const PointerEventData& data) override;
    // Runs the click as if the player had tapped the button (no effect when not interactable).
    void Click();
    int AddOnClick(std::function<void()> listener);
    void RemoveOnClick(int id);
    const std::string& GetHandlerName() const { return m_strOnClick; }

    // Every button click anywhere (UI click sounds listen here).
    static int AddGlobalClickListener(std::function<void(Button*)> listener);
    static void RemoveGlobalClickListener(int id);

private:
    std::string m_strOnClick;
    std::vector<std::pair<int, std::function<void()>>> m_listListeners;
    int m_nNextId = 1;

    template <class T>
    friend class ClassBuilder;
    friend struct ButtonRegistration;
};

}  // namespace engine

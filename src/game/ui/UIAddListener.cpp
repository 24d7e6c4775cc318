/*
 * Attaches callables to controls, with the three public methods following the same steps: find the
 * child by path, fetch the control component, check the callable, then move it into the control's
 * event. FindChild does the shared lookup and the logging, and each method passes its own error
 * text. The returned bool tells the caller whether the binding was made.
 */
#include "game/ui/UIAddListener.h"

#include "engine/core/EngineLog.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Toggle.h"
#include "game/util/StringFormat.h"

namespace {
// The node at childPath below node; logs `errorFormat` with the path when there is none.
engine::Node* FindChild(engine::Node* node, const std::string& childPath, const char* errorFormat) {
    // A null node takes the same route as a wrong path, so it is logged too.
    engine::Node* child = node ? node->Find(childPath) : nullptr;
    // A child already marked for destruction counts as missing, so nothing is bound to a control
    // about to go.
    if (!child || child->IsDestroyRequested()) {
        engine::EngineLog::Error(StringFormat(errorFormat, childPath));
        return nullptr;
    }
    return child;
}
}  // namespace

bool UIAddListener::AddButtonListener(engine::Node* node, const std::string& childPath, std::function<void()> uiCall) {
    engine::Node* child = FindChild(node, childPath, "AddButtonListener error! childPath:{0}");
    if (!child) return false;
    engine::Button* button = child->GetComponent<engine::Button>();
    // Tested before the move below, as the callable must not be used here afterwards.
    if (!button || !uiCall) return false;
    button->AddOnClick(std::move(uiCall));
    return true;
}

bool UIAddListener::AddToggleListener(engine::Node* node, const std::string& childPath,
                                      std::function<void(bool)> uiCall) {
    engine::Node* child = FindChild(node, childPath, "AddToggleListener error! childPath:{0}");
    if (!child) return false;
    engine::Toggle* toggle = child->GetComponent<engine::Toggle>();
    if (!toggle || !uiCall) return false;
    toggle->AddOnValueChanged(std::move(uiCall));
    return true;
}

bool UIAddListener::AddInputFieldListener(engine::Node* node, const std::string& childPath,
                                          std::function<void(const std::string&)> endEditCallback) {
    engine::Node* child = FindChild(node, childPath, "AddInputFieldListener error! childPath:{0}");
    if (!child) return false;
    engine::InputField* field = child->GetComponent<engine::InputField>();
    if (!field || !endEditCallback) return false;
    field->AddOnEndEdit(std::move(endEditCallback));
    return true;
}

// Binds code to a button, toggle or text input found by its path below a node ("Body/Start").
// A path that leads nowhere is logged; a control of another kind, or an empty callable (it would
// fail at every event), is refused silently.
#pragma once

#include <functional>
#include <string>

#include "engine/scene/Node.h"

class UIAddListener {
public:
    static bool AddButtonListener(engine::Node* node, const std::string& childPath, std::function<void()> uiCall);
    static bool AddToggleListener(engine::Node* node, const std::string& childPath, std::function<void(bool)> uiCall);
    static bool AddInputFieldListener(engine::Node* node, const std::string& childPath,
                                      std::function<void(const std::string&)> endEditCallback);
};

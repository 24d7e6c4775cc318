// Switches the text label on its node to its Chinese text when the node is created on a device
// whose language is Chinese (Simplified, Traditional or unspecified); elsewhere the label keeps
// its authored English text.
#pragma once

#include <string>

#include "engine/scene/Component.h"

class ChineseLanguage : public engine::Component {
public:
    void OnCreate() override;

    std::string m_chineseString;
};

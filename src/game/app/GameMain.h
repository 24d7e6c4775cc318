// The main component: brings the game up in a fixed order, asks before quitting on the back key,
// and passes texts from the native iOS layer to the message bus.
#pragma once

#include <string>

#include "engine/scene/Component.h"

class GameMain : public engine::Component {
public:
    void OnCreate() override;
    void OnFrame() override;
    void OnOkExit();
    void OnIosMsg(std::string msg);
};

// Handles the pointer messages accepted by receivers of one class.
#pragma once

#include "game/core/MouseMsg.h"

class IMouseMsgHandler {
public:
    virtual ~IMouseMsgHandler() = default;
    // True when the message is consumed: receivers farther along the ray do not see it.
    virtual bool HandleMessage(MouseMsg mouseMsg) = 0;
};

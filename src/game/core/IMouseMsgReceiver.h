// Implemented by a component on a node with a collider that wants pointer messages.
#pragma once

#include "game/core/MouseMsg.h"

class IMouseMsgReceiver {
public:
    virtual ~IMouseMsgReceiver() = default;
    // True when this receiver wants the message handled (by the handler of its class).
    virtual bool ReceiveMessage(MouseMsg mouseMsg) = 0;
};

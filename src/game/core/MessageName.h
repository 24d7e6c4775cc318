// The game's message keys for the message bus.
#pragma once

#include <cstdint>

enum class MessageName : int32_t {
    None = 0,
    // One diagnostic text (a MessageHandler<std::string>), normally ending in a line feed.
    DEBUG_INFO = 1,
};

// What the game tells the engine about itself: its names (window title, per-user data folder, user
// agent) and the canvas its dialogs are laid out on, 720 units across a portrait 9:16 screen.
#pragma once

#include "engine/platform/Backend.h"

namespace GameConfig {

constexpr const char* ORGANISATION = "Varnel";
constexpr const char* APPLICATION = "Tilvana";
constexpr float REFERENCE_WIDTH = 720;
constexpr float REFERENCE_HEIGHT = 1280;

// The engine configuration of the game, before the command line's window and backend choices.
engine::EngineConfig MakeEngineConfig();

}  // namespace GameConfig

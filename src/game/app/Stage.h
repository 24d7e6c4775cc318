// A lazily created singleton with two operations that do nothing in this game.
#pragma once

#include "game/core/MonoSingleton.h"

class Stage : public MonoSingleton<Stage> {
public:
    void StartGame() {}
    void ExitGame() {}
};

#include "game/app/Stage.h"

TILVANA_REGISTER_CLASS(Stage, nullptr, [](engine::ClassBuilder<Stage>&) {});

/*
 * Registers Stage with the engine's class system, with no methods listed.
 */
#include "game/app/Stage.h"

TILVANA_REGISTER_CLASS(Stage, void, [](engine::ClassBuilder<Stage>&) {});

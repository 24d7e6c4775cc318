// Compiled like an engine file: a game header is not on the engine's include path.
#include "engine/core/ClassInfo.h"
#include "game/app/AppConst.h"

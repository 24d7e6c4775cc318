#include "game/app/GlobalData.h"

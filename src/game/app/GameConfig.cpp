/*
 * Fills the engine's configuration from the constants in the header; fields not set here keep the
 * engine's defaults.
 */
#include "game/app/GameConfig.h"

namespace GameConfig {

engine::EngineConfig MakeEngineConfig() {
    engine::EngineConfig config;
    config.title = APPLICATION;
    config.identity = {ORGANISATION, APPLICATION, APPLICATION};
    config.referenceWidth = REFERENCE_WIDTH;
    config.referenceHeight = REFERENCE_HEIGHT;
    return config;
}

}  // namespace GameConfig

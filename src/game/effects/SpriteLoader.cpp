/*
 * Loads every sprite of the sheet, then hands out the one at the wanted index.
 */
#include "game/effects/SpriteLoader.h"

#include <vector>

#include "engine/resources/Resources.h"

std::shared_ptr<engine::Sprite> SpriteLoader::Load(const SpriteInfo& spriteInfo, const std::string& prefixPath) {
    std::vector<std::shared_ptr<engine::Sprite>> sprites =
        engine::Resources::LoadAllSprites(prefixPath + spriteInfo.strName);
    // An empty sheet has size 0, so even index 0 ends here.
    if (spriteInfo.index < 0 || static_cast<std::size_t>(spriteInfo.index) >= sprites.size()) return nullptr;
    return sprites[static_cast<std::size_t>(spriteInfo.index)];
}

// Picks one sprite out of a sliced sprite sheet in the resource store.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "engine/render/Sprite.h"

class SpriteLoader {
public:
    struct SpriteInfo {
        std::string strName;  // the sheet's name
        int32_t index = 0;    // which sprite of the sheet
        SpriteInfo(std::string name, int32_t _index) : strName(std::move(name)), index(_index) {}
    };

    // Sprite `index` of the sheet at `prefixPath` followed directly by the name (no separator is
    // added); nullptr when nothing loads or the index is outside the sheet.
    static std::shared_ptr<engine::Sprite> Load(const SpriteInfo& spriteInfo, const std::string& prefixPath);
};

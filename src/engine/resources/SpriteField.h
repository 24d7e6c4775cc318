// Sprite fields in node templates: the value is a resource path ("Textures/UI/Button") loaded
// through Resources::LoadSprite, or null for no sprite. A path that does not load leaves the field
// empty (the loader has logged it) rather than failing the whole template.
//
// SpriteReference also remembers that a path was given but did not load, so that a widget can
// draw nothing instead of a plain block.
#pragma once

#include <memory>
#include <string>

#include "engine/core/FieldTraits.h"
#include "engine/render/Sprite.h"
#include "engine/resources/Resources.h"

namespace engine {

template <>
struct FieldTraits<std::shared_ptr<Sprite>> {
    static constexpr bool IS_REFERENCE = false;
    static std::string FromJson(std::shared_ptr<Sprite>& out, const nlohmann::json& j, const FieldContext&) {
        if (j.is_null()) {
            out = nullptr;
            return {};
        }
        if (!j.is_string()) return "expected a sprite resource path such as \"Textures/UI/Button\"";
        const std::string path = j.get<std::string>();
        out = path.empty() ? nullptr : Resources::LoadSprite(path);
        return {};
    }
};

struct SpriteReference {
    std::shared_ptr<Sprite> sprite;
    bool missing = false;  // a resource path was given and did not load
};

template <>
struct FieldTraits<SpriteReference> {
    static constexpr bool IS_REFERENCE = false;
    static std::string FromJson(SpriteReference& out, const nlohmann::json& j, const FieldContext& ctx) {
        SpriteReference r;
        std::string error = FieldTraits<std::shared_ptr<Sprite>>::FromJson(r.sprite, j, ctx);
        if (!error.empty()) return error;
        r.missing = !r.sprite && j.is_string() && !j.get<std::string>().empty();
        out = r;
        return {};
    }
};

}  // namespace engine

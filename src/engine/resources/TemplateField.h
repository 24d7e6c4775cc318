// Node-template fields in node templates: the value is a template resource path
// ("UIPrefabs/FloatText") loaded through Resources::LoadTemplate, or null for none. A path that does
// not load leaves the field empty (the loader has logged it) rather than failing the whole template.
#pragma once

#include <memory>
#include <string>

#include "engine/core/FieldTraits.h"
#include "engine/resources/NodeTemplate.h"
#include "engine/resources/Resources.h"

namespace engine {

template <>
struct FieldTraits<std::shared_ptr<const NodeTemplate>> {
    static constexpr bool IS_REFERENCE = false;
    static std::string FromJson(std::shared_ptr<const NodeTemplate>& out, const nlohmann::json& j,
                                const FieldContext&) {
        if (j.is_null()) {
            out = nullptr;
            return {};
        }
        if (!j.is_string()) return "expected a template resource path such as \"UIPrefabs/FloatText\"";
        const std::string path = j.get<std::string>();
        out = path.empty() ? nullptr : Resources::LoadTemplate(path);
        return {};
    }
};

}  // namespace engine

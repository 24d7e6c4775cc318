// The nine alignment points of a rectangle, used by text alignment and layout groups' child
// alignment. In templates either the name ("MiddleCenter") or its number (4).
#pragma once

#include <array>
#include <string>

#include "engine/core/FieldTraits.h"

namespace engine {

enum class TextAnchor : int {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

// 0 = left, 0.5 = centre, 1 = right.
inline float AnchorFractionX(TextAnchor a) { return static_cast<float>(static_cast<int>(a) % 3) * 0.5f; }
// 0 = top, 0.5 = middle, 1 = bottom (measured downwards, as layouts fill).
inline float AnchorFractionFromTop(TextAnchor a) { return static_cast<float>(static_cast<int>(a) / 3) * 0.5f; }

inline const std::array<const char*, 9>& TextAnchorNames() {
    static const std::array<const char*, 9> names = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                                     "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                     "LowerLeft",  "LowerCenter",  "LowerRight"};
    return names;
}

template <>
struct FieldTraits<TextAnchor> {
    static constexpr bool IS_REFERENCE = false;
    static std::string FromJson(TextAnchor& out, const nlohmann::json& j, const FieldContext&) {
        if (j.is_number_integer()) {
            int v = j.get<int>();
            if (v < 0 || v > 8) return "an alignment is 0 to 8";
            out = static_cast<TextAnchor>(v);
            return {};
        }
        if (j.is_string()) {
            const std::string name = j.get<std::string>();
            const auto& names = TextAnchorNames();
            for (std::size_t i = 0; i < names.size(); ++i)
                if (name == names[i]) {
                    out = static_cast<TextAnchor>(i);
                    return {};
                }
            return "unknown alignment \"" + name + "\"";
        }
        return "expected an alignment such as \"MiddleCenter\"";
    }
};

}  // namespace engine

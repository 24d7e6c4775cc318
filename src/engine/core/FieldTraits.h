// How a registered field is read from a node template and copied when a node is cloned.
// Specialise FieldTraits<T> for a new field type (see the resource layer for sprites).
#pragma once

#include <charconv>
#include <functional>
#include <string>
#include <type_traits>
#include <variant>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Node;

// What a field setter may ask while a template is loaded.
class FieldContext {
public:
    virtual ~FieldContext() = default;
    // "@" is the template's root node; "@A/B" a path below it. nullptr when there is no such node.
    virtual Node* ResolveNode(const std::string& path) const = 0;
};

// Defined in scene/Node.h: the component of type T on a node (or the node itself for T = Node).
template <class T>
Object* PickFromNode(Node* node);

template <class T, class = void>
struct FieldTraits;

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_arithmetic_v<T> || std::is_enum_v<T>>> {
    static constexpr bool IS_REFERENCE = false;
    static std::string FromJson(T& out, const nlohmann::json& j, const FieldContext&) {
        if constexpr (std::is_same_v<T, bool>) {
            if (!j.is_boolean()) return "expected a boolean";
            out = j.get<bool>();
        } else if constexpr (std::is_enum_v<T>) {
            if (!j.is_number_integer()) return "expected an integer";
            out = static_cast<T>(j.get<int>());
        } else {
            if (!j.is_number()) return "expected a number";
            out = j.get<T>();
        }
        return {};
    }
};

template <>
struct FieldTraits<std::string> {
    static constexpr bool IS_REFERENCE = false;
    static std::string FromJson(std::string& out, const nlohmann::json& j, const FieldContext&) {
        if (!j.is_string()) return "expected a text";
        out = j.get<std::string>();
        return {};
    }
};

namespace detail {
inline std::string ReadFloats(const nlohmann::json& j, float* out, int count, int minCount) {
    if (!j.is_array() || static_cast<int>(j.size()) < minCount || static_cast<int>(j.size()) > count)
        return "expected an array of " + std::to_string(minCount) + " to " + std::to_string(count) + " numbers";
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return "expected numbers";
        out[i] = j[i].get<float>();
    }
    return {};
}
}  // namespace detail

template <>
struct FieldTraits<Vec2> {
    static constexpr bool IS_REFERENCE = false;
    static std::string FromJson(Vec2& out, const nlohmann::json& j, const FieldContext&) {
        float v[2] = {0, 0};
        auto err = detail::ReadFloats(j, v, 2, 2);
        if (err.empty()) out = {v[0], v[1]};
        return err;
    }
};

template <>
struct FieldTraits<Vec3> {
    static constexpr bool IS_REFERENCE = false;
    static std::string FromJson(Vec3& out, const nlohmann::json& j, const FieldContext&) {
        float v[3] = {0, 0, 0};
        auto err = detail::ReadFloats(j, v, 3, 2);
        if (err.empty()) out = {v[0], v[1], v[2]};
        return err;
    }
};

// Colours: [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldTraits<Color> {
    static constexpr bool IS_REFERENCE = false;
    static std::string FromJson(Color& out, const nlohmann::json& j, const FieldContext&) {
        if (j.is_string()) {
            std::string s = j.get<std::string>();
            if (s.size() != 7 && s.size() != 9) return "expected #RRGGBB or #RRGGBBAA";
            if (s[0] != '#') return "expected #RRGGBB or #RRGGBBAA";
            unsigned v[4] = {0, 0, 0, 255};
            for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) {
                const char* first = s.data() + 1 + i * 2;
                auto [end, ec] = std::from_chars(first, first + 2, v[i], 16);
                if (ec != std::errc() || end != first + 2) return "bad hex colour";
            }
            out = Color::FromBytes(static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[2]),
                                   static_cast<uint8_t>(v[3]));
            return {};
        }
        float v[4] = {1, 1, 1, 1};
        auto err = detail::ReadFloats(j, v, 4, 3);
        if (err.empty()) out = {v[0], v[1], v[2], v[3]};
        return err;
    }
};

// 8-bit colours: "#RRGGBB" / "#RRGGBBAA", or [r, g, b] / [r, g, b, a] in 0..255.
template <>
struct FieldTraits<Color32> {
    static constexpr bool IS_REFERENCE = false;
    static std::string FromJson(Color32& out, const nlohmann::json& j, const FieldContext& ctx) {
        if (j.is_string()) {
            Color c;
            auto err = FieldTraits<Color>::FromJson(c, j, ctx);
            if (err.empty()) out = Color32::From(c);
            return err;
        }
        float v[4] = {255, 255, 255, 255};
        auto err = detail::ReadFloats(j, v, 4, 3);
        if (!err.empty()) return err;
        for (float f : v)
            if (!(f >= 0 && f <= 255)) return "expected channels in 0..255";
        auto q = [](float f) { return static_cast<uint8_t>(f + 0.5f); };
        out = {q(v[0]), q(v[1]), q(v[2]), q(v[3])};
        return {};
    }
};

// A reference to a node of the template, or to a component of type T on it: "@Path/To/Node".
template <class T>
struct FieldTraits<Ref<T>> {
    static constexpr bool IS_REFERENCE = true;
    static std::string FromJson(Ref<T>& out, const nlohmann::json& j, const FieldContext& ctx) {
        if (j.is_null()) {
            out = nullptr;
            return {};
        }
        if (!j.is_string()) return "expected a node path such as \"@Child/Name\"";
        std::string path = j.get<std::string>();
        if (path.empty() || path[0] != '@') return "a node path starts with @";
        Node* node = ctx.ResolveNode(path);
        if (!node) return "no node at " + path;
        Object* picked = PickFromNode<T>(node);
        if (!picked) return "the node at " + path + " has no component of the field's type";
        out = Ref<T>(static_cast<T*>(picked));
        return {};
    }
    static void Remap(Ref<T>& ref, const std::function<Object*(Object*)>& map) {
        if (T* old = ref.Get()) {
            if (Object* copy = map(old)) ref = Ref<T>(static_cast<T*>(copy));
        }
    }
};

template <class T>
T MethodArgCast(const std::variant<std::monostate, bool, int, float, std::string>& arg) {
    if constexpr (std::is_same_v<T, std::string>) {
        if (auto* s = std::get_if<std::string>(&arg)) return *s;
        return {};
    } else {
        if (auto* b = std::get_if<bool>(&arg)) return static_cast<T>(*b);
        if (auto* i = std::get_if<int>(&arg)) return static_cast<T>(*i);
        if (auto* f = std::get_if<float>(&arg)) return static_cast<T>(*f);
        return T{};
    }
}

}  // namespace engine

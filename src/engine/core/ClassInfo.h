// Class registry: for each component class its name, base class, factory, attributes,
// serialisable fields and named methods; plus named static functions.
//
// Index
//   MethodArg / MethodArgs     arguments of a call by name
//   FieldContext               what a field setter may ask while a template is loaded
//   FieldInfo / MethodInfo     one registered field / method
//   ClassInfo                  one class, with lookups along the base chain
//   ClassRegistry              the process-wide table
//   ClassBuilder<T>            the readable registration block used beside each class
//   TILVANA_REGISTER_CLASS     the macro that runs a registration block at start-up
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/FieldTraits.h"

namespace engine {

class Component;
class Node;
class Object;

using MethodArg = std::variant<std::monostate, bool, int, float, std::string>;
using MethodArgs = std::vector<MethodArg>;

struct FieldInfo {
    std::string name;
    // Sets the field from a template value; returns an error text, empty on success.
    std::function<std::string(Component*, const nlohmann::json&, const FieldContext&)> setFromJson;
    // Copies the field from another instance of the class (node cloning).
    std::function<void(Component* dst, const Component* src)> copy;
    // Rewrites object references after a clone (old object -> its copy); null for plain values.
    std::function<void(Component*, const std::function<Object*(Object*)>&)> remap;
};

struct MethodInfo {
    std::string name;
    std::function<void(Component*, const MethodArgs&)> invoke;
};

class ClassInfo {
public:
    std::string name;
    const ClassInfo* base = nullptr;
    std::type_index baseType = typeid(void);  // typeid(void): no registered base
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> factory;  // null for abstract classes
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    std::unordered_map<std::type_index, std::shared_ptr<const void>> attributes;

    // Along the base chain, most derived first.
    const MethodInfo* FindMethod(const std::string& methodName) const;
    const FieldInfo* FindField(const std::string& fieldName) const;
    bool IsA(const ClassInfo* other) const;

    template <class A>
    const A* GetAttribute() const {
        for (const ClassInfo* c = this; c; c = c->base) {
            auto it = c->attributes.find(typeid(A));
            if (it != c->attributes.end()) return static_cast<const A*>(it->second.get());
        }
        return nullptr;
    }
};

class ClassRegistry {
public:
    static ClassInfo& Add(const std::string& name, std::type_index type, std::type_index baseType);
    static const ClassInfo* Find(const std::string& name);
    static const ClassInfo* Find(std::type_index type);
    template <class T>
    static const ClassInfo* Of() {
        return Find(typeid(T));
    }

    // Named static functions (for delegates created by type and method name).
    using StaticFunction = std::function<void(const MethodArgs&)>;
    static void AddStatic(const std::string& className, const std::string& functionName, StaticFunction fn);
    static const StaticFunction* FindStatic(const std::string& className, const std::string& functionName);

private:
    static void LinkBases();
};

namespace detail {
template <class T, class... A>
std::function<void(Component*, const MethodArgs&)> MakeInvoker(void (T::*method)(A...)) {
    return [method](Component* c, const MethodArgs& args) {
        T* self = static_cast<T*>(c);
        if constexpr (sizeof...(A) == 0) {
            (void)args;
            (self->*method)();
        } else {
            static_assert(sizeof...(A) == 1, "named methods take at most one argument");
            using Arg = std::decay_t<std::tuple_element_t<0, std::tuple<A...>>>;
            Arg value{};
            if (!args.empty()) value = MethodArgCast<Arg>(args[0]);
            (self->*method)(value);
        }
    };
}
}  // namespace detail

template <class T>
class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& info) : m_info(info) {}

    template <class F>
    ClassBuilder& Field(const std::string& name, F T::*member) {
        FieldInfo f;
        f.name = name;
        f.setFromJson = [member](Component* c, const nlohmann::json& j, const FieldContext& ctx) {
            return FieldTraits<F>::FromJson(static_cast<T*>(c)->*member, j, ctx);
        };
        f.copy = [member](Component* dst, const Component* src) {
            static_cast<T*>(dst)->*member = static_cast<const T*>(src)->*member;
        };
        if constexpr (FieldTraits<F>::IS_REFERENCE) {
            f.remap = [member](Component* c, const std::function<Object*(Object*)>& map) {
                FieldTraits<F>::Remap(static_cast<T*>(c)->*member, map);
            };
        }
        m_info.fields.push_back(std::move(f));
        return *this;
    }

    template <class... A>
    ClassBuilder& Method(const std::string& name, void (T::*method)(A...)) {
        m_info.methods.push_back({name, detail::MakeInvoker(method)});
        return *this;
    }

    template <class A>
    ClassBuilder& Attribute(A attribute) {
        m_info.attributes[typeid(A)] = std::make_shared<const A>(std::move(attribute));
        return *this;
    }

    ClassBuilder& Static(const std::string& name, ClassRegistry::StaticFunction fn) {
        ClassRegistry::AddStatic(m_info.name, name, std::move(fn));
        return *this;
    }

private:
    ClassInfo& m_info;
};

template <class T, class Base>
struct ClassRegistration {
    static_assert(std::is_void_v<Base> || (std::is_base_of_v<Base, T> && !std::is_same_v<Base, T>),
                  "the registered base must be a base class of the registered class");
    static_assert(std::is_base_of_v<Component, T>, "registered classes are components");

    template <class F>
    ClassRegistration(const char* name, F&& block) {
        ClassInfo& info = ClassRegistry::Add(name, typeid(T), typeid(Base));
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
            info.factory = [] { return std::unique_ptr<Component>(new T()); };
        }
        ClassBuilder<T> builder(info);
        block(builder);
    }
};

}  // namespace engine

#define TILVANA_CONCAT_INNER(a, b) a##b
#define TILVANA_CONCAT(a, b) TILVANA_CONCAT_INNER(a, b)
// Registers class T (named as written) with its registered base class (a type; void when its
// lookups stop at T) and a block `[](engine::ClassBuilder<T>& c) { c.Field(...); c.Method(...); }`.
// A base that T does not derive from does not compile. Put it in the class's .cpp.
#define TILVANA_REGISTER_CLASS(T, BASE, BLOCK) \
    static const ::engine::ClassRegistration<T, BASE> TILVANA_CONCAT(s_classRegistration_, __LINE__)(#T, BLOCK)

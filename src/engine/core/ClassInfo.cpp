/*
 * Holds the process-wide table of registered classes and named static functions. Add records a
 * base class only by its type, and the first Find after an Add turns those types into pointers.
 * Lookups of methods and fields then walk these pointers from the derived class upwards.
 */
#include "engine/core/ClassInfo.h"

#include <map>

#include "engine/core/EngineLog.h"

namespace engine {

namespace {

struct RegistryData {
    std::map<std::string, std::unique_ptr<ClassInfo>> byName;
    std::unordered_map<std::type_index, ClassInfo*> byType;
    std::map<std::pair<std::string, std::string>, ClassRegistry::StaticFunction> statics;
    // Set by Add and cleared by LinkBases, so bases are relinked only after a registration.
    bool dirty = false;
};

RegistryData& Data() {
    // Created on first use, because registrations run during static initialisation, whose order
    // across source files is not fixed. It is never deleted, so it stays usable during exit.
    static RegistryData* data = new RegistryData();
    return *data;
}

}  // namespace

const MethodInfo* ClassInfo::FindMethod(const std::string& methodName) const {
    // The nearest class wins: a method registered under the same name in a derived class hides the
    // one in its base.
    for (const ClassInfo* c = this; c; c = c->base)
        for (const auto& m : c->methods)
            if (m.name == methodName) return &m;
    return nullptr;
}

const FieldInfo* ClassInfo::FindField(const std::string& fieldName) const {
    for (const ClassInfo* c = this; c; c = c->base)
        for (const auto& f : c->fields)
            if (f.name == fieldName) return &f;
    return nullptr;
}

bool ClassInfo::IsA(const ClassInfo* other) const {
    // The walk starts at the class itself, so a class counts as its own kind; a null argument
    // gives false.
    for (const ClassInfo* c = this; c; c = c->base)
        if (c == other) return true;
    return false;
}

ClassInfo& ClassRegistry::Add(const std::string& name, std::type_index type, std::type_index baseType) {
    auto& data = Data();
    auto& slot = data.byName[name];
    // A name registered again keeps its ClassInfo object, so pointers to it stay valid.
    if (!slot) slot = std::make_unique<ClassInfo>();
    slot->name = name;
    slot->type = type;
    slot->baseType = baseType;
    data.byType[type] = slot.get();
    data.dirty = true;
    return *slot;
}

void ClassRegistry::LinkBases() {
    auto& data = Data();
    if (!data.dirty) return;
    data.dirty = false;
    for (auto& [name, info] : data.byName) {
        // A base may register after its derived class, so every link is rebuilt here. One that is
        // still unknown is logged and stays null, which ends lookups at this class.
        info->base = nullptr;
        if (info->baseType == typeid(void)) continue;
        auto it = data.byType.find(info->baseType);
        if (it != data.byType.end()) info->base = it->second;
        else
            EngineLog::Error(std::string("ClassRegistry: base class ") + info->baseType.name() + " of " + name +
                             " is not registered");
    }
}

const ClassInfo* ClassRegistry::Find(const std::string& name) {
    LinkBases();
    auto& data = Data();
    auto it = data.byName.find(name);
    return it == data.byName.end() ? nullptr : it->second.get();
}

const ClassInfo* ClassRegistry::Find(std::type_index type) {
    LinkBases();
    auto& data = Data();
    auto it = data.byType.find(type);
    return it == data.byType.end() ? nullptr : it->second;
}

void ClassRegistry::AddStatic(const std::string& className, const std::string& functionName, StaticFunction fn) {
    // A second registration under the same pair of names replaces the first function.
    Data().statics[{className, functionName}] = std::move(fn);
}

const ClassRegistry::StaticFunction* ClassRegistry::FindStatic(const std::string& className,
                                                               const std::string& functionName) {
    auto& data = Data();
    auto it = data.statics.find({className, functionName});
    return it == data.statics.end() ? nullptr : &it->second;
}

}  // namespace engine

// The bridge to the phone's Java layer, shaped like an engine's Java interop: look up a Java
// class, read a static object field of it, construct a Java object, call instance and static
// methods by name with text, integer and object arguments, and receive a boolean.
//
// Failures (an unknown class, field or method, wrong arguments) are logged by the bridge and give
// none or false; nothing is thrown to the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace engine {

// A reference to a Java object or class held by a bridge.
class JavaObject {
public:
    enum class Kind { Class, Object };
    JavaObject(Kind kind, std::string className, int64_t nId)
        : m_kind(kind), m_strClassName(std::move(className)), m_nId(nId) {}
    Kind GetKind() const { return m_kind; }
    const std::string& GetClassName() const { return m_strClassName; }
    int64_t GetId() const { return m_nId; }

private:
    Kind m_kind;
    std::string m_strClassName;
    int64_t m_nId;
};

using JavaObjectRef = std::shared_ptr<JavaObject>;
// A Java String, int or object argument. A text argument is always a Java string, never null.
using JavaValue = std::variant<std::string, int32_t, JavaObjectRef>;
using JavaArgs = std::vector<JavaValue>;

class IJavaBridge {
public:
    virtual ~IJavaBridge() = default;
    virtual JavaObjectRef GetClass(const std::string& className) = 0;
    virtual JavaObjectRef GetStaticObjectField(const JavaObjectRef& javaClass, const std::string& fieldName) = 0;
    virtual JavaObjectRef NewObject(const std::string& className, const JavaArgs& args) = 0;
    virtual void Call(const JavaObjectRef& object, const std::string& method, const JavaArgs& args) = 0;
    virtual bool CallBool(const JavaObjectRef& object, const std::string& method, const JavaArgs& args) = 0;
    virtual void CallStatic(const JavaObjectRef& javaClass, const std::string& method, const JavaArgs& args) = 0;
};

}  // namespace engine

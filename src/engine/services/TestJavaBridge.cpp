/*
 * Answers bridge calls from three settable flags and a counter, without any Java behind it. Each
 * operation adds its record before it decides on a result, so failed calls show up in the records
 * too. The objects handed out carry a name that later records report as the target's class.
 */
#include "engine/services/TestJavaBridge.h"

namespace engine {

namespace {
// A null target is recorded with an empty class name.
std::string ClassOf(const JavaObjectRef& ref) { return ref ? ref->GetClassName() : std::string(); }
}  // namespace

JavaObjectRef TestJavaBridge::GetClass(const std::string& className) {
    m_listRecords.push_back({"GetClass", className, "", {}});
    if (m_bFailGetClass) return nullptr;
    // Classes and objects draw ids from one counter, starting at 1; a call that returns null uses
    // none up.
    return std::make_shared<JavaObject>(JavaObject::Kind::Class, className, m_nNextId++);
}

JavaObjectRef TestJavaBridge::GetStaticObjectField(const JavaObjectRef& javaClass, const std::string& fieldName) {
    m_listRecords.push_back({"GetStaticObjectField", ClassOf(javaClass), fieldName, {}});
    if (!javaClass) return nullptr;
    // No field type is known here, so the field's name goes where NewObject passes the class name.
    return std::make_shared<JavaObject>(JavaObject::Kind::Object, fieldName, m_nNextId++);
}

JavaObjectRef TestJavaBridge::NewObject(const std::string& className, const JavaArgs& args) {
    m_listRecords.push_back({"NewObject", className, "", args});
    if (m_bFailNewObject) return nullptr;
    return std::make_shared<JavaObject>(JavaObject::Kind::Object, className, m_nNextId++);
}

void TestJavaBridge::Call(const JavaObjectRef& object, const std::string& method, const JavaArgs& args) {
    m_listRecords.push_back({"Call", ClassOf(object), method, args});
}

bool TestJavaBridge::CallBool(const JavaObjectRef& object, const std::string& method, const JavaArgs& args) {
    m_listRecords.push_back({"CallBool", ClassOf(object), method, args});
    // A null object gives false even when m_bBoolResult is set.
    return object && m_bBoolResult;
}

void TestJavaBridge::CallStatic(const JavaObjectRef& javaClass, const std::string& method, const JavaArgs& args) {
    m_listRecords.push_back({"CallStatic", ClassOf(javaClass), method, args});
}

// Returns copies, which stay valid after ClearRecords.
std::vector<TestJavaBridge::Record> TestJavaBridge::RecordsOf(const std::string& operation) const {
    std::vector<Record> out;
    for (const auto& r : m_listRecords)
        if (r.strOperation == operation) out.push_back(r);
    return out;
}

}  // namespace engine

// A Java bridge for tests: records every call with its arguments in order, answers boolean calls
// with a set value, and can be told to fail class look-ups or object construction.
#pragma once

#include <string>
#include <vector>

#include "engine/services/IJavaBridge.h"

namespace engine {

class TestJavaBridge : public IJavaBridge {
public:
    struct Record {
        std::string strOperation;  // GetClass, GetStaticObjectField, NewObject, Call, CallBool, CallStatic
        std::string strClassName;  // the class named or the class of the target
        std::string strName;       // field or method name (empty for GetClass and NewObject)
        JavaArgs args;
    };

    JavaObjectRef GetClass(const std::string& className) override;
    JavaObjectRef GetStaticObjectField(const JavaObjectRef& javaClass, const std::string& fieldName) override;
    JavaObjectRef NewObject(const std::string& className, const JavaArgs& args) override;
    void Call(const JavaObjectRef& object, const std::string& method, const JavaArgs& args) override;
    bool CallBool(const JavaObjectRef& object, const std::string& method, const JavaArgs& args) override;
    void CallStatic(const JavaObjectRef& javaClass, const std::string& method, const JavaArgs& args) override;

    const std::vector<Record>& GetRecords() const { return m_listRecords; }
    // The records of one operation, in order.
    std::vector<Record> RecordsOf(const std::string& operation) const;
    void ClearRecords() { m_listRecords.clear(); }

    bool m_bBoolResult = false;
    bool m_bFailGetClass = false;
    bool m_bFailNewObject = false;

private:
    std::vector<Record> m_listRecords;
    int64_t m_nNextId = 1;
};

}  // namespace engine

// A log filter and what to do with the entries it lets through.
#pragma once

#include "engine/core/Callback.h"
#include "game/core/LogInfoEx.h"

class ConditionAndCallBack {
public:
    using CallBack = engine::Callback<const LogInfoEx&>;

    ConditionAndCallBack() = default;
    ConditionAndCallBack(LogInfoEx filter, CallBack callBack)
        : objCondition(std::move(filter)), pCallBack(std::move(callBack)) {}

    // The filter is empty and there is no callback.
    bool IsEmpty() const { return objCondition.IsEmpty() && pCallBack.IsEmpty(); }
    bool IsCallBackEmpty() const { return pCallBack.IsEmpty(); }
    // Filters equal (level, text, stack; not the file prefix) and the same callback.
    bool IsEqual(const ConditionAndCallBack& other) const {
        return objCondition.Equals(other.objCondition) && pCallBack == other.pCallBack;
    }
    ConditionAndCallBack Clone() const { return ConditionAndCallBack(objCondition.Clone(), pCallBack); }

    // The filter's level is any (negative) or the entry's, and its text and stack fragments,
    // where given, occur in the entry's text and stack (case-sensitive).
    bool Matches(const LogInfoEx& entry) const {
        if (objCondition.eType >= 0 && objCondition.eType != entry.eType) return false;
        if (!objCondition.strLogString.empty() &&
            entry.strLogString.find(objCondition.strLogString) == std::string::npos) {
            return false;
        }
        return objCondition.strStackTrace.empty() ||
               entry.strStackTrace.find(objCondition.strStackTrace) != std::string::npos;
    }

    LogInfoEx objCondition;
    CallBack pCallBack;
};

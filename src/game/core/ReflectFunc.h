// What the running program can tell about itself: the annotations of a registered class, the
// frames of the current thread's stack in the game's stack-line format, whether a callback may
// still be called, and classes and static functions looked up by name.
//
// Sections:
//   Classes        GetAttribute, GetTypeFromAssembly, CreateDelegate
//   Stack frames   GetStackTrace, FormatFrame, FrameMarker
//   Callbacks      IsDelegateEmpty, ClearInvalidDelegate
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/ClassInfo.h"

class ReflectFunc {
public:
    ReflectFunc() = delete;

    // ---- Classes --------------------------------------------------------------------------

    // The first annotation of exactly kind T on the class or, failing that, on its bases (nearest
    // first); none for a class without one, or for no class.
    template <class T>
    static const T* GetAttribute(const engine::ClassInfo* objType) {
        return objType ? objType->GetAttribute<T>() : nullptr;
    }

    // The registered class of that full name, or none. The program is one module: the class
    // registry is where every class is defined.
    static const engine::ClassInfo* GetTypeFromAssembly(const std::string& fullName);

    // The static function named "<class full name>.<function name>" (split at the last full stop),
    // as registered with the class; empty, with an error line, when the class, the function or
    // the callback is missing.
    static engine::ClassRegistry::StaticFunction CreateDelegate(const std::string& strDelegateFullName);

    // ---- Stack frames ---------------------------------------------------------------------

    // The current thread's stack, innermost first, one line a frame in the form
    // "{return type} {class}:{name and parameters}(at {file}:{line})\n". With skipFrame 0 the first
    // line is GetStackTrace itself. nDepth limits the number of lines (0 or less: all).
    static std::string GetStackTrace(int skipFrame, int nDepth);

    // One stack line from a frame's printed signature (as the demangler gives it, e.g.
    // "ns::Type::Func(int) const"; ABI tags such as "[abi:cxx11]" are left out), its source file
    // and its line (0 when unknown).
    static std::string FormatFrame(std::string_view signature, std::string_view file, int nLine);

    // The text by which a stack line names a function given by its qualified name
    // ("ns::Type::Func" gives "ns::Type:Func("): the class, a colon, the name, the parameter list.
    static std::string FrameMarker(std::string_view qualifiedName);

    // ---- Callbacks ------------------------------------------------------------------------

    // True when the callback has no function or its owner has been destroyed. A free function
    // is valid whatever its owner.
    template <class... Args>
    static bool IsDelegateEmpty(const engine::Callback<Args...>& pDelegate) {
        return !pDelegate.IsValid();
    }

    // The valid members of a list of callbacks, in order. Empty when none is valid.
    template <class... Args>
    static std::vector<engine::Callback<Args...>> ClearInvalidDelegate(
        const std::vector<engine::Callback<Args...>>& delegateOld) {
        std::vector<engine::Callback<Args...>> result;
        for (const auto& member : delegateOld) {
            if (!IsDelegateEmpty(member)) result.push_back(member);
        }
        return result;
    }
};

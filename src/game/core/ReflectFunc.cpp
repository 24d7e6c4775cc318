// Sections:
//   Classes             GetTypeFromAssembly, CreateDelegate
//   Signature parsing   splitting a demangled signature into return type, class and name
//   Stack frames        GetStackTrace, FormatFrame, FrameMarker
#include "game/core/ReflectFunc.h"

#include <cstring>
#include <exception>
#include <mutex>
#include <unordered_map>

#include <boost/stacktrace.hpp>

#include "engine/core/EngineLog.h"
#include "engine/core/Guard.h"

// ---- Classes ----------------------------------------------------------------------------------

const engine::ClassInfo* ReflectFunc::GetTypeFromAssembly(const std::string& fullName) {
    return engine::ClassRegistry::Find(fullName);
}

engine::ClassRegistry::StaticFunction ReflectFunc::CreateDelegate(const std::string& strDelegateFullName) {
    const std::size_t dot = strDelegateFullName.rfind('.');
    // A name without a full stop has no class part: no class is found for it.
    const std::string strClassName = dot == std::string::npos ? std::string() : strDelegateFullName.substr(0, dot);
    const std::string strMethodName =
        dot == std::string::npos ? strDelegateFullName : strDelegateFullName.substr(dot + 1);
    const engine::ClassInfo* type = GetTypeFromAssembly(strClassName);
    if (!type) {
        engine::EngineLog::Error("CreateDelegate fail: strClassName=" + strClassName);
        return {};
    }
    const engine::ClassRegistry::StaticFunction* method = engine::ClassRegistry::FindStatic(type->name, strMethodName);
    if (!method) {
        engine::EngineLog::Error("CreateDelegate fail when GetMethod:" + strDelegateFullName);
        return {};
    }
    engine::ClassRegistry::StaticFunction callback = *method;
    if (!callback) {
        engine::EngineLog::Error("CreateDelegate fail when CreateDelegate: " + strDelegateFullName);
        return {};
    }
    return callback;
}

// ---- Signature parsing ------------------------------------------------------------------------

namespace {

bool IsIdentChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsOperatorAt(std::string_view s, std::size_t i) {
    if (s.compare(i, 8, "operator") != 0) return false;
    if (i > 0 && IsIdentChar(s[i - 1])) return false;
    return i + 8 >= s.size() || !IsIdentChar(s[i + 8]);
}

// Calls visit(position) for every character of s[begin, end) that lies outside brackets of any
// kind. The symbol of an operator name ("operator()", "operator<<", "operator bool") is stepped
// over, so that its brackets do not count.
template <class F>
void ForEachTopLevel(std::string_view s, std::size_t begin, std::size_t end, F&& visit) {
    int depth = 0;
    std::size_t i = begin;
    while (i < end) {
        if (depth == 0 && IsOperatorAt(s, i)) {
            i += 8;
            if (i < end && s[i] == ' ') {
                while (i < end && s[i] != '(') ++i;  // conversion, new, delete
            } else if (s.compare(i, 2, "()") == 0 || s.compare(i, 2, "[]") == 0) {
                i += 2;
            } else {
                while (i < end && std::strchr("<>=!+-*/%^&|~,", s[i]) != nullptr) ++i;
            }
            continue;
        }
        char c = s[i];
        switch (c) {
            case '(':
            case '<':
            case '[':
            case '{':
                if (depth == 0) visit(i);
                ++depth;
                break;
            case ')':
            case '>':
            case ']':
            case '}':
                if (depth > 0) --depth;
                break;
            default:
                if (depth == 0) visit(i);
                break;
        }
        ++i;
    }
}

struct SignatureParts {
    std::string strReturnType;   // short name; empty when the signature shows none
    std::string strClass;        // qualified scope of the function; empty when none
    std::size_t nNameBegin = 0;  // where the name (followed by the parameter list) begins
};

SignatureParts SplitSignature(std::string_view s) {
    SignatureParts parts;
    std::size_t paramBegin = std::string_view::npos;
    ForEachTopLevel(s, 0, s.size(), [&](std::size_t i) {
        if (s[i] == '(') paramBegin = i;
    });
    if (paramBegin == std::string_view::npos) paramBegin = s.size();

    std::size_t lastSpace = std::string_view::npos;
    ForEachTopLevel(s, 0, paramBegin, [&](std::size_t i) {
        if (s[i] == ' ') lastSpace = i;
    });
    std::size_t qualBegin = 0;
    if (lastSpace != std::string_view::npos && lastSpace > 0) {
        std::string_view ret = s.substr(0, lastSpace);
        std::size_t retScope = std::string_view::npos;
        ForEachTopLevel(ret, 0, ret.size(), [&](std::size_t i) {
            if (ret[i] == ':' && i + 1 < ret.size() && ret[i + 1] == ':') retScope = i;
        });
        parts.strReturnType = std::string(retScope == std::string_view::npos ? ret : ret.substr(retScope + 2));
        qualBegin = lastSpace + 1;
    } else if (lastSpace == 0) {
        qualBegin = 1;
    }

    std::size_t scope = std::string_view::npos;
    ForEachTopLevel(s, qualBegin, paramBegin, [&](std::size_t i) {
        if (s[i] == ':' && i + 1 < paramBegin && s[i + 1] == ':') scope = i;
    });
    if (scope != std::string_view::npos) {
        parts.strClass = std::string(s.substr(qualBegin, scope - qualBegin));
        parts.nNameBegin = scope + 2;
    } else {
        parts.nNameBegin = qualBegin;
    }
    return parts;
}

// The signature without the compiler's ABI tags ("Name[abi:cxx11](int)" gives "Name(int)").
std::string WithoutAbiTags(std::string_view s) {
    static constexpr std::string_view TAG = "[abi:";
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t at = s.find(TAG, i);
        const std::size_t end = at == std::string_view::npos ? std::string_view::npos : s.find(']', at);
        if (end == std::string_view::npos) {
            out.append(s.substr(i));
            break;
        }
        out.append(s.substr(i, at - i));
        i = end + 1;
    }
    return out;
}

// Resolved stack lines by frame address. Resolving names and lines is slow and the set of
// addresses a program runs through is small. Never destroyed: stacks may be taken during exit.
struct FrameCache {
    std::mutex lock;
    std::unordered_map<const void*, std::string> lines;
};

FrameCache& GetFrameCache() {
    static FrameCache* cache = new FrameCache();
    return *cache;
}

// The stack line of a frame, or empty text for a frame without a function.
std::string FrameLine(const boost::stacktrace::frame& frame) {
    FrameCache& cache = GetFrameCache();
    {
        std::lock_guard<std::mutex> guard(cache.lock);
        auto it = cache.lines.find(frame.address());
        if (it != cache.lines.end()) return it->second;
    }
    std::string line;
    std::string name = frame.name();
    if (!name.empty()) {
        line = ReflectFunc::FormatFrame(name, frame.source_file(), static_cast<int>(frame.source_line()));
    }
    std::lock_guard<std::mutex> guard(cache.lock);
    cache.lines.emplace(frame.address(), line);
    return line;
}

}  // namespace

// ---- Stack frames -----------------------------------------------------------------------------

std::string ReflectFunc::FormatFrame(std::string_view printed, std::string_view file, int nLine) {
    const std::string strSignature = WithoutAbiTags(printed);
    const std::string_view signature = strSignature;
    SignatureParts parts = SplitSignature(signature);
    std::string line;
    line.reserve(signature.size() + file.size() + 16);
    line += parts.strReturnType;
    line += ' ';
    line += parts.strClass;
    line += ':';
    line += signature.substr(parts.nNameBegin);
    line += "(at ";
    for (char c : file) line += (c == '\\') ? '/' : c;
    line += ':';
    line += std::to_string(nLine);
    line += ")\n";
    return line;
}

std::string ReflectFunc::FrameMarker(std::string_view qualifiedName) {
    std::size_t scope = qualifiedName.rfind("::");
    std::string marker;
    if (scope == std::string_view::npos) {
        marker += ':';
        marker += qualifiedName;
    } else {
        marker += qualifiedName.substr(0, scope);
        marker += ':';
        marker += qualifiedName.substr(scope + 2);
    }
    marker += '(';
    return marker;
}

[[gnu::noinline]] std::string ReflectFunc::GetStackTrace(int skipFrame, int nDepth) {
    std::string text;
    // Taken here, in this frame, so that `skipFrame` counts from it (the capture throws nothing).
    const std::size_t skip = skipFrame > 0 ? static_cast<std::size_t>(skipFrame) : 0;
    boost::stacktrace::stacktrace trace(skip, 1024);
    asm volatile("");  // keeps this frame from being folded into its caller's
    std::string error;
    const bool bNamed = engine::Guard::Try(
        [&] {
            std::size_t count = trace.size();
            std::size_t n =
                (nDepth >= 1 && static_cast<std::size_t>(nDepth) <= count) ? static_cast<std::size_t>(nDepth) : count;
            for (std::size_t i = 0; i < n; ++i) {
                const boost::stacktrace::frame& frame = trace[i];
                if (frame.empty()) continue;
                text += FrameLine(frame);
            }
        },
        error);
    if (!bNamed) engine::EngineLog::Error("ReflectFunc.GetStackTrace failed: " + error);
    return text;
}

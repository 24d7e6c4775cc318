// Sections:
//   Entry        constructors, equality, paths, joined lines
//   Block        ParseLines, header and time formats, stack part, UTF-8 repair
#include "game/core/LogInfoEx.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/core/EngineLog.h"
#include "engine/core/Utf8.h"
#include "game/core/LogMgr.h"
#include "game/core/ReflectFunc.h"

namespace {

// Returns a view into the caller's text, so that text must outlive the result. Line ends inside
// the text stay.
std::string_view TrimLineEnds(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// localtime_r fills the caller's own struct, so threads formatting times don't share localtime's
// static buffer.
std::tm LocalTime(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

}  // namespace

// ---- Entry ------------------------------------------------------------------------------------

LogInfoEx::LogInfoEx() : logTime(std::chrono::system_clock::now()) {}

LogInfoEx::LogInfoEx(TimePoint tmLog) : logTime(tmLog) {}

LogInfoEx::LogInfoEx(const LogInfo& info) : LogInfo(info), logTime(std::chrono::system_clock::now()) {}

// The time, the file prefix and the parsed lines don't count. ParseLines fills an empty stack, so
// an entry may stop being equal to its unparsed twin.
bool LogInfoEx::Equals(const LogInfoEx& other) const {
    return eType == other.eType && strLogString == other.strLogString && strStackTrace == other.strStackTrace;
}

bool LogInfoEx::IsEmpty() const { return strLogString.empty() && strStackTrace.empty() && eType == -1; }

std::string LogInfoEx::GetLogPath() const { return LogMgr::Instance().GetLogPathOf(*this); }

// The separator goes before each newline, the last line's included. Before ParseLines has filled
// the lines the result is empty.
std::string LogInfoEx::GetAllLine(std::string_view lineSeparator) const {
    std::string all;
    for (const std::string& line : listLines) {
        all += line;
        all += lineSeparator;
        all += '\n';
    }
    return all;
}

// ---- Block ------------------------------------------------------------------------------------

void LogInfoEx::ParseLines() {
    // Lines are built once: later changes to the text, level or stack don't show in them. An empty
    // entry gets no lines.
    if (IsEmpty() || !listLines.empty()) return;
    listLines.emplace_back(LINE_BEGIN);
    listLines.push_back(FormatHeader(eType, logTime, strLogString));
    if (!strStackTrace.empty()) {
        // Only the line is trimmed and repaired; strStackTrace keeps the text as delivered.
        listLines.push_back(STACK_TAG + ToValidUtf8(TrimLineEnds(strStackTrace)));
    } else {
        // With no stack delivered, the current one is captured and kept in the entry, whole; the
        // logging frames at its top are cut from the lines only.
        strStackTrace = std::string(TrimLineEnds(ReflectFunc::GetStackTrace(0, 0)));
        for (std::string& line : StackPartFromCapture(strStackTrace)) listLines.push_back(std::move(line));
    }
    listLines.emplace_back(LINE_END);
}

std::string LogInfoEx::FormatLogTime(TimePoint tm) {
    using namespace std::chrono;
    // Floor rounds down even for times before the epoch, where a plain cast would round towards
    // zero and leave a negative fraction.
    auto whole = floor<seconds>(tm);
    // Tenths of a millisecond, 0 to 9999: a remainder of 0.3456789 s is 345678900 ns and gives
    // 3456.
    long long tenthMs = duration_cast<nanoseconds>(tm - whole).count() / 100000;
    std::tm local = LocalTime(system_clock::to_time_t(whole));
    char text[32];
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d %04lld", local.tm_hour, local.tm_min, local.tm_sec, tenthMs);
    return text;
}

std::string LogInfoEx::FormatLogDate(TimePoint tm) {
    using namespace std::chrono;
    std::tm local = LocalTime(system_clock::to_time_t(floor<seconds>(tm)));
    char text[32];
    // tm_year counts from 1900 and tm_mon from 0, so 125 and 0 print as 25 and 01.
    std::snprintf(text, sizeof(text), "%02d-%02d-%02d", local.tm_year % 100, local.tm_mon + 1, local.tm_mday);
    return text;
}

std::string LogInfoEx::LevelName(int32_t eType) {
    switch (eType) {
        case static_cast<int32_t>(engine::LogType::Error):
            return "Error";
        case static_cast<int32_t>(engine::LogType::Assert):
            return "Assert";
        case static_cast<int32_t>(engine::LogType::Warning):
            return "Warning";
        case static_cast<int32_t>(engine::LogType::Log):
            return "Log";
        case static_cast<int32_t>(engine::LogType::Exception):
            return "Exception";
        default:
            return "";
    }
}

std::string LogInfoEx::FormatHeader(int32_t eType, TimePoint tm, std::string_view text) {
    std::string name = LevelName(eType);
    std::string header = "===";
    // Pads on the left to the nine letters of "Exception", so the headers line up: "Log" gets six
    // spaces.
    if (name.size() < 9) header.append(9 - name.size(), ' ');
    header += name;
    header += " at [";
    header += FormatLogTime(tm);
    header += "]===: ";
    header += ToValidUtf8(text);
    return header;
}

std::vector<std::string> LogInfoEx::StackPartFromCapture(std::string_view captured) {
    // How a stack line names the engine function that calls log subscribers, and the class part
    // of it: frames of that class right after it are the engine's public log wrappers.
    static const std::string s_strMarker = ReflectFunc::FrameMarker(engine::EngineLog::DISPATCH_MARKER);
    // The marker up to its last colon, after a space: a marker "A::B" gives the tag " A::".
    static const std::string s_strClassTag = [] {
        std::string tag = " ";
        const std::size_t colon = s_strMarker.rfind(':');
        if (colon != std::string::npos) tag.append(s_strMarker, 0, colon + 1);
        return tag;
    }();

    // Views into the captured text, copied only when the lines are made. There is at least one
    // piece, as empty text gives one empty piece.
    std::vector<std::string_view> pieces;
    std::size_t begin = 0;
    while (true) {
        std::size_t end = captured.find('\n', begin);
        if (end == std::string_view::npos) {
            pieces.push_back(captured.substr(begin));
            break;
        }
        pieces.push_back(captured.substr(begin, end - begin));
        begin = end + 1;
    }

    // Index of the first frame to keep. Without a marker it stays 0 and the whole stack is kept;
    // with the marker at 2 and one wrapper at 3 it ends at 4.
    std::size_t keep = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].find(s_strMarker) == std::string_view::npos) continue;
        keep = i + 1;
        while (keep < pieces.size()) {
            // The tag must begin at the frame's first space, so a mention of the class farther
            // along the line doesn't count as a wrapper.
            std::size_t space = pieces[keep].find(' ');
            if (space == std::string_view::npos ||
                pieces[keep].compare(space, s_strClassTag.size(), s_strClassTag) != 0) {
                break;
            }
            ++keep;
        }
        // Only the first frame with the marker counts; a later one, from an outer log call, stays
        // in the stack.
        break;
    }

    std::vector<std::string> lines;
    // Nothing is left after the skipped frames, but the block still gets its stack line, with the
    // bare tag.
    if (keep >= pieces.size()) {
        lines.emplace_back(STACK_TAG);
        return lines;
    }
    // The first kept frame shares its line with the tag; the others get a line each.
    lines.push_back(STACK_TAG + ToValidUtf8(pieces[keep]));
    for (std::size_t i = keep + 1; i < pieces.size(); ++i) lines.push_back(ToValidUtf8(pieces[i]));
    return lines;
}

std::string LogInfoEx::ToValidUtf8(std::string_view text) { return engine::utf8::ToValid(text); }

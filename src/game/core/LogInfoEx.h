// A log entry with its time and the block of lines it is written to the log file as.
//
// Sections:
//   Entry        time, equality, emptiness, copies
//   Block        ParseLines and the pieces it is built from
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/LogInfo.h"

class LogInfoEx : public LogInfo {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    static constexpr const char* LINE_BEGIN = "-------------------- Log Begin --------------------";
    static constexpr const char* LINE_END = "-------------------- Log End --------------------\n";
    static constexpr const char* STACK_TAG = "===Stack===:";
    static constexpr const char* REPEAT_TAG = "RepeatCount:";

    // ---- Entry ----------------------------------------------------------------------------

    // The entry's time is the wall-clock time of construction unless given.
    LogInfoEx();
    explicit LogInfoEx(TimePoint tmLog);
    explicit LogInfoEx(const LogInfo& info);

    // Same level, text and stack trace; the file prefix does not take part.
    bool Equals(const LogInfoEx& other) const;
    // No text, no stack trace and no level.
    bool IsEmpty() const;
    LogInfoEx Clone() const { return *this; }

    void SetTimeNow() { logTime = std::chrono::system_clock::now(); }
    void SetLogTime(TimePoint tmLog) { logTime = tmLog; }
    TimePoint GetLogTime() const { return logTime; }
    const std::vector<std::string>& GetLines() const { return listLines; }
    // The file this entry goes to, by the process log manager's rules.
    std::string GetLogPath() const;
    // Every line of the block, each followed by lineSeparator and a line feed.
    std::string GetAllLine(std::string_view lineSeparator) const;

    // ---- Block ----------------------------------------------------------------------------

    // Builds the block once: begin line, header, stack part, end line. An entry without a stack
    // gets the stack of the calling thread, starting at the code that logged it.
    void ParseLines();

    // "HH:mm:ss ffff" (the fraction in units of 0.1 ms) and "yy-MM-dd", in local time.
    static std::string FormatLogTime(TimePoint tm);
    static std::string FormatLogDate(TimePoint tm);
    // The level's name ("Error" ... "Exception"), empty for a value without one.
    static std::string LevelName(int32_t eType);
    // The header line: level right-aligned in 9 characters, time and text.
    static std::string FormatHeader(int32_t eType, TimePoint tm, std::string_view text);
    // The stack part made from a captured stack: the frames of the log machinery up to and
    // including the engine's log-dispatch frame are cut; the first line carries the stack tag.
    static std::vector<std::string> StackPartFromCapture(std::string_view captured);
    // Text with every byte that is not part of a well-formed UTF-8 sequence replaced by U+FFFD.
    static std::string ToValidUtf8(std::string_view text);

    std::vector<std::string> listLines;
    TimePoint logTime;
};

// The engine log: five levels, any-thread subscribers called on the logging thread, stack traces
// with file and line, and an echo to stderr.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogType : int { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

const char* LogTypeName(LogType type);

class EngineLog {
public:
    // Called on the thread that logged, for every entry. The stack text has one frame a line,
    // starting at the code that logged (the log machinery's own frames are cut).
    using Subscriber = std::function<void(const std::string& text, const std::string& stack, LogType type)>;

    // Marker naming the dispatch frame; frames up to and including it are cut from stacks.
    static constexpr std::string_view DISPATCH_MARKER = "engine::EngineLog::Dispatch";

    static int Subscribe(Subscriber subscriber);
    // Returns once no other thread is inside the subscriber; it is not called again after that.
    // Do not call it holding a lock the subscriber takes.
    static void Unsubscribe(int id);
    // The levels for which a subscriber needs the stack text (bit 1 << level; all by default).
    // An entry whose level no subscriber asks a stack for is delivered with an empty stack, which
    // spares the symbol look-up.
    static constexpr uint32_t ALL_LEVELS = 0x1F;
    static constexpr uint32_t LevelBit(LogType type) { return 1u << static_cast<int>(type); }
    static void SetStackLevels(int id, uint32_t levelMask);

    static void Write(LogType type, std::string_view text);
    static void Log(std::string_view text) { Write(LogType::Log, text); }
    static void Warning(std::string_view text) { Write(LogType::Warning, text); }
    static void Error(std::string_view text) { Write(LogType::Error, text); }
    static void Exception(std::string_view text) { Write(LogType::Exception, text); }
    static void Assert(std::string_view text) { Write(LogType::Assert, text); }

    static void SetEchoToStderr(bool echo);
    // Lowest level echoed to stderr (Error = most severe). Tests keep stderr quiet with this.
    static void SetEchoLevel(LogType least);

    // The caller's stack, `skip` frames above the caller, one frame a line: "func (at file:line)".
    static std::string CaptureStack(int skip = 0);

private:
    static void Dispatch(LogType type, std::string_view text);
};

}  // namespace engine

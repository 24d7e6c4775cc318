// Calls into code the caller does not control (hooks, callbacks, handlers, library parsers): an
// exception thrown there is caught here, so that one failing piece never stops the frame or the
// pieces after it. Every catch of the engine and the game goes through this one helper.
//
//   Guard::Run(context, fn)   logs a throw at exception level as "<context> failed: <what>"
//   Guard::Try(fn, error)     hands the throw's text to the caller, which reports it its own way
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

class Guard {
public:
    // The text for a throw of anything that is not a std::exception.
    static constexpr std::string_view UNKNOWN = "unknown exception";

    // Runs fn; true when it returned, false (with the log line) when it threw.
    template <class F>
    static bool Run(std::string_view context, F&& fn) noexcept {
        try {
            std::forward<F>(fn)();
            return true;
        } catch (...) {
            LogFailure(context, std::current_exception());
            return false;
        }
    }

    // Runs fn; when it throws, `error` gets the throw's text and nothing is logged.
    template <class F>
    static bool Try(F&& fn, std::string& error) noexcept {
        try {
            std::forward<F>(fn)();
            return true;
        } catch (...) {
            error = Describe(std::current_exception());
            return false;
        }
    }

    // The text of a caught exception: what() of a std::exception, else UNKNOWN.
    static std::string Describe(const std::exception_ptr& e) noexcept;
    // Logs "<context> failed: <text of e>" at exception level.
    static void LogFailure(std::string_view context, const std::exception_ptr& e) noexcept;
};

}  // namespace engine

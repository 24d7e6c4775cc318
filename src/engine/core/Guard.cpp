#include "engine/core/Guard.h"

#include "engine/core/EngineLog.h"

namespace engine {

std::string Guard::Describe(const std::exception_ptr& e) noexcept {
    try {
        try {
            if (e) std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            return ex.what();
        } catch (...) {}
        return std::string(UNKNOWN);
    } catch (...) {
        return {};  // no memory even for the text
    }
}

void Guard::LogFailure(std::string_view context, const std::exception_ptr& e) noexcept {
    try {
        std::string text(context);
        text += " failed: ";
        text += Describe(e);
        EngineLog::Exception(text);
    } catch (...) {
        // Nothing is left to report with.
    }
}

}  // namespace engine

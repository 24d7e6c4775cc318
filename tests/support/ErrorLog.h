// Collects the entries of one level (errors unless told) of the engine log while alive, and keeps
// stderr quiet.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/core/EngineLog.h"

namespace testsupport {

class ErrorLog {
public:
    explicit ErrorLog(engine::LogType level = engine::LogType::Error) {
        engine::EngineLog::SetEchoToStderr(false);
        m_nId = engine::EngineLog::Subscribe(
            [this, level](const std::string& text, const std::string&, engine::LogType type) {
                if (type != level) return;
                std::lock_guard<std::mutex> guard(m_lock);
                m_listTexts.push_back(text);
            });
    }
    ~ErrorLog() {
        engine::EngineLog::Unsubscribe(m_nId);
        engine::EngineLog::SetEchoToStderr(true);
    }
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;
    std::vector<std::string> Texts() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_listTexts;
    }

private:
    int m_nId = 0;
    std::mutex m_lock;
    std::vector<std::string> m_listTexts;
};

}  // namespace testsupport

// One engine log entry as the log manager sees it: level, message, target file prefix and stack.
#pragma once

#include <cstdint>
#include <string>

class LogInfo {
public:
    // Level of the entry (engine::LogType as a number); -1 stands for any level in a filter.
    int32_t eType = -1;
    std::string strLogString;
    // File name prefix the entry is to be written to; empty means the default prefix.
    std::string strLogFile;
    // Stack as delivered, one frame a line.
    std::string strStackTrace;
};

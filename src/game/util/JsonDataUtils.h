// Reads JSON files into documents: plain paths (a "file://" in front is dropped) and addresses
// that only the engine's URL loader can read (files inside a phone's application package,
// "jar:file" addresses). The result is a null document when there is nothing to give; problems go
// to the engine log at error level and nothing is raised.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

class JsonDataUtils {
public:
    // Real-time seconds ReadFileWWW waits for its load.
    static constexpr double WWW_TIME_OUT_SECONDS = 30.0;

    JsonDataUtils() = delete;

    // ReadFileWWW for "jar:file" addresses, ReadFileStream for anything else.
    static nlohmann::json ReadFromFile(const std::string& strFullPath);
    // A plain file; a missing file gives null without a log.
    static nlohmann::json ReadFileStream(const std::string& strFullPath);
    // Through the URL loader, blocking the calling frame until the load ends or the time-out has
    // passed. Completions of other loads that become ready meanwhile are delivered too.
    static nlohmann::json ReadFileWWW(const std::string& strFullPath);
    static nlohmann::json ReadFileWWW(const std::string& strFullPath, double fTimeOutSeconds);
    // The path unchanged when it holds "jar:file" or "file://"; otherwise "file://" + path.
    static std::string GetWWWPath(const std::string& strFullPath);
};

// Reads JSON files into documents: plain paths (a "file://" in front is dropped) and addresses
// that only the engine's URL loader can read (files inside a phone's application package,
// "jar:file" addresses). The result is a null document when there is nothing to give; problems go
// to the engine log at error level and nothing is raised.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Callback.h"

namespace engine {
class UrlLoader;
}

class JsonDataUtils {
public:
    // Real-time seconds ReadFileWWW waits for its load.
    static constexpr double WWW_TIME_OUT_SECONDS = 30.0;

    JsonDataUtils() = delete;

    // ReadFileWWW for "jar:file" addresses, ReadFileStream for anything else.
    static nlohmann::json ReadFromFile(const std::string& strFullPath);
    // A plain file; a missing file gives null without a log.
    static nlohmann::json ReadFileStream(const std::string& strFullPath);
    using ReadCallback = engine::Callback<const nlohmann::json&>;

    // Through the URL loader, blocking the calling frame until the load ends or the time-out has
    // passed. Completions of other loads that become ready meanwhile are delivered too. Where a
    // wait cannot see a load end (the browser, UrlLoader::CanWaitInPlace), it does not wait: what
    // the first poll does not deliver (a web address) is cancelled, logged and gives null; files
    // are read at once.
    static nlohmann::json ReadFileWWW(const std::string& strFullPath);
    static nlohmann::json ReadFileWWW(const std::string& strFullPath, double fTimeOutSeconds);
    // The same read without waiting: `onRead` gets the document (null when there is none, logged
    // as above) from the frame loop's poll once the load has ended or the time-out (more than 0)
    // has passed; never inside this call. Cancelling the returned load drops the call.
    static std::shared_ptr<engine::UrlLoader> ReadFileWWWAsync(const std::string& strFullPath, ReadCallback onRead,
                                                               double fTimeOutSeconds = WWW_TIME_OUT_SECONDS);
    // The path unchanged when it holds "jar:file" or "file://"; otherwise "file://" + path.
    static std::string GetWWWPath(const std::string& strFullPath);
};

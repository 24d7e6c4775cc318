/*
 * Turns the text behind a path or address into a JSON document, with null as the answer to a
 * failure. Plain files are read through TextModifier, "jar:file" addresses through the URL loader.
 * The loader route either polls inside the call or answers through a callback; both hand a load
 * that did not time out to DocumentOf, which looks at the loader's error before it parses.
 */
#include "game/util/JsonDataUtils.h"

#include <chrono>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <thread>

#include "engine/core/EngineLog.h"
#include "engine/net/UrlLoader.h"
#include "engine/platform/HttpTransfer.h"
#include "game/util/TextModifier.h"

namespace {

using Clock = std::chrono::steady_clock;

void LogFormatError(const std::string& path) { engine::EngineLog::Error("Error file format! Path:" + path); }

// `part` must not be empty: an empty text is found at every position, so the loop would not end.
// The search resumes where the text was cut, which also catches copies standing back to back.
std::string RemoveAll(std::string text, const std::string& part) {
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.erase(at, part.size());
    return text;
}

std::string NumberText(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

void LogTimeOut(const std::string& path, double fTimeOutSeconds) {
    engine::EngineLog::Error("ReadFileWWW fail, FullPath=" + path + ", TimeOut=" + NumberText(fTimeOutSeconds));
}

// The document of a load that has ended; its error, or a text that gives no document, is logged.
nlohmann::json DocumentOf(const engine::UrlLoader& loader, const std::string& path) {
    if (!loader.GetError().empty()) {
        engine::EngineLog::Error(loader.GetError());
        return nullptr;
    }
    // The last argument turns exceptions off, so text that is not JSON comes back as a discarded
    // value instead of a throw.
    nlohmann::json document = nlohmann::json::parse(loader.GetText(), nullptr, false);
    if (document.is_discarded()) {
        LogFormatError(path);
        return nullptr;
    }
    // A text that is just the literal null parses well, but callers cannot tell it from a failure,
    // so it is logged as well.
    if (document.is_null()) LogFormatError(path);
    return document;
}

}  // namespace

nlohmann::json JsonDataUtils::ReadFromFile(const std::string& strFullPath) {
    if (strFullPath.find("jar:file") != std::string::npos) return ReadFileWWW(strFullPath);
    return ReadFileStream(strFullPath);
}

nlohmann::json JsonDataUtils::ReadFileStream(const std::string& strFullPath) {
    std::string path = RemoveAll(strFullPath, "file://");
    // Passing an error code keeps the check from throwing; a path that cannot be examined counts
    // as not being a file.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
    std::string text;
    if (!TextModifier::ReadAllText(path, text)) {
        LogFormatError(path);
        return nullptr;
    }
    nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        LogFormatError(path);
        return nullptr;
    }
    if (document.is_null()) LogFormatError(path);
    return document;
}

nlohmann::json JsonDataUtils::ReadFileWWW(const std::string& strFullPath) {
    return ReadFileWWW(strFullPath, WWW_TIME_OUT_SECONDS);
}

nlohmann::json JsonDataUtils::ReadFileWWW(const std::string& strFullPath, double fTimeOutSeconds) {
    Clock::time_point start = Clock::now();
    // The wait below is the only time limit, so the message names the right one.
    engine::UrlLoadOptions options;
    options.timeoutSeconds = 0;
    std::shared_ptr<engine::UrlLoader> loader = engine::UrlLoader::Load(strFullPath, options);
    auto limit = std::chrono::duration<double>(fTimeOutSeconds);
    // In the browser a fetch ends only once this frame has returned: waiting would only freeze it.
    const bool bCanWait = engine::UrlLoader::CanWaitInPlace();
    while (true) {
        // Polling comes before the tests below, so a load gets one chance to finish even with a
        // time-out of 0.
        engine::UrlLoader::PollAll();
        if (loader->IsDone() || !bCanWait || Clock::now() - start >= limit) break;
        // The short sleep keeps the wait from occupying a whole processor core.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Asked again because the loop has three ways out; a load that finished in the very round the
    // time ran out still counts as read.
    if (!loader->IsDone()) {
        loader->Cancel();
        if (!bCanWait) {
            engine::EngineLog::Error("ReadFileWWW cannot wait here, FullPath=" + strFullPath +
                                     " (ReadFileWWWAsync reads it between frames)");
            return nullptr;
        }
        LogTimeOut(strFullPath, fTimeOutSeconds);
        return nullptr;
    }
    return DocumentOf(*loader, strFullPath);
}

std::shared_ptr<engine::UrlLoader> JsonDataUtils::ReadFileWWWAsync(const std::string& strFullPath, ReadCallback onRead,
                                                                   double fTimeOutSeconds) {
    engine::UrlLoadOptions options;
    options.timeoutSeconds = static_cast<float>(fTimeOutSeconds);
    std::shared_ptr<engine::UrlLoader> loader = engine::UrlLoader::Load(strFullPath, options);
    // The captures are copies, because the callback runs after this call has returned. A time-out
    // is recognised by comparing error texts, so the seconds must be cast to float there just as
    // they are for the options.
    loader->OnComplete([strFullPath, fTimeOutSeconds, onRead](engine::UrlLoader& done) {
        // The loader's own limit is this read's time-out, named as the waiting read names it.
        if (fTimeOutSeconds > 0 &&
            done.GetError() == engine::HttpTimeoutText(static_cast<float>(fTimeOutSeconds), strFullPath)) {
            LogTimeOut(strFullPath, fTimeOutSeconds);
            onRead(nullptr);
            return;
        }
        onRead(DocumentOf(done, strFullPath));
    });
    return loader;
}

std::string JsonDataUtils::GetWWWPath(const std::string& strFullPath) {
    if (strFullPath.find("jar:file") != std::string::npos || strFullPath.find("file://") != std::string::npos)
        return strFullPath;
    return "file://" + strFullPath;
}

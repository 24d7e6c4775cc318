// The log manager: takes every engine log entry on whatever thread logs it, tests it against a
// list of conditions, and has a writer thread append the entries the conditions select to daily
// files "Log/<prefix> <yy-MM-dd>.txt" in the data folder.
//
// Sections:
//   Instance        the process instance and test instances
//   Conditions      filters and their callbacks
//   Capture         the engine log subscription and the hand-over to the writer
//   Writer          paths, write passes, the writer thread
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/platform/Worker.h"
#include "game/core/ConditionAndCallBack.h"
#include "game/core/LogInfo.h"
#include "game/core/LogInfoEx.h"

class LogMgr {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using Clock = std::function<TimePoint()>;

    static constexpr const char* DEFAULT_LOG_FILE = "LOG";
    static constexpr int WRITE_PERIOD_MS = 500;

    struct Options {
        std::string strDataFolder;  // the Log folder is made inside it
        Clock fnClock;              // empty: the system clock
        std::chrono::milliseconds tmPeriod{WRITE_PERIOD_MS};
        bool bStartWriter = true;  // false: passes run only through DumpLogToFile
        bool bSubscribe = true;    // false: entries come only through HandleLog
    };

    // ---- Instance -------------------------------------------------------------------------

    // Makes sure the process instance exists. Called once by the engine after the start scene
    // has loaded.
    static void InitInstance();
    // The process instance (data folder of the platform), made on first use. Destroyed at exit,
    // which writes whatever is still queued.
    static LogMgr& Instance();

    explicit LogMgr(Options options);
    // Unsubscribes, waits for entries being handled, stops and joins the writer thread, then
    // runs a last write pass on this thread.
    ~LogMgr();
    LogMgr(const LogMgr&) = delete;
    LogMgr& operator=(const LogMgr&) = delete;

    // ---- Conditions -----------------------------------------------------------------------

    // A condition with the level, text, file prefix and stack of logInfo that writes matching
    // entries to the log file of that prefix.
    void AddLogConditionInfo(const LogInfo& logInfo);
    void SetDefaultLogFile(const std::string& sLogFileName);
    std::string GetDefaultLogFile() const;
    bool GetEnableWriteFile() const { return m_bEnableWriteFile.load(); }
    void SetEnableWriteFile(bool bEnable) { m_bEnableWriteFile.store(bEnable); }
    // Adds objCondition with DebugBreak as its callback; an empty filter adds nothing.
    void AddDebugBreakCondition(ConditionAndCallBack objCondition);
    void DelDebugBreakCondition(ConditionAndCallBack objCondition);
    // Pauses in an attached debugger; without one nothing happens.
    static void DebugBreak(const LogInfoEx& objLogInfo);

    // Appends a condition unless it is empty, has no callback, or an equal one is listed.
    void AddCallBackCondition(const ConditionAndCallBack& objCondition);
    // Removes every listed condition equal to objCondition.
    void DelCallBackCondition(const ConditionAndCallBack& objCondition);
    std::vector<ConditionAndCallBack> GetConditions() const;

    // ---- Capture --------------------------------------------------------------------------

    // One engine log entry, on the thread that logged it.
    void HandleLog(const std::string& logString, const std::string& stackTrace, engine::LogType type);
    // Calls the callback of every matching condition, each inside its own guard; a condition
    // prefix makes the callback get a copy carrying that prefix. Invalid callbacks are dropped.
    void CheckAndCallBack(const LogInfoEx& objLogInfo);
    // The callback of the file conditions: queues the entry for the writer.
    void MarkAsWriteFile(const LogInfoEx& objLogInfo);
    // Builds the entry's block on the calling thread and queues it.
    void CacheLogInfo(LogInfoEx objLogInfo);

    // ---- Writer ---------------------------------------------------------------------------

    // "<data folder>/Log/<prefix> .txt", cached by prefix.
    std::string GetLogPathPrefix(const std::string& strFileNamePrefix);
    // The template with today's date "yy-MM-dd" before its last full stop.
    std::string GetLogPath(const std::string& strFileNamePrefix);
    // The path of an entry: its own prefix, or the default one.
    std::string GetLogPathOf(const LogInfoEx& objLogInfo);
    // One write pass. False when it failed; the unwritten entries are then kept for the next.
    bool DumpLogToFile();
    // (Re)starts the writer thread.
    void InitProcessThread();
    // Entries queued or kept by the writer and not yet written.
    std::size_t GetPendingCount() const;

private:
    class StreamWriter;
    using WriterMap = std::unordered_map<std::string, std::unique_ptr<StreamWriter>>;

    void RegisterLogCallback();
    void UnRegisterLogCallback();
    void InitLogCallBackCondition();
    void AddLogConditionInfo(engine::LogType level);
    void UpdateDumpCache();
    // The pass's writer for a path, opened on first use; none for an empty path. Sets
    // strError when the folder or the file cannot be opened.
    StreamWriter* GetStreamWriter(const std::string& strFilePath, WriterMap& writers, std::string& strError);
    bool WritePass(std::string& strError);
    void StopProcessThread();
    void WriterPass();
    TimePoint Now() const { return m_fnClock ? m_fnClock() : std::chrono::system_clock::now(); }

    const std::string m_strDataFolder;
    const Clock m_fnClock;
    const std::chrono::milliseconds m_tmPeriod;

    // Conditions: copied on change, so that a check walks a snapshot without holding the lock.
    mutable std::mutex m_objConditionLock;
    std::shared_ptr<const std::vector<ConditionAndCallBack>> m_listCallBackCondition;

    // Paths: the default prefix and the template cache, read by the writer and by any caller.
    mutable std::mutex m_objPathLock;
    std::string m_sDefaultLogFile;
    std::unordered_map<std::string, std::string> m_dictPath;

    std::atomic<bool> m_bEnableWriteFile{true};

    // Hand-over from the logging threads.
    mutable std::mutex m_objLogCacheLock;
    std::deque<LogInfoEx> m_queLogCache_MainThread;

    // Writer side: one pass at a time (the writer thread, the final pass, or a direct call).
    mutable std::mutex m_objPassLock;
    std::vector<LogInfoEx> m_listLogCache;
    std::string m_strLastPassFailure;

    // The writer: its own thread, or passes from the frame loop where there are no threads.
    engine::Worker m_writer;

    // The engine may still call a copy of the subscriber after unsubscribing returns; the gate,
    // shared with that copy, lets destruction shut the door and wait for calls already inside.
    struct HandlerGate {
        std::atomic<bool> bClosed{false};
        std::atomic<int> nActive{0};
    };
    int m_nSubscription = 0;
    void UpdateStackLevels();
    std::shared_ptr<HandlerGate> m_pHandlerGate;
};

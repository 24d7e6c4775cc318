// Sections:
//   Helpers         failure reports, entry hashing, the file writer
//   Instance        process instance, construction, shutdown
//   Conditions      registration and the start-up conditions
//   Capture         HandleLog, CheckAndCallBack, the hand-over
//   Writer          paths, write passes, the writer thread
#include "game/core/LogMgr.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>

#include "engine/core/Guard.h"
#include "engine/platform/Platform.h"
#include "game/core/ReflectFunc.h"

// ---- Helpers ----------------------------------------------------------------------------------

namespace {

// Set while this thread reports a failure of the log machinery. The report is itself an entry
// that comes back through HandleLog; should handling it fail as well, that second failure is not
// reported, so one failure gives one report and never a chain of them.
thread_local bool t_bReportingFailure = false;

// The flag belongs to the thread, so a report under way on one thread does not mute a failure on
// another.
void ReportHandlerFailure(const std::string& text) {
    if (t_bReportingFailure) return;
    t_bReportingFailure = true;
    std::string ignored;  // nothing is left to report a failing report with
    engine::Guard::Try([&] { engine::EngineLog::Error(text); }, ignored);
    t_bReportingFailure = false;
}

// Mixes value into seed so that the order of the parts counts: text followed by stack normally
// gives another key than the same two swapped. With seed 0 and value 1 the result is
// 0x9e3779b97f4a7c16.
std::size_t Combine(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// Hash key over the entries of one pass, by LogInfoEx equality (level, text, stack).
struct EntryKey {
    // Borrowed from m_listLogCache, which must not grow or be cleared while the map is still
    // searched.
    const LogInfoEx* pEntry;
    // Computed once by WritePass from the same three fields that Equals compares. Equal entries
    // must give equal hashes, or they would land in separate groups.
    std::size_t nHash;
};
struct EntryKeyHash {
    std::size_t operator()(const EntryKey& key) const { return key.nHash; }
};
// Settles hash collisions by comparing the entries themselves. The file prefix is not compared, so
// equal entries bound for different files still share a group.
struct SameEntry {
    bool operator()(const EntryKey& a, const EntryKey& b) const { return a.pEntry->Equals(*b.pEntry); }
};

std::string Reason(int error) { return std::strerror(error); }

}  // namespace

// Appends to one file for the length of a pass. Write errors (a full disk shows at the flush)
// are reported, never ignored.
class LogMgr::StreamWriter {
public:
    // Append mode creates a missing file and keeps what an existing one holds. errno is zeroed
    // first so that the message cannot quote a value left over from an earlier call.
    static std::unique_ptr<StreamWriter> Open(const std::string& strPath, std::string& strError) {
        errno = 0;
        std::FILE* file = std::fopen(strPath.c_str(), "ab");
        if (!file) {
            strError = "cannot open " + strPath + ": " + Reason(errno);
            return nullptr;
        }
        // The constructor is private, so std::make_unique could not reach it.
        return std::unique_ptr<StreamWriter>(new StreamWriter(file, strPath));
    }

    // Closes the file when Close was not reached, for example when an exception leaves WritePass.
    // Close sets the pointer to null, so the file is never closed twice.
    ~StreamWriter() {
        if (m_pFile) std::fclose(m_pFile);
    }

    // Success means only that stdio took the bytes; they may still sit in its buffer, so the data
    // counts as written only after Close has succeeded.
    bool Write(const std::string& data, std::string& strError) {
        errno = 0;
        if (std::fwrite(data.data(), 1, data.size(), m_pFile) != data.size()) {
            strError = "cannot write " + m_strPath + ": " + Reason(errno);
            return false;
        }
        return true;
    }

    // Call it once at most, and no Write after it: the file pointer is null from then on.
    bool Close(std::string& strError) {
        errno = 0;
        // ferror also brings up an error left by an earlier write, even when this flush has
        // nothing more to do.
        bool bOk = std::fflush(m_pFile) == 0 && !std::ferror(m_pFile);
        int flushError = errno;
        errno = 0;
        // fclose stands on the left of && so that it runs even after a failed flush. The other way
        // round, the short circuit would skip it and the handle would be lost.
        bOk = (std::fclose(m_pFile) == 0) && bOk;
        m_pFile = nullptr;
        // The first error of a pass wins: text set by a failed write or by another file is kept.
        if (!bOk && strError.empty()) {
            // The flush error was saved before fclose could change errno, and it takes precedence
            // as the earlier cause.
            strError = "cannot write " + m_strPath + ": " + Reason(flushError ? flushError : errno);
        }
        return bOk;
    }

private:
    StreamWriter(std::FILE* file, std::string strPath) : m_pFile(file), m_strPath(std::move(strPath)) {}
    std::FILE* m_pFile;
    std::string m_strPath;
};

// ---- Instance ---------------------------------------------------------------------------------

void LogMgr::InitInstance() { Instance(); }

LogMgr& LogMgr::Instance() {
    // Initialisation of a local static is thread safe: threads that arrive during the first call
    // wait for it to finish. Everything but the data folder keeps its Options default, so the
    // writer and the subscription are both on.
    static LogMgr s_instance([] {
        Options options;
        options.strDataFolder = engine::Platform::GetDataFolder();
        return options;
    }());
    return s_instance;
}

// The condition list starts empty but not null, because subscribed threads may enter
// CheckAndCallBack before the first condition is added. The gate must exist before
// RegisterLogCallback copies it into the subscriber.
LogMgr::LogMgr(Options options)
    : m_strDataFolder(std::move(options.strDataFolder)),
      m_fnClock(std::move(options.fnClock)),
      m_tmPeriod(options.tmPeriod),
      m_listCallBackCondition(std::make_shared<const std::vector<ConditionAndCallBack>>()),
      m_sDefaultLogFile(DEFAULT_LOG_FILE),
      m_pHandlerGate(std::make_shared<HandlerGate>()) {
    GetLogPath(m_sDefaultLogFile);  // primes the path cache
    if (options.bSubscribe) RegisterLogCallback();
    if (options.bStartWriter) InitProcessThread();
    InitLogCallBackCondition();
}

// The order matters: shut the gate, unsubscribe, wait for handlers, stop the writer, then dump.
// Each step ends a source of entries or passes, so the last pass finds a queue that the subscriber
// no longer fills.
LogMgr::~LogMgr() {
    m_pHandlerGate->bClosed.store(true);
    UnRegisterLogCallback();
    // An entry delivered just before the unsubscription may still be on its way on another thread.
    std::atomic<int>& active = m_pHandlerGate->nActive;
    // wait returns once the value differs from n, which need not mean zero. With two handlers
    // inside, the count goes from 2 to 1, the loop reads 1 and waits again until it reads 0.
    for (int n = active.load(); n != 0; n = active.load()) active.wait(n);
    StopProcessThread();
    DumpLogToFile();
}

// ---- Conditions -------------------------------------------------------------------------------

void LogMgr::InitLogCallBackCondition() {
    AddLogConditionInfo(engine::LogType::Error);
    AddLogConditionInfo(engine::LogType::Exception);
    AddLogConditionInfo(engine::LogType::Assert);
}

void LogMgr::AddLogConditionInfo(engine::LogType level) {
    LogInfoEx filter;
    filter.eType = static_cast<int32_t>(level);
    AddCallBackCondition(
        ConditionAndCallBack(std::move(filter), ConditionAndCallBack::CallBack(this, &LogMgr::MarkAsWriteFile)));
}

void LogMgr::AddLogConditionInfo(const LogInfo& logInfo) {
    AddCallBackCondition(
        ConditionAndCallBack(LogInfoEx(logInfo), ConditionAndCallBack::CallBack(this, &LogMgr::MarkAsWriteFile)));
}

// The default prefix is looked up during the write pass, not when an entry is queued. Entries
// without a prefix that are still waiting therefore go to the new file.
void LogMgr::SetDefaultLogFile(const std::string& sLogFileName) {
    std::lock_guard<std::mutex> guard(m_objPathLock);
    m_sDefaultLogFile = sLogFileName;
}

std::string LogMgr::GetDefaultLogFile() const {
    std::lock_guard<std::mutex> guard(m_objPathLock);
    return m_sDefaultLogFile;
}

void LogMgr::AddDebugBreakCondition(ConditionAndCallBack objCondition) {
    // The parameter is a copy, so the caller's condition keeps its own callback. Whatever callback
    // it came with is dropped before the filter is tested.
    objCondition.pCallBack = {};
    if (objCondition.IsEmpty()) return;
    objCondition.pCallBack = ConditionAndCallBack::CallBack(&LogMgr::DebugBreak);
    AddCallBackCondition(objCondition);
}

// Builds the condition the same way AddDebugBreakCondition does, so the caller passes only the
// filter and need not know the callback.
void LogMgr::DelDebugBreakCondition(ConditionAndCallBack objCondition) {
    objCondition.pCallBack = {};
    if (objCondition.IsEmpty()) return;
    objCondition.pCallBack = ConditionAndCallBack::CallBack(&LogMgr::DebugBreak);
    DelCallBackCondition(objCondition);
}

void LogMgr::DebugBreak(const LogInfoEx&) {
    // A trap stops an attached debugger; without a tracer it would end the process instead.
    std::ifstream status("/proc/self/status");
    std::string line;
    // If the status file cannot be opened, the first getline fails and the method returns without
    // a signal.
    while (std::getline(status, line)) {
        if (line.rfind("TracerPid:", 0) != 0) continue;
        // "TracerPid:" is 10 characters long, so the number starts after it and atoi skips the
        // tab. A value of 0 means no tracer; for 4321 the signal is raised.
        if (std::atoi(line.c_str() + 10) != 0) std::raise(SIGTRAP);
        return;
    }
}

// Copy on write: the new list is built aside and then swapped in, so snapshots held by running
// checks never change.
void LogMgr::AddCallBackCondition(const ConditionAndCallBack& objCondition) {
    if (objCondition.IsCallBackEmpty() || objCondition.IsEmpty()) return;
    std::lock_guard<std::mutex> guard(m_objConditionLock);
    // The search and the swap happen under one lock; otherwise two threads adding equal conditions
    // could both find none and both append.
    for (const ConditionAndCallBack& listed : *m_listCallBackCondition) {
        if (listed.IsEqual(objCondition)) return;
    }
    auto list = std::make_shared<std::vector<ConditionAndCallBack>>(*m_listCallBackCondition);
    list->push_back(objCondition);
    m_listCallBackCondition = std::move(list);
    UpdateStackLevels();
}

void LogMgr::DelCallBackCondition(const ConditionAndCallBack& objCondition) {
    if (objCondition.IsEmpty()) return;
    std::lock_guard<std::mutex> guard(m_objConditionLock);
    auto list = std::make_shared<std::vector<ConditionAndCallBack>>(*m_listCallBackCondition);
    auto removed = std::remove_if(list->begin(), list->end(),
                                  [&](const ConditionAndCallBack& listed) { return listed.IsEqual(objCondition); });
    // Nothing matched, so the copy is discarded and the current list stays in place.
    if (removed == list->end()) return;
    list->erase(removed, list->end());
    m_listCallBackCondition = std::move(list);
    UpdateStackLevels();
}

// Only levels that some condition can match need a stack from the engine log (symbolising a stack
// is the dearest part of an entry). Called with the condition lock held.
void LogMgr::UpdateStackLevels() {
    // Zero stands for no subscription, so there is no subscriber to set levels for.
    // RegisterLogCallback calls this again once it has an id.
    if (m_nSubscription == 0) return;
    uint32_t mask = 0;
    for (const ConditionAndCallBack& c : *m_listCallBackCondition) {
        int level = static_cast<int>(c.objCondition.eType);
        // A negative level in a filter stands for any level and turns on all bits. Filters for
        // Error and Assert alone give just those two bits.
        mask |= level < 0 ? engine::EngineLog::ALL_LEVELS
                          : engine::EngineLog::LevelBit(static_cast<engine::LogType>(level));
    }
    engine::EngineLog::SetStackLevels(m_nSubscription, mask);
}

std::vector<ConditionAndCallBack> LogMgr::GetConditions() const {
    std::lock_guard<std::mutex> guard(m_objConditionLock);
    return *m_listCallBackCondition;
}

// ---- Capture ----------------------------------------------------------------------------------

void LogMgr::RegisterLogCallback() {
    // Drops an earlier subscription first; with two in place each entry would be handled twice.
    UnRegisterLogCallback();
    m_nSubscription = engine::EngineLog::Subscribe(
        [this, gate = m_pHandlerGate](const std::string& text, const std::string& stack, engine::LogType type) {
            // Counts this call in for as long as it runs, and counts it out in the destructor so
            // that leaving by an exception does it too.
            struct Inside {
                std::atomic<int>& count;
                explicit Inside(std::atomic<int>& n) : count(n) { ++count; }
                ~Inside() {
                    --count;
                    // Wakes the destructor waiting on this count. The subscriber holds its own
                    // reference to the gate, so the count still exists even if the manager has
                    // gone by now.
                    count.notify_all();
                }
            } inside(gate->nActive);
            // The count was raised before this test, and the destructor closes the gate before it
            // reads the count. So either this call sees the gate closed, or the destructor sees
            // the call and waits. The manager is touched only while the gate is open.
            if (!gate->bClosed.load()) HandleLog(text, stack, type);
        });
    std::lock_guard<std::mutex> guard(m_objConditionLock);
    UpdateStackLevels();
}

void LogMgr::UnRegisterLogCallback() {
    if (m_nSubscription == 0) return;
    engine::EngineLog::Unsubscribe(m_nSubscription);
    // Cleared so that a second call, such as the destructor's after an earlier removal, does
    // nothing.
    m_nSubscription = 0;
}

// Runs entirely on the logging thread. The time comes from Now(), so a clock given in Options also
// stamps the entries.
void LogMgr::HandleLog(const std::string& logString, const std::string& stackTrace, engine::LogType type) {
    std::string error;
    const bool bHandled = engine::Guard::Try(
        [&] {
            LogInfoEx objLogInfo(Now());
            objLogInfo.strStackTrace = stackTrace;
            objLogInfo.strLogString = logString;
            objLogInfo.eType = static_cast<int32_t>(type);
            CheckAndCallBack(objLogInfo);
        },
        error);
    // The report is logged as a new entry and comes back here on the same thread, which is why it
    // goes through the function that stops repeats.
    if (!bHandled) ReportHandlerFailure("LogMgr.HandleLog failed: " + error);
}

void LogMgr::CheckAndCallBack(const LogInfoEx& objLogInfo) {
    // Holding the snapshot keeps the list alive after the lock is released. Callbacks run without
    // the lock, so they may add or remove conditions themselves; the mutex is not recursive and
    // would otherwise deadlock.
    std::shared_ptr<const std::vector<ConditionAndCallBack>> list;
    {
        std::lock_guard<std::mutex> guard(m_objConditionLock);
        list = m_listCallBackCondition;
    }
    // Points into the snapshot. DelCallBackCondition swaps in a new list and leaves this one
    // alone, so the pointers stay valid through the clean-up loop at the end.
    std::vector<const ConditionAndCallBack*> invalid;
    for (const ConditionAndCallBack& condition : *list) {
        if (condition.IsCallBackEmpty() || !condition.Matches(objLogInfo)) continue;
        if (ReflectFunc::IsDelegateEmpty(condition.pCallBack)) {
            invalid.push_back(&condition);
            continue;
        }
        std::string error;
        // One guard per callback: when one fails, the remaining conditions still get the entry.
        const bool bCalled = engine::Guard::Try(
            [&] {
                if (condition.objCondition.strLogFile.empty()) {
                    condition.pCallBack(objLogInfo);
                } else {
                    LogInfoEx clone = objLogInfo.Clone();
                    // The condition's prefix replaces the entry's own. It is set on a clone
                    // because the next conditions must still see the original entry.
                    clone.strLogFile = condition.objCondition.strLogFile;
                    condition.pCallBack(clone);
                }
            },
            error);
        if (!bCalled) ReportHandlerFailure("LogMgr.CheckAndCallBack: a log callback failed: " + error);
    }
    for (const ConditionAndCallBack* condition : invalid) DelCallBackCondition(*condition);
}

void LogMgr::MarkAsWriteFile(const LogInfoEx& objLogInfo) { CacheLogInfo(objLogInfo); }

// Takes the entry by value because ParseLines fills it in and the result is moved into the queue.
void LogMgr::CacheLogInfo(LogInfoEx objLogInfo) {
    if (!m_bEnableWriteFile.load()) return;
    // Done before taking the lock, so other logging threads do not wait while the block is built.
    // It cannot be left to the writer, since an entry without a stack gets that of the calling
    // thread.
    objLogInfo.ParseLines();
    std::lock_guard<std::mutex> guard(m_objLogCacheLock);
    m_queLogCache_MainThread.push_back(std::move(objLogInfo));
}

// ---- Writer -----------------------------------------------------------------------------------

std::string LogMgr::GetLogPathPrefix(const std::string& strFileNamePrefix) {
    std::lock_guard<std::mutex> guard(m_objPathLock);
    auto it = m_dictPath.find(strFileNamePrefix);
    if (it != m_dictPath.end()) return it->second;
    // The space before the extension parts the prefix from the date added later: folder "/data"
    // and prefix "LOG" give "/data/Log/LOG .txt".
    std::string path = m_strDataFolder + "/Log/" + strFileNamePrefix + " .txt";
    m_dictPath.emplace(strFileNamePrefix, path);
    return path;
}

// Only the template is cached; the date is added on each call, so a new day gets a new file. It is
// the day of this call, not that of the entry: one queued just before midnight and written after
// it goes to the new day's file.
std::string LogMgr::GetLogPath(const std::string& strFileNamePrefix) {
    std::string path = GetLogPathPrefix(strFileNamePrefix);
    if (path.empty()) return path;
    // The last full stop is the one before "txt", so full stops in the data folder or the prefix
    // do no harm.
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos) return path;
    path.insert(dot, LogInfoEx::FormatLogDate(Now()));
    return path;
}

std::string LogMgr::GetLogPathOf(const LogInfoEx& objLogInfo) {
    return GetLogPath(objLogInfo.strLogFile.empty() ? GetDefaultLogFile() : objLogInfo.strLogFile);
}

// The pass lock is held for a whole pass, so this call waits while one is writing. The two locks
// are taken one after the other, so the sum is not a single moment's count while other threads
// log.
std::size_t LogMgr::GetPendingCount() const {
    std::size_t count;
    {
        std::lock_guard<std::mutex> guard(m_objPassLock);
        count = m_listLogCache.size();
    }
    std::lock_guard<std::mutex> guard(m_objLogCacheLock);
    return count + m_queLogCache_MainThread.size();
}

// Needs the pass lock, which DumpLogToFile holds; the cache lock is taken inside it, and that
// order must be kept.
void LogMgr::UpdateDumpCache() {
    std::lock_guard<std::mutex> guard(m_objLogCacheLock);
    // Switching writing off drops what is still queued, but entries already moved to
    // m_listLogCache stay and are written by the next pass.
    if (!m_bEnableWriteFile.load()) {
        m_queLogCache_MainThread.clear();
        return;
    }
    if (m_queLogCache_MainThread.empty()) return;
    m_listLogCache.reserve(m_listLogCache.size() + m_queLogCache_MainThread.size());
    // Appended behind entries kept from a failed pass, so the older ones are still written first.
    for (LogInfoEx& entry : m_queLogCache_MainThread) m_listLogCache.push_back(std::move(entry));
    m_queLogCache_MainThread.clear();
}

// A null result with strError still empty means there was no path; with strError set it means a
// failure. The map owns the writer, and the returned pointer is good until the map is destroyed.
LogMgr::StreamWriter* LogMgr::GetStreamWriter(const std::string& strFilePath, WriterMap& writers,
                                              std::string& strError) {
    if (strFilePath.empty()) return nullptr;
    std::filesystem::path folder = std::filesystem::path(strFilePath).parent_path();
    std::error_code ec;
    if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            strError = "cannot create folder " + folder.string() + ": " + ec.message();
            return nullptr;
        }
    }
    // Keyed by the path as given: on a case-sensitive file system "NET" and "Net" are two files.
    const std::string& key = strFilePath;
    auto it = writers.find(key);
    if (it != writers.end()) return it->second.get();
    std::unique_ptr<StreamWriter> writer = StreamWriter::Open(strFilePath, strError);
    if (!writer) return nullptr;
    return writers.emplace(key, std::move(writer)).first->second.get();
}

// Call with the pass lock held. Moves the queue over, groups equal entries, writes one block per
// group and file prefix, closes the files, and clears the cache only if all of that succeeded.
bool LogMgr::WritePass(std::string& strError) {
    UpdateDumpCache();
    if (m_listLogCache.empty()) return true;

    // Group by hashing, one look-up an entry: entries equal by level, text and stack share a
    // count; the first of them for each file prefix is written, in cache order.
    struct Group {
        int nCount = 0;
        std::vector<const std::string*> listFiles;
    };
    // References to the elements of an unordered_map survive a rehash, so toWrite can keep
    // pointers to groups while more are added.
    std::unordered_map<EntryKey, Group, EntryKeyHash, SameEntry> groups;
    groups.reserve(m_listLogCache.size());
    std::vector<std::pair<const LogInfoEx*, const Group*>> toWrite;
    toWrite.reserve(m_listLogCache.size());
    std::hash<std::string_view> hashText;
    for (const LogInfoEx& entry : m_listLogCache) {
        std::size_t hash = Combine(Combine(hashText(entry.strLogString), hashText(entry.strStackTrace)),
                                   static_cast<std::size_t>(entry.eType));
        Group& group = groups[EntryKey{&entry, hash}];
        ++group.nCount;
        // Three equal entries with the prefixes "", "Net" and "" make one group with a count of 3.
        // The first and second are written, each to its own file and each with RepeatCount:3.
        bool bFirst = std::none_of(group.listFiles.begin(), group.listFiles.end(),
                                   [&](const std::string* file) { return *file == entry.strLogFile; });
        if (!bFirst) continue;
        group.listFiles.push_back(&entry.strLogFile);
        toWrite.emplace_back(&entry, &group);
    }

    WriterMap writers;
    // The writer of each prefix is looked up once a pass (path, date, folder, open).
    const std::string defaultPrefix = GetDefaultLogFile();
    std::unordered_map<std::string, StreamWriter*> writerByPrefix;
    std::string block;
    for (const auto& [pEntry, pGroup] : toWrite) {
        const LogInfoEx& entry = *pEntry;
        const std::vector<std::string>& lines = entry.GetLines();
        // An entry with no block has nothing to write; it leaves the cache with the others.
        if (lines.empty()) continue;

        block.clear();
        // The begin line goes out alone so that the repeat count can stand between it and the
        // header.
        block += lines[0];
        block += '\n';
        // Read only after the grouping loop has ended, so it is the total for the pass.
        int count = pGroup->nCount;
        if (count >= 2) {
            block += LogInfoEx::REPEAT_TAG;
            block += std::to_string(count);
            block += '\n';
        }
        for (std::size_t i = 1; i < lines.size(); ++i) {
            block += lines[i];
            block += '\n';
        }
        const std::string& prefix = entry.strLogFile.empty() ? defaultPrefix : entry.strLogFile;
        auto found = writerByPrefix.find(prefix);
        if (found == writerByPrefix.end()) {
            // The path is made once per prefix, so all blocks of a prefix go to the same dated
            // file even if midnight falls within the pass.
            found = writerByPrefix.emplace(prefix, GetStreamWriter(GetLogPath(prefix), writers, strError)).first;
            if (!strError.empty()) break;
        }
        StreamWriter* writer = found->second;
        if (!writer) continue;
        if (!writer->Write(block, strError)) break;
    }
    // The entries count as written only once every file has been flushed and closed.
    for (auto& [path, writer] : writers) writer->Close(strError);
    // The cache is kept as a whole, and the next pass groups it again together with newer entries,
    // so a repeat count can grow.
    if (!strError.empty()) return false;
    m_listLogCache.clear();
    return true;
}

bool LogMgr::DumpLogToFile() {
    std::string strError;
    bool bOk;
    bool bReport = false;
    {
        std::lock_guard<std::mutex> guard(m_objPassLock);
        bOk = false;
        // When the pass throws, the guard returns false, and strError then describes the failure
        // for the comparison below.
        if (!engine::Guard::Try([&] { bOk = WritePass(strError); }, strError)) bOk = false;
        // A failure that repeats pass after pass (a full disk) is reported when it starts, so that
        // the reports do not pile up in the cache they cannot be written from.
        if (bOk) {
            // Forgets the last failure so that it is reported again if it returns. The results X,
            // X, success, X give reports for the first and the last.
            m_strLastPassFailure.clear();
        } else if (strError != m_strLastPassFailure) {
            m_strLastPassFailure = strError;
            bReport = true;
        }
    }
    // Logged after the pass lock is released: the entry comes back through the subscriber on this
    // thread, and a callback that asks for the pending count would deadlock on that lock.
    if (bReport) engine::EngineLog::Exception("LogMgr.DumpLogToFile failed: " + strError);
    return bOk;
}

void LogMgr::InitProcessThread() {
    // A thread on the desktop; in the browser build a pass from the frame loop every period.
    m_writer.StartPeriodic(m_tmPeriod, [this] { WriterPass(); });
}

void LogMgr::StopProcessThread() { m_writer.Stop(); }

void LogMgr::WriterPass() {
    std::string error;
    // DumpLogToFile guards the write pass itself; this outer guard covers the rest, such as
    // reporting the failure. The result is not needed, as unwritten entries wait for the next
    // period.
    if (!engine::Guard::Try([this] { DumpLogToFile(); }, error)) ReportHandlerFailure("LogMgr writer thread: " + error);
}

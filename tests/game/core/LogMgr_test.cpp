// Sections:
//   Fixture        temporary data folder, settable clock, engine log probe
//   Conditions     start-up conditions, registration, invalid and failing callbacks
//   Block format   the file content byte for byte, repeat counts, prefixed copies
//   Files          day roll-over, folder creation, bad folders and files, large and odd texts
//   Threads        many logging threads, the final pass at shutdown
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/core/Object.h"
#include "game/core/LogMgr.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using engine::EngineLog;
using engine::LogType;

// ---- Fixture ----------------------------------------------------------------------------------

namespace {

using TimePoint = LogMgr::TimePoint;

// Local time is used because the day file names and headers are formatted in local time. The
// nanoseconds go on after mktime, which works in whole seconds; tm_isdst = -1 leaves daylight
// saving to the library.
TimePoint Local(int year, int month, int day, int hour, int minute, int second, long nanos) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm)) + std::chrono::nanoseconds(nanos);
}

// Ends with a newline that the written block trims, so the expected stack parts in the tests have
// none.
const char* const STACK = "Game::Play() (at G.cpp:3)\nmain (at M.cpp:4)\n";

// Builds the expected file text for one block. The repeat line appears from a count of 2 upwards,
// so the default of 0 leaves it out. The end marker is followed by two newlines, which puts a
// blank line between blocks.
std::string Block(const std::string& header, const std::string& stackPart, int repeat = 0) {
    std::string block = "-------------------- Log Begin --------------------\n";
    if (repeat >= 2) block += "RepeatCount:" + std::to_string(repeat) + "\n";
    block += header + "\n" + stackPart + "\n";
    block += "-------------------- Log End --------------------\n\n";
    return block;
}

// Counts matches that do not overlap. The part has to be non-empty, because the search moves on by
// its length and would otherwise stay in place.
std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// Collects the engine log entries whose text contains a fragment.
class LogProbe {
public:
    explicit LogProbe(std::string fragment) : m_strFragment(std::move(fragment)) {
        // The callback holds this, so the probe has to stay where it is until its destructor
        // unsubscribes. The members are all initialised before this body runs, so an entry that
        // arrives at once finds the lock and the list ready.
        m_nId = EngineLog::Subscribe([this](const std::string& text, const std::string&, LogType type) {
            // Read without the lock because the fragment does not change after construction.
            if (text.find(m_strFragment) == std::string::npos) return;
            std::lock_guard<std::mutex> guard(m_lock);
            m_list.emplace_back(type, text);
        });
    }
    ~LogProbe() { EngineLog::Unsubscribe(m_nId); }
    // Returns a copy made under the lock, so a test can go through it while other threads keep
    // logging.
    std::vector<std::pair<LogType, std::string>> Entries() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_list;
    }

private:
    std::string m_strFragment;
    int m_nId = 0;
    std::mutex m_lock;
    std::vector<std::pair<LogType, std::string>> m_list;
};

// Gives each test its own data folder and a clock that stands still until SetNow moves it, which
// is what makes whole files comparable byte for byte.
class LogMgrTest : public ::testing::Test {
public:
    LogMgrTest() : m_strData(m_dir.Path() + "/data") {
        EngineLog::SetEchoToStderr(false);
        SetNow(Local(2024, 5, 31, 13, 5, 9, 123456789));
    }

    // Stored as a raw tick count in an atomic, because the writer thread may read the clock while
    // the test sets it.
    void SetNow(TimePoint tm) { m_nNow.store(tm.time_since_epoch().count()); }

    // By default there is no writer thread and no engine subscription, so entries arrive through
    // HandleLog and are written by DumpLogToFile, both called by the test itself. The clock lambda
    // holds this; the managers are locals of the test bodies and are gone before the fixture is.
    LogMgr::Options Options(bool bWriter = false, bool bSubscribe = false) {
        LogMgr::Options options;
        options.strDataFolder = m_strData;
        options.fnClock = [this] { return TimePoint(TimePoint::duration(m_nNow.load())); };
        options.tmPeriod = std::chrono::milliseconds(1);
        options.bStartWriter = bWriter;
        options.bSubscribe = bSubscribe;
        return options;
    }

    std::string DayFile(const std::string& prefix, const std::string& date = "24-05-31") {
        return m_strData + "/Log/" + prefix + " " + date + ".txt";
    }
    std::string Read(const std::string& prefix, const std::string& date = "24-05-31") {
        return testsupport::ReadFile(DayFile(prefix, date));
    }

    // Has to stay above m_strData, which the constructor builds from this folder's path; members
    // are initialised in the order they are declared.
    testsupport::TempDir m_dir;
    std::string m_strData;
    std::atomic<TimePoint::rep> m_nNow{0};
};

// Derives from engine::Object so that a callback bound to it can be dropped once the object is
// destroyed.
struct Owner : engine::Object {
    int nCalls = 0;
    void On(const LogInfoEx&) { ++nCalls; }
};

// Kept out of line so that the function has a stack frame of its own, which the stack tests look
// for by name.
[[gnu::noinline]] void LogFromGameCode() {
    EngineLog::Error("captured-probe");
    // Leaves something to do after the call, so the compiler cannot turn it into a tail call that
    // would remove this frame from the stack.
    asm volatile("");
}

}  // namespace

// ---- Conditions -------------------------------------------------------------------------------

TEST_F(LogMgrTest, StartUpConditionsQueueErrorsAssertsAndExceptionsOnly) {
    struct Case {
        LogType type;
        std::size_t queued;
    };
    const Case cases[] = {
        {LogType::Error, 1}, {LogType::Assert, 1}, {LogType::Exception, 1}, {LogType::Warning, 0}, {LogType::Log, 0}};
    LogMgr mgr(Options());
    EXPECT_EQ(mgr.GetConditions().size(), 3u);
    EXPECT_EQ(mgr.GetDefaultLogFile(), "LOG");
    for (const Case& c : cases) {
        // The queue is not emptied between rows, so each row is judged by how much it grew.
        std::size_t before = mgr.GetPendingCount();
        mgr.HandleLog("entry", STACK, c.type);
        EXPECT_EQ(mgr.GetPendingCount() - before, c.queued) << engine::LogTypeName(c.type);
    }
}

TEST_F(LogMgrTest, ConditionRegistration) {
    LogMgr mgr(Options());
    LogInfo net;
    net.strLogString = "net";
    net.strLogFile = "NET";
    mgr.AddLogConditionInfo(net);
    ASSERT_EQ(mgr.GetConditions().size(), 4u);
    // Differing only in the file prefix counts as the same condition.
    net.strLogFile = "OTHER";
    mgr.AddLogConditionInfo(net);
    EXPECT_EQ(mgr.GetConditions().size(), 4u);
    EXPECT_EQ(mgr.GetConditions().back().objCondition.strLogFile, "NET");
    // Without a callback nothing is added.
    LogInfoEx filter;
    filter.strLogString = "orphan";
    mgr.AddCallBackCondition(ConditionAndCallBack(filter, {}));
    EXPECT_EQ(mgr.GetConditions().size(), 4u);

    // Debug-break conditions: an empty filter adds nothing; a real one is added once and removed.
    Owner owner;
    mgr.AddDebugBreakCondition(ConditionAndCallBack(LogInfoEx(), ConditionAndCallBack::CallBack(&owner, &Owner::On)));
    EXPECT_EQ(mgr.GetConditions().size(), 4u);
    LogInfoEx crash;
    crash.strLogString = "crash";
    mgr.AddDebugBreakCondition(ConditionAndCallBack(crash, ConditionAndCallBack::CallBack(&owner, &Owner::On)));
    // Equal to the condition just added although its callback differs, because both callbacks are
    // replaced by DebugBreak before they are compared. The count therefore goes from 4 to 5 and
    // stays there.
    mgr.AddDebugBreakCondition(ConditionAndCallBack(crash, {}));
    ASSERT_EQ(mgr.GetConditions().size(), 5u);
    EXPECT_EQ(mgr.GetConditions().back().pCallBack, ConditionAndCallBack::CallBack(&LogMgr::DebugBreak));
    // Without a debugger attached the break does nothing (a trap would end the test).
    mgr.HandleLog("a crash report", STACK, LogType::Warning);
    // The filter alone is enough to find the condition; the caller does not have to supply
    // DebugBreak.
    mgr.DelDebugBreakCondition(ConditionAndCallBack(crash, {}));
    EXPECT_EQ(mgr.GetConditions().size(), 4u);
    // The owner's method was replaced at registration, so even the matching crash entry did not
    // reach it.
    EXPECT_EQ(owner.nCalls, 0);
}

TEST_F(LogMgrTest, CallbackOfADestroyedOwnerIsDroppedAtItsNextMatch) {
    LogMgr mgr(Options());
    auto* owner = new Owner();
    LogInfoEx filter;
    filter.strLogString = "probe";
    mgr.AddCallBackCondition(ConditionAndCallBack(filter, ConditionAndCallBack::CallBack(owner, &Owner::On)));
    mgr.HandleLog("probe 1", STACK, LogType::Log);
    EXPECT_EQ(owner->nCalls, 1);
    // Destroy marks the object and FlushDestroyed at the end of the test releases it, so nCalls
    // can still be read in between.
    engine::Object::Destroy(owner);
    mgr.HandleLog("unrelated", STACK, LogType::Log);
    EXPECT_EQ(mgr.GetConditions().size(), 4u);  // kept until it matches
    mgr.HandleLog("probe 2", STACK, LogType::Log);
    EXPECT_EQ(owner->nCalls, 1);
    EXPECT_EQ(mgr.GetConditions().size(), 3u);
    engine::Object::FlushDestroyed();
}

TEST_F(LogMgrTest, FailingCallbackIsReportedOnceAndTheOthersStillRun) {
    // Subscribed, because the report of the failure goes out through the engine log and has to
    // come back into this manager as a new entry.
    LogMgr mgr(Options(false, true));
    LogProbe probe("a log callback failed");
    LogInfoEx filter;
    filter.strLogString = "zq";
    mgr.AddCallBackCondition(ConditionAndCallBack(
        filter, ConditionAndCallBack::CallBack([](const LogInfoEx&) { throw std::runtime_error("zq broke"); })));
    std::atomic<int> nOthers{0};
    // Registered after the throwing condition with the same filter, so its calls prove that the
    // exception does not end the walk through the conditions.
    mgr.AddCallBackCondition(
        ConditionAndCallBack(filter, ConditionAndCallBack::CallBack([&](const LogInfoEx&) { ++nOthers; })));

    // The report names the failure and so matches the failing condition again; that second
    // failure must not be reported in turn.
    mgr.HandleLog("zq trigger", STACK, LogType::Warning);
    auto reports = probe.Entries();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, LogType::Error);
    EXPECT_NE(reports[0].second.find("zq broke"), std::string::npos);
    EXPECT_EQ(nOthers.load(), 2);  // the entry and the report
}

TEST_F(LogMgrTest, DisabledWritingDropsNewAndQueuedEntries) {
    LogMgr mgr(Options());
    // Writing is checked at two points. Switched off at hand-over, the entry is not queued at all;
    // switched off later, the queued entry is thrown away by the next pass, which still reports
    // success.
    mgr.SetEnableWriteFile(false);
    mgr.HandleLog("dropped at hand-over", STACK, LogType::Error);
    EXPECT_EQ(mgr.GetPendingCount(), 0u);
    mgr.SetEnableWriteFile(true);
    mgr.HandleLog("queued then discarded", STACK, LogType::Error);
    EXPECT_EQ(mgr.GetPendingCount(), 1u);
    mgr.SetEnableWriteFile(false);
    EXPECT_TRUE(mgr.DumpLogToFile());
    EXPECT_EQ(mgr.GetPendingCount(), 0u);
    mgr.SetEnableWriteFile(true);
    // A pass with writing enabled again shows that the discarded entry was not merely held back:
    // there is still no file.
    EXPECT_TRUE(mgr.DumpLogToFile());
    EXPECT_FALSE(fs::exists(DayFile("LOG")));
}

// ---- Block format -----------------------------------------------------------------------------

TEST_F(LogMgrTest, BlockFormatByteForByte) {
    LogMgr mgr(Options());
    // Warning and Log are not covered by the start-up conditions, so they need their own before
    // they can appear in the file.
    for (LogType extra : {LogType::Warning, LogType::Log}) {
        LogInfo level;
        level.eType = static_cast<int32_t>(extra);
        mgr.AddLogConditionInfo(level);
    }
    // The line break at the very end is trimmed as a whole, while the \r between the two frames is
    // written as it came.
    mgr.HandleLog("boom", "Game::Play() (at G.cpp:3)\r\nmain (at M.cpp:4)\r\n", LogType::Error);
    mgr.HandleLog("two\nlines", STACK, LogType::Assert);
    mgr.HandleLog("w", STACK, LogType::Warning);
    mgr.HandleLog("i", STACK, LogType::Log);
    mgr.HandleLog("x", "only (at O.cpp:9)", LogType::Exception);
    ASSERT_TRUE(mgr.DumpLogToFile());

    const std::string stackPart = "===Stack===:Game::Play() (at G.cpp:3)\nmain (at M.cpp:4)";
    std::string expected;
    expected +=
        Block("===    Error at [13:05:09 1234]===: boom", "===Stack===:Game::Play() (at G.cpp:3)\r\nmain (at M.cpp:4)");
    expected += Block("===   Assert at [13:05:09 1234]===: two\nlines", stackPart);
    expected += Block("===  Warning at [13:05:09 1234]===: w", stackPart);
    expected += Block("===      Log at [13:05:09 1234]===: i", stackPart);
    expected += Block("===Exception at [13:05:09 1234]===: x", "===Stack===:only (at O.cpp:9)");
    EXPECT_EQ(Read("LOG"), expected);
    EXPECT_EQ(mgr.GetPendingCount(), 0u);
}

TEST_F(LogMgrTest, RepeatCountCoversOnePassOnly) {
    LogMgr mgr(Options());
    mgr.HandleLog("same", STACK, LogType::Error);
    mgr.HandleLog("other", STACK, LogType::Error);
    mgr.HandleLog("same", STACK, LogType::Error);
    mgr.HandleLog("same", "elsewhere (at E.cpp:1)", LogType::Error);  // another stack: its own block
    mgr.HandleLog("same", STACK, LogType::Exception);                 // another level: its own block
    mgr.HandleLog("same", STACK, LogType::Error);
    ASSERT_TRUE(mgr.DumpLogToFile());
    mgr.HandleLog("same", STACK, LogType::Error);
    ASSERT_TRUE(mgr.DumpLogToFile());

    const std::string stackPart = "===Stack===:Game::Play() (at G.cpp:3)\nmain (at M.cpp:4)";
    std::string expected;
    // The first, third and last of the six entries share level, text and stack, so they become one
    // block with a count of 3 at the place of the first. The entry from the second pass starts a
    // new count and gets a block without a repeat line.
    expected += Block("===    Error at [13:05:09 1234]===: same", stackPart, 3);
    expected += Block("===    Error at [13:05:09 1234]===: other", stackPart);
    expected += Block("===    Error at [13:05:09 1234]===: same", "===Stack===:elsewhere (at E.cpp:1)");
    expected += Block("===Exception at [13:05:09 1234]===: same", stackPart);
    expected += Block("===    Error at [13:05:09 1234]===: same", stackPart);
    EXPECT_EQ(Read("LOG"), expected);
}

TEST_F(LogMgrTest, PrefixedCopiesGoToBothFilesWithTheSharedCount) {
    LogMgr mgr(Options());
    LogInfo net;
    net.strLogString = "net";
    net.strLogFile = "NET";
    mgr.AddLogConditionInfo(net);
    mgr.HandleLog("net down", STACK, LogType::Error);
    mgr.HandleLog("net slow", STACK, LogType::Warning);
    mgr.HandleLog("disk", STACK, LogType::Error);
    ASSERT_TRUE(mgr.DumpLogToFile());

    const std::string stackPart = "===Stack===:Game::Play() (at G.cpp:3)\nmain (at M.cpp:4)";
    // Logged once but counted as 2: the entry matches both the start-up Error condition and the
    // "net" condition, and the two queued copies share one count. The warning matches just the
    // "net" condition and goes to NET alone, while "disk" goes to LOG alone.
    const std::string down = Block("===    Error at [13:05:09 1234]===: net down", stackPart, 2);
    EXPECT_EQ(Read("LOG"), down + Block("===    Error at [13:05:09 1234]===: disk", stackPart));
    EXPECT_EQ(Read("NET"), down + Block("===  Warning at [13:05:09 1234]===: net slow", stackPart));

    // The default prefix can be changed; the copies keep their own.
    mgr.SetDefaultLogFile("GAME");
    mgr.HandleLog("net again", STACK, LogType::Error);
    ASSERT_TRUE(mgr.DumpLogToFile());
    EXPECT_EQ(CountOf(Read("GAME"), "net again"), 1u);
    EXPECT_EQ(CountOf(Read("NET"), "net again"), 1u);
    EXPECT_EQ(CountOf(Read("LOG"), "net again"), 0u);
}

TEST_F(LogMgrTest, PrefixesDifferingOnlyInCaseWriteTheirOwnFiles) {
    LogMgr mgr(Options());
    // Text matching is case-sensitive, so "NET down" meets the first filter and "Net slow" the
    // second. Each prefix then has to keep its own day file, although the names differ by case
    // alone.
    for (const char* prefix : {"NET", "Net"}) {
        LogInfo info;
        info.strLogString = prefix;
        info.strLogFile = prefix;
        mgr.AddLogConditionInfo(info);
    }
    mgr.HandleLog("NET down", STACK, LogType::Error);
    mgr.HandleLog("Net slow", STACK, LogType::Error);
    ASSERT_TRUE(mgr.DumpLogToFile());
    struct Case {
        const char* prefix;
        const char* text;
        const char* other;
    };
    for (const Case& c : {Case{"NET", "NET down", "Net slow"}, Case{"Net", "Net slow", "NET down"}}) {
        const std::string content = Read(c.prefix);
        EXPECT_EQ(CountOf(content, c.text), 1u) << c.prefix;
        EXPECT_EQ(CountOf(content, c.other), 0u) << c.prefix;
    }
}

TEST_F(LogMgrTest, EntryWithoutStackStartsAtTheCodeThatLogged) {
    LogMgr mgr(Options());
    // Hands the entry over without its stack, as a log source without stacks would.
    int id = EngineLog::Subscribe([&](const std::string& text, const std::string&, LogType type) {
        if (text == "captured-probe") mgr.HandleLog(text, "", type);
    });
    LogFromGameCode();
    EngineLog::Unsubscribe(id);
    ASSERT_TRUE(mgr.DumpLogToFile());
    std::string file = Read("LOG");
    std::size_t stack = file.find("===Stack===:");
    ASSERT_NE(stack, std::string::npos) << file;
    // Takes the text from the stack tag to the end of that line, which holds the first frame left
    // after the cut.
    std::string first = file.substr(stack, file.find('\n', stack) - stack);
    EXPECT_NE(first.find(":LogFromGameCode()(at "), std::string::npos) << file;
    EXPECT_NE(first.find("LogMgr_test.cpp:"), std::string::npos) << file;
    EXPECT_EQ(file.find("EngineLog:"), std::string::npos) << file;
    EXPECT_EQ(file.find("LogMgr:"), std::string::npos) << file;
}

// ---- Files ------------------------------------------------------------------------------------

TEST_F(LogMgrTest, EntryWrittenAfterMidnightGoesToTheNewDaysFile) {
    LogMgr mgr(Options());
    // The header time is taken when the entry is handed over, the file date when the pass writes
    // it. An entry logged at 23:59:59 on 24-05-31 and written just after midnight therefore keeps
    // its time but lands in the file for 24-06-01.
    SetNow(Local(2024, 5, 31, 23, 59, 59, 900000000));
    mgr.HandleLog("late", STACK, LogType::Error);
    SetNow(Local(2024, 6, 1, 0, 0, 0, 100000000));
    ASSERT_TRUE(mgr.DumpLogToFile());
    mgr.HandleLog("early", STACK, LogType::Error);
    ASSERT_TRUE(mgr.DumpLogToFile());

    EXPECT_FALSE(fs::exists(DayFile("LOG", "24-05-31")));
    std::string file = Read("LOG", "24-06-01");
    EXPECT_NE(file.find("===    Error at [23:59:59 9000]===: late\n"), std::string::npos) << file;
    EXPECT_NE(file.find("===    Error at [00:00:00 1000]===: early\n"), std::string::npos) << file;
    EXPECT_LT(file.find("late"), file.find("early"));
}

TEST_F(LogMgrTest, MissingOrVanishedLogFolderIsCreated) {
    // Has to change before Options() runs, because the folder is copied into the options there.
    m_strData = m_dir.Path() + "/not/yet/there";
    LogMgr mgr(Options());
    mgr.HandleLog("first", STACK, LogType::Error);
    ASSERT_TRUE(mgr.DumpLogToFile());
    EXPECT_EQ(CountOf(Read("LOG"), "first"), 1u);

    // Taken away between two passes of the same manager, so having created the folder once is not
    // enough; the next pass has to create it again.
    fs::remove_all(m_strData + "/Log");
    mgr.HandleLog("second", STACK, LogType::Error);
    ASSERT_TRUE(mgr.DumpLogToFile());
    EXPECT_EQ(CountOf(Read("LOG"), "second"), 1u);
    EXPECT_EQ(CountOf(Read("LOG"), "first"), 0u);
}

TEST_F(LogMgrTest, FailingPassKeepsItsEntriesAndReportsOnce) {
    // Each row breaks the target path in a different way and then repairs it, so the same checks
    // cover a bad folder, a bad file and a failing write.
    struct Case {
        const char* name;
        std::function<void(LogMgrTest&)> spoil;
        std::function<void(LogMgrTest&)> mend;
    };
    const Case cases[] = {
        {"Log is a file", [](LogMgrTest& t) { testsupport::WriteFile(t.m_strData + "/Log", "not a folder"); },
         [](LogMgrTest& t) { fs::remove(t.m_strData + "/Log"); }},
        {"day file is a folder", [](LogMgrTest& t) { fs::create_directories(t.DayFile("LOG")); },
         [](LogMgrTest& t) { fs::remove(t.DayFile("LOG")); }},
        {"disk full",
         [](LogMgrTest& t) {
             fs::create_directories(t.m_strData + "/Log");
             // On Linux /dev/full can be opened but refuses data with a "no space left" error, so
             // this failure appears while writing and not while opening.
             fs::create_symlink("/dev/full", t.DayFile("LOG"));
         },
         [](LogMgrTest& t) { fs::remove(t.DayFile("LOG")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each row from an empty data folder, so nothing left by the previous row can
        // affect its result.
        fs::remove_all(m_strData);
        fs::create_directories(m_strData);
        if (std::string(c.name) == "disk full" && !fs::exists("/dev/full")) continue;
        // Subscribed, so the manager also receives its own failure report through the engine log
        // and queues it like other exceptions.
        LogMgr mgr(Options(false, true));
        LogProbe probe("LogMgr.DumpLogToFile failed");
        c.spoil(*this);
        mgr.HandleLog("kept", STACK, LogType::Error);
        // A failed pass returns false and puts its entries back, which is how both "kept" entries
        // can still be written later.
        EXPECT_FALSE(mgr.DumpLogToFile());
        mgr.HandleLog("kept", STACK, LogType::Error);
        EXPECT_FALSE(mgr.DumpLogToFile());  // the same failure again: not reported again
        auto reports = probe.Entries();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].first, LogType::Exception);
        // The two entries and the report wait for the next pass.
        EXPECT_EQ(mgr.GetPendingCount(), 3u);

        c.mend(*this);
        ASSERT_TRUE(mgr.DumpLogToFile());
        std::string file = Read("LOG");
        // The two equal entries came from different hand-overs but are written in the same
        // successful pass, so they merge into one block with a count of 2.
        EXPECT_NE(file.find("RepeatCount:2\n===    Error at [13:05:09 1234]===: kept\n"), std::string::npos) << file;
        EXPECT_EQ(CountOf(file, "===Exception at [13:05:09 1234]===: LogMgr.DumpLogToFile failed: "), 1u) << file;
        EXPECT_EQ(mgr.GetPendingCount(), 0u);
    }
}

TEST_F(LogMgrTest, LargeAndMalformedTextsAreWritten) {
    LogMgr mgr(Options());
    // Two MiB of filler with a marker behind it; the comparison below covers the whole text, so a
    // cut at any buffer size would show.
    std::string large(2 * 1024 * 1024, 'm');
    large += " end-of-large";
    mgr.HandleLog(large, STACK, LogType::Error);
    // \xFF cannot occur in UTF-8, and \xC3 needs a continuation byte that "(" is not. Both are
    // replaced one for one and the "(" is kept.
    mgr.HandleLog("bad \xFF\xC3( bytes", "f\xFE (at a.cpp:1)", LogType::Error);
    ASSERT_TRUE(mgr.DumpLogToFile());
    std::string file = Read("LOG");
    EXPECT_NE(file.find("]===: " + large + "\n===Stack===:"), std::string::npos);
    EXPECT_NE(file.find("]===: bad \xEF\xBF\xBD\xEF\xBF\xBD( bytes\n===Stack===:f\xEF\xBF\xBD (at a.cpp:1)\n"),
              std::string::npos);
    // Repair leaves valid text as it is, so an unchanged result proves that the file has no bad
    // byte anywhere, including where blocks join.
    EXPECT_EQ(LogInfoEx::ToValidUtf8(file), file);  // the file is valid UTF-8 throughout
}

// ---- Threads ----------------------------------------------------------------------------------

TEST_F(LogMgrTest, ManyThreadsLoggingWhileTheWriterRuns) {
    constexpr int THREADS = 16;
    constexpr int PER_THREAD = 300;
    {
        // The manager lives in an inner scope because its destructor writes what is still queued;
        // the file is complete once the scope has ended. The threads are joined before that, so
        // none of them logs during the shutdown.
        LogMgr mgr(Options(true, true));
        std::vector<std::thread> threads;
        for (int t = 0; t < THREADS; ++t) {
            threads.emplace_back([t] {
                for (int i = 0; i < PER_THREAD; ++i) {
                    // Thread and index make each text unique, so no two entries can merge: 16 ×
                    // 300 gives 4800 blocks and no repeat line.
                    EngineLog::Error("mt " + std::to_string(t) + " " + std::to_string(i) + ";");
                    // Runs for i = 0, 50, up to 250, six times a thread. These entries match no
                    // condition and must leave no trace in the file.
                    if (i % 50 == 0) EngineLog::Log("mt info, not written");
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
    }
    std::string file = Read("LOG");
    EXPECT_EQ(CountOf(file, "Log Begin"), static_cast<std::size_t>(THREADS * PER_THREAD));
    EXPECT_EQ(CountOf(file, "RepeatCount:"), 0u);
    EXPECT_EQ(CountOf(file, "not written"), 0u);
    // Every entry exactly once.
    std::map<std::string, int> seen;
    const std::string tag = "]===: ";
    // Reads each entry's text from behind the header to the end of its line and counts it in the
    // map.
    for (std::size_t at = file.find(tag); at != std::string::npos; at = file.find(tag, at + 1)) {
        std::size_t begin = at + tag.size();
        ++seen[file.substr(begin, file.find('\n', begin) - begin)];
    }
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(THREADS * PER_THREAD));
    for (int t = 0; t < THREADS; ++t) {
        for (int i = 0; i < PER_THREAD; ++i) {
            std::string text = "mt " + std::to_string(t) + " " + std::to_string(i) + ";";
            // A missing text would be inserted here with 0 and fail the check, and a text written
            // twice would give 2.
            ASSERT_EQ(seen[text], 1) << text;
        }
    }
}

TEST_F(LogMgrTest, ShutdownWritesWhatIsStillQueued) {
    {
        LogMgr::Options options = Options(true, true);
        // Replaces the 1 ms period from Options, which would let the writer empty the queue long
        // before the shutdown.
        options.tmPeriod = std::chrono::hours(1);  // only the final pass can write these
        LogMgr mgr(options);
        // The writer's first pass may run at any moment; entries logged after it wait for shutdown.
        for (int i = 0; i < 50; ++i) EngineLog::Error("last words " + std::to_string(i) + ";");
        mgr.HandleLog("queued directly", STACK, LogType::Exception);
    }
    std::string file = Read("LOG");
    // The closing semicolon keeps "last words 1" from also being found in "last words 10".
    for (int i = 0; i < 50; ++i) EXPECT_EQ(CountOf(file, "last words " + std::to_string(i) + ";"), 1u) << i;
    EXPECT_EQ(CountOf(file, "===Exception at [13:05:09 1234]===: queued directly\n"), 1u);
}

TEST_F(LogMgrTest, EngineEntriesReachTheFileWithTheLoggersStack) {
    {
        // No writer thread and no call to DumpLogToFile: the entry arrives through the
        // subscription, and the destructor alone brings it to the file.
        LogMgr mgr(Options(false, true));
        LogFromGameCode();
    }
    std::string file = Read("LOG");
    EXPECT_NE(file.find("===    Error at [13:05:09 1234]===: captured-probe\n===Stack===:"), std::string::npos) << file;
    EXPECT_NE(file.find("LogFromGameCode"), std::string::npos) << file;
}

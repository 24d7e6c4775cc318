/*
 * Fixes the exact text that a log entry turns into, from its time stamp and aligned header to the
 * finished block of lines. An entry is filled field by field, ParseLines builds its lines from the
 * fields, and GetLines or GetAllLine hands them out. The static helpers for time, header, stack
 * cutting and UTF-8 repair are also tested alone with tables of input and expected output. Since
 * the lines are built once and then kept, fields have to be set before ParseLines runs.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "engine/core/EngineLog.h"
#include "game/core/LogInfoEx.h"

namespace {

using TimePoint = LogInfoEx::TimePoint;

// Takes local wall time because the formatted output is local too, which keeps the expected
// strings the same in any time zone. std::tm counts years from 1900 and months from 0, and
// tm_isdst = -1 lets mktime work out daylight saving. The nanoseconds are added afterwards, since
// mktime handles whole seconds.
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

LogInfoEx Entry(int type, std::string text, std::string stack, std::string file = "") {
    LogInfoEx entry(Local(2024, 5, 31, 8, 0, 0, 0));
    entry.eType = type;
    entry.strLogString = std::move(text);
    entry.strStackTrace = std::move(stack);
    entry.strLogFile = std::move(file);
    return entry;
}

}  // namespace

TEST(LogInfoEx, EqualityEmptinessAndClone) {
    LogInfoEx a = Entry(0, "text", "f (at a.cpp:1)", "LOG");
    EXPECT_TRUE(a.Equals(Entry(0, "text", "f (at a.cpp:1)", "OTHER")));  // the prefix does not count
    EXPECT_FALSE(a.Equals(Entry(1, "text", "f (at a.cpp:1)")));
    EXPECT_FALSE(a.Equals(Entry(0, "text2", "f (at a.cpp:1)")));
    EXPECT_FALSE(a.Equals(Entry(0, "text", "g (at a.cpp:1)")));

    LogInfoEx fresh;
    EXPECT_EQ(fresh.eType, -1);
    EXPECT_TRUE(fresh.IsEmpty());
    fresh.strLogFile = "X";  // a prefix alone does not make a filter
    EXPECT_TRUE(fresh.IsEmpty());
    fresh.eType = 3;
    EXPECT_FALSE(fresh.IsEmpty());

    a.ParseLines();
    // Cloning after ParseLines puts lines into the copy; the push that follows shows that the two
    // lists are separate.
    LogInfoEx copy = a.Clone();
    copy.listLines.push_back("extra");
    EXPECT_EQ(copy.GetLogTime(), a.GetLogTime());
    EXPECT_EQ(copy.strLogFile, "LOG");
    EXPECT_EQ(copy.GetLines().size(), a.GetLines().size() + 1);
}

TEST(LogInfoEx, TimeAndDateFormats) {
    // The last group is the fraction of the second in four digits, cut off and not rounded:
    // 123456789 ns gives 1234, 99999 ns gives 0000, and 999999999 ns stays 9999 instead of
    // carrying into the next second.
    EXPECT_EQ(LogInfoEx::FormatLogTime(Local(2024, 5, 31, 13, 5, 9, 123456789)), "13:05:09 1234");
    EXPECT_EQ(LogInfoEx::FormatLogTime(Local(2024, 5, 31, 0, 0, 0, 99999)), "00:00:00 0000");
    EXPECT_EQ(LogInfoEx::FormatLogTime(Local(2024, 5, 31, 23, 59, 59, 999999999)), "23:59:59 9999");
    EXPECT_EQ(LogInfoEx::FormatLogDate(Local(2024, 5, 31, 13, 5, 9, 0)), "24-05-31");
    EXPECT_EQ(LogInfoEx::FormatLogDate(Local(2009, 1, 2, 0, 0, 0, 0)), "09-01-02");
}

TEST(LogInfoEx, HeaderAlignsTheLevelInNineCharacters) {
    struct Case {
        int type;
        const char* prefix;
    };
    // "Exception" fills all nine characters, "Error" gets four spaces in front, and the unknown
    // level 9 leaves nine blanks so that the columns still line up.
    const Case cases[] = {
        {0, "===    Error at ["}, {1, "===   Assert at ["}, {2, "===  Warning at ["},
        {3, "===      Log at ["}, {4, "===Exception at ["}, {9, "===          at ["},
    };
    TimePoint tm = Local(2024, 5, 31, 13, 5, 9, 123456789);
    for (const Case& c : cases) {
        EXPECT_EQ(LogInfoEx::FormatHeader(c.type, tm, "a\nb"), std::string(c.prefix) + "13:05:09 1234]===: a\nb")
            << c.type;
    }
}

TEST(LogInfoEx, ParseLinesBuildsTheBlockOnce) {
    // The stack ends in a mix of \r\n and \n, all of which is trimmed, while the line break
    // between the two frames stays inside one list element.
    LogInfoEx entry = Entry(0, "boom", "f (at a.cpp:1)\ng (at b.cpp:2)\r\n\n");
    entry.ParseLines();
    std::vector<std::string> expected{
        "-------------------- Log Begin --------------------",
        "===    Error at [08:00:00 0000]===: boom",
        "===Stack===:f (at a.cpp:1)\ng (at b.cpp:2)",
        "-------------------- Log End --------------------\n",
    };
    EXPECT_EQ(entry.GetLines(), expected);
    // A change after the first build has no effect, because the second ParseLines finds the lines
    // already there.
    entry.strLogString = "changed";
    entry.ParseLines();
    EXPECT_EQ(entry.GetLines(), expected);
    // Each element is followed by the given suffix and a newline. The end marker carries a newline
    // of its own, so its suffix lands on a separate line.
    EXPECT_EQ(entry.GetAllLine("|"),
              "-------------------- Log Begin --------------------|\n"
              "===    Error at [08:00:00 0000]===: boom|\n"
              "===Stack===:f (at a.cpp:1)\ng (at b.cpp:2)|\n"
              "-------------------- Log End --------------------\n|\n");

    LogInfoEx empty;
    empty.ParseLines();
    EXPECT_TRUE(empty.GetLines().empty());
}

TEST(LogInfoEx, StackPartCutsTheLogMachinery) {
    struct Case {
        const char* name;
        const char* captured;
        std::vector<std::string> expected;
    };
    // Frames down to the end of the EngineLog calls are dropped and the stack tag is joined to the
    // first frame that remains: the first row goes from four captured lines to two. If nothing
    // remains, the tag stands alone.
    const Case cases[] = {
        {"marker in the middle",
         " ReflectFunc:GetStackTrace(int, int)(at R.cpp:1)\n"
         " engine::EngineLog:Dispatch(engine::LogType)(at E.cpp:2)\n"
         " Game:Play()(at G.cpp:3)\n"
         " :main(at M.cpp:4)",
         {"===Stack===: Game:Play()(at G.cpp:3)", " :main(at M.cpp:4)"}},
        {"public wrappers above the dispatch frame are cut too",
         " engine::EngineLog:Dispatch(engine::LogType)(at E.cpp:2)\n"
         " engine::EngineLog:Write(engine::LogType)(at E.cpp:9)\n"
         " Game:Play()(at G.cpp:3)",
         {"===Stack===: Game:Play()(at G.cpp:3)"}},
        {"marker on the last line", " a:b()(at x:1)\n engine::EngineLog:Dispatch(int)(at E.cpp:2)", {"===Stack===:"}},
        {"no marker keeps everything",
         " a:b()(at x:1)\n\n c:d()(at y:2)",
         {"===Stack===: a:b()(at x:1)", "", " c:d()(at y:2)"}},
        {"nothing captured", "", {"===Stack===:"}},
    };
    for (const Case& c : cases) EXPECT_EQ(LogInfoEx::StackPartFromCapture(c.captured), c.expected) << c.name;
}

TEST(LogInfoEx, EntryWithoutStackGetsTheCallersStack) {
    LogInfoEx entry = Entry(0, "no stack", "");
    entry.ParseLines();
    // A captured stack is one line a frame. Without a dispatch frame on it nothing is cut: the
    // capture itself comes first, then the code that built the block.
    const std::vector<std::string>& lines = entry.GetLines();
    // Six is the begin line, the header, the two frames checked below, at least one frame of the
    // calling code and the end line.
    ASSERT_GE(lines.size(), 6u) << entry.GetAllLine("");
    EXPECT_EQ(lines[2].rfind("===Stack===: ReflectFunc:GetStackTrace", 0), 0u) << lines[2];
    EXPECT_NE(lines[3].find(" LogInfoEx:ParseLines()(at "), std::string::npos) << lines[3];
    EXPECT_EQ(lines.back(), LogInfoEx::LINE_END);
    EXPECT_NE(entry.strStackTrace.find("LogInfoEx_EntryWithoutStackGetsTheCallersStack_Test"), std::string::npos);
    EXPECT_NE(entry.strStackTrace.back(), '\n');
}

TEST(LogInfoEx, InvalidUtf8IsReplaced) {
    struct Case {
        std::string in;
        std::string out;
    };
    // The UTF-8 bytes of U+FFFD, the replacement character.
    const std::string R = "\xEF\xBF\xBD";
    // Each bad byte gets its own replacement, so a three-byte surrogate yields three. The literal
    // with \xFF is split because a hex escape would otherwise swallow the "b". The NUL case passes
    // its length, 3 + 1 + 6 = 10, since a plain C string would end at the NUL.
    const Case cases[] = {
        {"plain ascii", "plain ascii"},
        {"\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80", "\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80"},
        {"a\xFF"
         "b",
         "a" + R + "b"},
        {"cut \xE4\xB8", "cut " + R + R},
        {"overlong \xC0\xAF", "overlong " + R + R},
        {"surrogate \xED\xA0\x80", "surrogate " + R + R + R},
        {"beyond \xF4\x90\x80\x80", "beyond " + R + R + R + R},
        {std::string("nul\0inside", 10), std::string("nul\0inside", 10)},
    };
    for (const Case& c : cases) EXPECT_EQ(LogInfoEx::ToValidUtf8(c.in), c.out) << c.in;
}

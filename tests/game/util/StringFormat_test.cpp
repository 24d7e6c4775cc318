/*
 * Pins down the placeholder syntax of StringFormat by comparing its results with literal text,
 * first for formats it can fill and then for ones it must refuse. A refused format comes back
 * unchanged and adds one warning to the engine log, which the second test counts through a
 * subscription.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/EngineLog.h"
#include "game/util/StringFormat.h"

TEST(StringFormat, FillsPlaceholders) {
    struct Case {
        std::string actual, expected;
    };
    // A width of 5 pads 42 with three spaces on the left, and -5 puts them on the right. D3 counts
    // digits without the sign, so -7 gives -007. Doubled braces stand for one literal brace, and
    // N1 rounds -1234.56 to -1,234.6.
    const Case cases[] = {
        {StringFormat("{0}", 1234), "1234"},
        {StringFormat("{0} 分", 1234), "1234 分"},
        {StringFormat("最高分：{0}", 99), "最高分：99"},
        {StringFormat("{1} {0} {1}", "a", std::string("b")), "b a b"},
        {StringFormat("no placeholders"), "no placeholders"},
        {StringFormat("{{0}} {0}", 5), "{0} 5"},
        {StringFormat("[{0,5}]", 42), "[   42]"},
        {StringFormat("[{0,-5}]", 42), "[42   ]"},
        {StringFormat("[{0,3}]", "分"), "[  分]"},  // width in characters, not bytes
        {StringFormat("{0:D4}", 7), "0007"},
        {StringFormat("{0:D3}", -7), "-007"},
        {StringFormat("{0:F2}", 1.5f), "1.50"},
        {StringFormat("{0:F0}", 3), "3"},
        {StringFormat("{0:N0}", 1234567), "1,234,567"},
        {StringFormat("{0:N1}", -1234.56), "-1,234.6"},
        {StringFormat("{0:X}", 255), "FF"},
        {StringFormat("{0:x4}", 255u), "00ff"},
        {StringFormat("{0} {1}", true, false), "True False"},
        {StringFormat("{0} {1}", 1.5f, 0.1), "1.5 0.1"},
        {StringFormat("{0}", INT64_MIN), "-9223372036854775808"},
        {StringFormat("{0}", UINT64_MAX), "18446744073709551615"},
        {StringFormat("{0}{1}", 'x', std::string_view("y")), "xy"},
        {StringFormat("{ 0 }", 1), "{ 0 }"},  // space before the index: not a placeholder, reported
    };
    engine::EngineLog::SetEchoToStderr(false);
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
    engine::EngineLog::SetEchoToStderr(true);
}

TEST(StringFormat, BadFormatIsReportedAndReturnedUnchanged) {
    std::vector<std::string> warnings;
    engine::EngineLog::SetEchoToStderr(false);
    int id = engine::EngineLog::Subscribe([&](const std::string& text, const std::string&, engine::LogType type) {
        if (type == engine::LogType::Warning) warnings.push_back(text);
    });
    // Among these are an index with no argument, a brace without its partner, a missing width, an
    // unknown format letter, and D, used above with integers, applied to 1.5.
    const char* formats[] = {"{1}", "{0", "a}b", "{x}", "{0:D}", "{0,}", "{0:Q}", "{99999999}"};
    for (const char* fmt : formats) {
        // Counting around each call ties the warning to its format; a total at the end could hide
        // one that warns twice and one that stays silent.
        std::size_t before = warnings.size();
        EXPECT_EQ(StringFormat(fmt, 1.5), fmt);
        EXPECT_EQ(warnings.size(), before + 1) << fmt;
    }
    engine::EngineLog::Unsubscribe(id);
    engine::EngineLog::SetEchoToStderr(true);
}

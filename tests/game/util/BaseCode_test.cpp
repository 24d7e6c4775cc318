/*
 * Checks the small helpers of BaseCode: bit flags, identifiers, text parsing, random numbers and
 * text search. Most tests run a table of inputs and expected results, with the edge cases in the
 * table. The parsers report bad input by returning a default value, so a caller cannot tell it
 * from a real zero or false. The random tests seed the engine's shared generator first, which
 * makes their draws repeatable.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <unordered_set>

#include "engine/core/EngineLog.h"
#include "engine/core/Random.h"
#include "game/util/BaseCode.h"

using engine::Vec3;

namespace {
// A seed whose first draw of Range(min, max + 1) is `wanted`, so that BaseCode::Random starts
// from a known value.
uint64_t SeedDrawing(int min, int max, int wanted) {
    // Tries seeds in turn until one fits, so wanted must lie in min..max or the loop never ends.
    // The trial draw has already moved the generator on, and the caller has to seed it again with
    // the result.
    for (uint64_t seed = 1;; ++seed) {
        engine::Random::Seed(seed);
        if (engine::Random::Range(min, max + 1) == wanted) return seed;
    }
}

class BaseCodeTest : public ::testing::Test {
protected:
    void SetUp() override { engine::EngineLog::SetEchoToStderr(false); }
    void TearDown() override { engine::EngineLog::SetEchoToStderr(true); }
};
}  // namespace

TEST_F(BaseCodeTest, BitFlags) {
    struct Case {
        int64_t value, flag;
        bool bSet;
    };
    // A flag counts as set when all its bits are in the value. 6 is 110 in binary: 4 (100) is
    // contained, 5 (101) is not because its lowest bit is missing, and 0 asks for nothing and so
    // is always set. The cases with bit 62 and the sign bit need the full 64-bit width.
    const Case cases[] = {
        {6, 4, true},
        {6, 5, false},
        {6, 0, true},
        {0, 0, true},
        {0, 1, false},
        {(1LL << 62) | 1, 1LL << 62, true},
        {1LL << 62, (1LL << 62) | 2, false},
        {-1, INT64_MIN, true},
    };
    for (const auto& c : cases) EXPECT_EQ(BaseCode::TestBitFlag(c.value, c.flag), c.bSet) << c.value << " " << c.flag;

    EXPECT_EQ(BaseCode::AddBitFlag(4, 3), 7);
    EXPECT_EQ(BaseCode::AddBitFlag(0, 1LL << 40), 1LL << 40);
    EXPECT_EQ(BaseCode::DelBitFlag(7, 5), 2);
    // Deleting bits that are not there changes nothing; a subtraction or an exclusive or would not
    // give 2.
    EXPECT_EQ(BaseCode::DelBitFlag(2, 5), 2);
    EXPECT_TRUE(BaseCode::TestBitFlag(BaseCode::AddBitFlag(8, 6), 6));
    EXPECT_FALSE(BaseCode::TestBitFlag(BaseCode::DelBitFlag(14, 4), 4));
}

TEST_F(BaseCodeTest, GuidHasStandardFormAndDoesNotRepeat) {
    // 8-4-4-4-12 lower-case hex digits.
    auto hasForm = [](const std::string& guid) {
        if (guid.size() != 36) return false;
        for (std::size_t i = 0; i < guid.size(); ++i) {
            // Groups of 8, 4, 4 and 4 digits put the hyphens at 8, 13, 18 and 23; the last 12
            // digits bring the length to 36.
            bool bHyphen = i == 8 || i == 13 || i == 18 || i == 23;
            char c = guid[i];
            if (bHyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
        }
        return true;
    };
    std::set<std::string> seen;
    for (int i = 0; i < 500; ++i) {
        std::string guid = BaseCode::GetGUID();
        ASSERT_TRUE(hasForm(guid)) << guid;
        seen.insert(guid);
    }
    EXPECT_EQ(seen.size(), 500u);
    // A seeded engine generator must not make identifiers repeat.
    engine::Random::Seed(5);
    std::string a = BaseCode::GetGUID();
    engine::Random::Seed(5);
    // The generator is in the same state for both calls, so equal results would mean the
    // identifier came from it alone.
    EXPECT_NE(BaseCode::GetGUID(), a);
}

TEST_F(BaseCodeTest, IsChineseText) {
    struct Case {
        const char* text;
        bool bChinese;
    };
    // One character from U+4E00 to U+9FBB is enough. The borders and the malformed sequences are
    // written as bytes, so that they reach the decoder exactly as meant.
    const Case cases[] = {
        {"", false},
        {"Tilvana", false},
        {"abc中def", true},
        {"分", true},
        {"\xE4\xB8\x80", true},   // U+4E00, first of the range
        {"\xE9\xBE\xBB", true},   // U+9FBB, last of the range
        {"\xE9\xBE\xBC", false},  // U+9FBC
        {"\xE4\xB7\xBF", false},  // U+4DFF
        {"：，《》", false},      // full-width punctuation
        {"カタカナ", false},
        {"\xE4\xB8", false},          // truncated sequence
        {"\xFF\xE4\xB8\x80", true},   // garbage byte before a character of the range
        {"\xF0\x85\x8D\x8A", false},  // U+534A in an over-long four-byte form
    };
    for (const auto& c : cases) EXPECT_EQ(BaseCode::IsChineseText(c.text), c.bChinese) << c.text;
}

TEST_F(BaseCodeTest, ParseVector3) {
    struct Case {
        const char* text;
        Vec3 expected;
    };
    // The first and last characters are dropped whatever they are, which is why square brackets
    // work too. What is left must split at commas into exactly three numbers, spaces around them
    // allowed; otherwise the result is the default vector.
    const Case cases[] = {
        {"(1.5, 2, -3)", {1.5f, 2, -3}},
        {"( 1 , +2 , 3e1 )", {1, 2, 30}},
        {"[0.25,0,-0.5]", {0.25f, 0, -0.5f}},
        {"(1, 2)", {}},
        {"(1, 2, 3, 4)", {}},
        {"", {}},
        {"(", {}},
        {"()", {}},
        {"(a, 2, 3)", {}},
        {"(1, 2, 3", {}},  // last character dropped: "1, 2, " has an empty third part
        {"(1,, 3)", {}},
        {"(+-1, 2, 3)", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(BaseCode::ParseVector3(c.text), c.expected) << c.text;
}

TEST_F(BaseCodeTest, ParseBooleanAndInt) {
    // Just this exact spelling is true: other letter case, surrounding spaces and "1" all give
    // false.
    for (const char* text : {"True"}) EXPECT_TRUE(BaseCode::ParseBoolean(text));
    for (const char* text : {"true", "TRUE", " True", "True ", "1", "", "False"})
        EXPECT_FALSE(BaseCode::ParseBoolean(text)) << text;

    struct Case {
        const char* text;
        int expected;
    };
    // Surrounding spaces, a single sign and leading zeros are accepted. A number outside the int
    // range gives 0 and is not clamped, so 2147483647 is kept but 2147483648 becomes 0.
    const Case cases[] = {
        {"", 0},
        {"42", 42},
        {"-17", -17},
        {"+5", 5},
        {" 12 ", 12},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", 0},
        {"-2147483649", 0},
        {"99999999999999999999", 0},
        {"12a", 0},
        {"1.5", 0},
        {"abc", 0},
        {"-", 0},
        {"--1", 0},
        {"0x10", 0},
        {"007", 7},
    };
    for (const auto& c : cases) EXPECT_EQ(BaseCode::ParseInt(c.text), c.expected) << c.text;
}

TEST_F(BaseCodeTest, RandomAvoidsExcludedValues) {
    engine::Random::Seed(11);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(BaseCode::Random(0, 3, {1, 2, 3}), 0);
        EXPECT_EQ(BaseCode::Random(0, 3, {0, 1, 2, 3}), -1);
        // The even values below 10 are excluded, leaving 1, 3, 5, 7 and 9.
        int v = BaseCode::Random(0, 9, {0, 2, 4, 6, 8});
        EXPECT_TRUE(v % 2 == 1 && v >= 1 && v <= 9) << v;
    }

    // From a known draw: the nearest free value above wins over the one below.
    struct Case {
        int draw;
        std::unordered_set<int> exclusion;
        int expected;
    };
    // With 2 drawn and 2 excluded, 3 is the next free value above. With 3 excluded as well,
    // nothing is free above and the search goes down to 1. A draw that is not excluded is returned
    // as it is.
    const Case cases[] = {
        {2, {2}, 3}, {2, {2, 3}, 1}, {3, {3}, 2}, {0, {0, 1}, 2}, {1, {1, 2, 3, 0}, -1}, {2, {}, 2}, {2, {0}, 2},
    };
    for (const auto& c : cases) {
        // Seeded again, because the search for the seed has used up the draw it looked for.
        engine::Random::Seed(SeedDrawing(0, 3, c.draw));
        EXPECT_EQ(BaseCode::Random(0, 3, c.exclusion), c.expected) << "draw " << c.draw;
    }

    // The result agrees with min - 1, as does the -1 for the fully excluded range 0..3 above.
    EXPECT_EQ(BaseCode::Random(5, 3), 4);  // empty range: no free value
}

TEST_F(BaseCodeTest, RandomCoversBothEnds) {
    engine::Random::Seed(12);
    std::set<int> seen, seenTop;
    for (int i = 0; i < 300; ++i) {
        int v = BaseCode::Random(1, 3);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 3);
        seen.insert(v);
        // With INT_MAX as the upper end, max + 1 does not fit in an int, yet the top value must
        // still be reachable.
        int top = BaseCode::Random(INT_MAX - 1, INT_MAX);
        ASSERT_GE(top, INT_MAX - 1);
        seenTop.insert(top);
    }
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(seenTop, (std::set<int>{INT_MAX - 1, INT_MAX}));
    EXPECT_EQ(BaseCode::Random(7, 7), 7);
}

TEST_F(BaseCodeTest, IsHitChance) {
    engine::Random::Seed(13);
    int hits = 0;
    for (int i = 0; i < 1000; ++i) {
        // Chances of 0 and below never hit, 100 and above always do. Repeating the check catches a
        // border that is wrong for a rare draw.
        ASSERT_FALSE(BaseCode::IsHitChance(0));
        ASSERT_FALSE(BaseCode::IsHitChance(-5));
        ASSERT_TRUE(BaseCode::IsHitChance(100));
        ASSERT_TRUE(BaseCode::IsHitChance(150));
        if (BaseCode::IsHitChance(30)) ++hits;
    }
    // 30 percent of 1000 is 300. The margin of 70 is almost five standard deviations (about 14.5
    // each).
    EXPECT_GT(hits, 230);
    EXPECT_LT(hits, 370);
}

TEST_F(BaseCodeTest, FindTextBetweenStartEnd) {
    struct Case {
        const char* full;
        const char* start;
        const char* end;
        const char* expected;
    };
    // The text runs from the first start marker to the first end marker after it: "}a{b}c}" gives
    // "b", and a second start marker inside is plain text. Markers may be several bytes long. An
    // empty result can mean an empty match or no match.
    const Case cases[] = {
        {"a{x=1}b", "{", "}", "x=1"},
        {"a{}b", "{", "}", ""},
        {"abc{", "{", "}", ""},      // start at the very end
        {"a{bc", "{", "}", ""},      // no end after start
        {"abc", "{", "}", ""},       // no start
        {"}a{b}c}", "{", "}", "b"},  // an end before start does not count
        {"x{a{b}", "{", "}", "a{b"},
        {"<<BEGIN>>{IsTilvanaInReview=1}<<END>>", "<<BEGIN>>", "<<END>>", "{IsTilvanaInReview=1}"},
        {"前《中》后", "《", "》", "中"},
        {"", "{", "}", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BaseCode::FindTextBetweenStartEnd(c.full, c.start, c.end), c.expected) << c.full;
}

// The number texts against the standard library's <charconv>, which the desktop library has.
#include "engine/core/NumberText.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// to_chars without a format gives the shortest text that reads back as the same value. It writes
// no terminating null, so the string is built from the pointer range.
template <class F>
std::string Reference(F value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

// Mixes hand-picked values, the limits of the type and random values, so that both fixed and
// exponent notation and the switch between them are covered.
template <class F>
std::vector<F> Samples() {
    const double table[] = {0,    1,      -1,     0.5,   100,    1e15,    1e16, 1e20,  1e21,   123456789,
                            0.1,  0.2,    1.0 / 3, 2.5e-5, 0.0001, 1e-5,   -1e-7, 12.5,  1000,   1001,
                            1e-300, 5e-324, 1e300, 0.3,   98765.4, 1e7,   1.5e9, 150000, 1e-10, 31.4159};
    std::vector<F> values;
    for (double v : table) values.push_back(static_cast<F>(v));
    values.push_back(std::numeric_limits<F>::max());
    // min() is the smallest positive normal value, not the most negative one, so lowest() is
    // listed separately.
    values.push_back(std::numeric_limits<F>::min());
    values.push_back(std::numeric_limits<F>::denorm_min());
    values.push_back(std::numeric_limits<F>::lowest());
    values.push_back(std::numeric_limits<F>::epsilon());
    // The seed is fixed so that a value that fails comes up again on the next run.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-40, 40);
    // Products reach about 1e41 and go down past 1e-40, beyond both ends of float's normal range
    // but well inside double's.
    for (int i = 0; i < 3000; ++i) values.push_back(static_cast<F>(mantissa(random) * std::pow(10.0, exponent(random))));
    std::uniform_int_distribution<int> whole(-100000, 100000);
    // Eighths of whole numbers this small are exact in both types, for example 12345 / 8 =
    // 1543.125, so these texts have at most three decimals.
    for (int i = 0; i < 500; ++i) values.push_back(static_cast<F>(whole(random)) / 8);
    return values;
}

// The type matters because the shortest text depends on it: the float nearest 0.1 is "0.1" as a
// float, but widened to double it would need "0.10000000149011612".
template <class F>
void ExpectSameAsToChars() {
    for (F value : Samples<F>()) {
        // Values too large for float can arrive here as infinity; infinities have their own checks
        // in the test below.
        if (std::isinf(value)) continue;
        ASSERT_EQ(engine::ShortestText(value), Reference(value)) << static_cast<double>(value);
        F back = 0;
        ASSERT_TRUE(engine::ParseNumber(engine::ShortestText(value), back));
        // Exact equality is meant: a text one digit too short would read back as a neighbouring
        // value.
        ASSERT_EQ(back, value);
    }
}

TEST(NumberText, ShortestTextIsWhatToCharsGives) {
    ExpectSameAsToChars<double>();
    ExpectSameAsToChars<float>();
    // These are checked by text alone: NaN is unequal even to itself, and -0.0 equals 0.0, so a
    // comparison of values could not show a lost sign.
    EXPECT_EQ(engine::ShortestText(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(engine::ShortestText(-std::numeric_limits<float>::infinity()), "-inf");
    EXPECT_EQ(engine::ShortestText(std::nan("")), "nan");
    EXPECT_EQ(engine::ShortestText(-0.0), "-0");
}

TEST(NumberText, ParseAcceptsWhatFromCharsAccepts) {
    const char* texts[] = {"1",     "-1",   "0.5",   ".5",   "5.",  "1e3",  "1E-3",    "-2.5e+2", "inf",  "-INF",
                           "nan",   "Infinity", "",   "-",    "+1",  " 1",   "1 ",      "1e",      "1e+",  "0x10",
                           "1.2.3", "e5",   ".",     "--1",  "1e400", "1e-400", "abc",  "12a",     "-.5e1", "00012",
                           "1e-45", "3.4e38", "3.5e38", "nanx", "in"};
    for (const char* text : texts) {
        std::string_view view(text);
        for (int kind = 0; kind < 2; ++kind) {
            bool mine, theirs;
            double a = 42, b = 42;
            if (kind == 0) {
                mine = engine::ParseNumber(view, a);
                auto r = std::from_chars(view.data(), view.data() + view.size(), b);
                // from_chars stops at the first character it can't use and still reports success,
                // as after "12" in "12a". The pointer check turns that into a failure, since
                // ParseNumber must take the whole text.
                theirs = r.ec == std::errc() && r.ptr == view.data() + view.size();
            } else {
                // Float is parsed on its own, not narrowed from double, because the ranges differ:
                // "3.5e38" fits a double but is above float's maximum of about 3.4e38.
                float fa = 42, fb = 42;
                mine = engine::ParseNumber(view, fa);
                auto r = std::from_chars(view.data(), view.data() + view.size(), fb);
                theirs = r.ec == std::errc() && r.ptr == view.data() + view.size();
                // Widening float to double is exact, so the checks below serve both kinds, and an
                // untouched 42 is still 42.
                a = fa;
                b = fb;
            }
            EXPECT_EQ(mine, theirs) << '"' << text << "\" as " << (kind == 0 ? "double" : "float");
            if (mine && theirs && !std::isnan(a)) {
                EXPECT_EQ(a, b) << text;
            }
            if (!mine) {
                EXPECT_EQ(a, 42) << "unchanged on failure: " << text;
            }
        }
    }
}

}  // namespace

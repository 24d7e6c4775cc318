/*
 * Pins down how a filter and a callback behave as one ConditionAndCallBack: which entries the
 * filter accepts, when two pairs count as equal, when either half is empty and what a clone
 * shares. The filter and the entry are both LogInfoEx values from one helper, so a field is a
 * wanted value in the first role and an actual value in the second. The callbacks are free
 * functions; one counts its calls in a file-wide counter, which has to be reset before a test
 * relies on it.
 */
#include <gtest/gtest.h>

#include "game/core/ConditionAndCallBack.h"

namespace {

int g_nCalls = 0;
void CountCall(const LogInfoEx&) { ++g_nCalls; }
void OtherCall(const LogInfoEx&) {}

LogInfoEx Filter(int type, std::string text, std::string stack, std::string file = "") {
    LogInfoEx filter;
    filter.eType = type;
    filter.strLogString = std::move(text);
    filter.strStackTrace = std::move(stack);
    filter.strLogFile = std::move(file);
    return filter;
}

}  // namespace

TEST(ConditionAndCallBack, MatchesByLevelTextAndStack) {
    LogInfoEx entry = Filter(0, "network: Timeout", " Net:Poll()(at n.cpp:4)");
    struct Case {
        LogInfoEx filter;
        bool expected;
    };
    // Level -1 and empty strings act as wildcards, a set string matches as a substring, and every
    // set field has to match: level 0 with "network" fits the entry, but "m.cpp" is not in its
    // stack, so the last row is false.
    const Case cases[] = {
        {Filter(-1, "", ""), true},
        {Filter(0, "", ""), true},
        {Filter(2, "", ""), false},
        {Filter(-1, "Timeout", ""), true},
        {Filter(-1, "timeout", ""), false},  // case-sensitive
        {Filter(-1, "", "Net:Poll"), true},
        {Filter(-1, "", "Net:Send"), false},
        {Filter(0, "network", "n.cpp"), true},
        {Filter(0, "network", "m.cpp"), false},
    };
    for (const Case& c : cases) {
        ConditionAndCallBack condition(c.filter, ConditionAndCallBack::CallBack(&CountCall));
        EXPECT_EQ(condition.Matches(entry), c.expected)
            << c.filter.eType << " '" << c.filter.strLogString << "' '" << c.filter.strStackTrace << "'";
    }
}

TEST(ConditionAndCallBack, EqualityEmptinessAndClone) {
    ConditionAndCallBack a(Filter(0, "x", "", "A"), ConditionAndCallBack::CallBack(&CountCall));
    // The file prefix (A against B) is left out of the comparison, while the callback and the
    // level both count.
    EXPECT_TRUE(a.IsEqual(ConditionAndCallBack(Filter(0, "x", "", "B"), ConditionAndCallBack::CallBack(&CountCall))));
    EXPECT_FALSE(a.IsEqual(ConditionAndCallBack(Filter(0, "x", "", "A"), ConditionAndCallBack::CallBack(&OtherCall))));
    EXPECT_FALSE(a.IsEqual(ConditionAndCallBack(Filter(1, "x", "", "A"), ConditionAndCallBack::CallBack(&CountCall))));

    EXPECT_TRUE(ConditionAndCallBack().IsEmpty());
    EXPECT_TRUE(ConditionAndCallBack().IsCallBackEmpty());
    ConditionAndCallBack onlyFilter(Filter(0, "", ""), {});
    EXPECT_FALSE(onlyFilter.IsEmpty());
    EXPECT_TRUE(onlyFilter.IsCallBackEmpty());

    ConditionAndCallBack copy = a.Clone();
    copy.objCondition.strLogString = "changed";
    EXPECT_EQ(a.objCondition.strLogString, "x");
    EXPECT_EQ(copy.pCallBack, a.pCallBack);
    g_nCalls = 0;
    copy.pCallBack(LogInfoEx());
    EXPECT_EQ(g_nCalls, 1);
}

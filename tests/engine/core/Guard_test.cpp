// The one guard for outside code and the one log-once form.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Guard.h"
#include "engine/core/LogOnce.h"
#include "support/ErrorLog.h"

using engine::Guard;
using engine::LogOnce;
using engine::LogType;

// Runs each function through both Run and Try, so one table states what both must do: the returned
// flag is the same, and only the place where the text ends up differs.
TEST(Guard, RunLogsWhatWasThrownAndTryHandsItBack) {
    struct Case {
        const char* name;
        void (*fn)();
        bool bReturns;
        const char* text;  // what Try hands back
    };
    // The last two cases throw an int and a character pointer. Neither derives from
    // std::exception, so there is no what() to read and the fixed "unknown exception" is expected,
    // even where the thrown value is itself a text.
    const Case cases[] = {
        {"returns", [] {}, true, ""},
        {"std exception", [] { throw std::runtime_error("disk gone"); }, false, "disk gone"},
        {"logic error", [] { throw std::out_of_range("index 7"); }, false, "index 7"},
        {"not an exception", [] { throw 42; }, false, "unknown exception"},
        {"a text", [] { throw "text"; }, false, "unknown exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, because the check below expects exactly one line and a line
        // from an earlier case would break it.
        testsupport::ErrorLog exceptions(LogType::Exception);
        EXPECT_EQ(Guard::Run("the test hook", c.fn), c.bReturns);
        const std::vector<std::string> logged = exceptions.Texts();
        if (c.bReturns) {
            EXPECT_TRUE(logged.empty());
        } else {
            EXPECT_EQ(logged, std::vector<std::string>{std::string("the test hook failed: ") + c.text});
        }

        // The preset text shows that Try leaves the string alone on success and replaces it only
        // after a throw.
        std::string error = "untouched";
        EXPECT_EQ(Guard::Try(c.fn, error), c.bReturns);
        EXPECT_EQ(error, c.bReturns ? std::string("untouched") : std::string(c.text));
        EXPECT_EQ(exceptions.Texts().size(), logged.size()) << "Try logs nothing";
    }
}

TEST(LogOnce, WritesTheFirstLineUntilResetAndMakesLateTextsNever) {
    testsupport::ErrorLog errors;
    testsupport::ErrorLog warnings(LogType::Warning);
    LogOnce once;
    int nMade = 0;
    // Counts how often it is called, so a text built needlessly would show up as "made 2".
    auto text = [&nMade] {
        ++nMade;
        return "made " + std::to_string(nMade);
    };
    EXPECT_TRUE(once.Error(text));
    EXPECT_FALSE(once.Error(text));
    // Error and Warning share one flag, so the error above silences the warning too.
    EXPECT_FALSE(once.Warning("plain"));
    EXPECT_TRUE(once.HasLogged());
    EXPECT_EQ(nMade, 1) << "a text that is not written is not made";
    once.Reset();
    EXPECT_TRUE(once.Warning("plain"));
    // The warning took the one line allowed since Reset, which is why the error log still holds
    // only "made 1".
    EXPECT_FALSE(once.Error(text));
    EXPECT_EQ(errors.Texts(), std::vector<std::string>{"made 1"});
    EXPECT_EQ(warnings.Texts(), std::vector<std::string>{"plain"});

    // A copy keeps whether the line was written.
    LogOnce copy = once;
    EXPECT_FALSE(copy.Error("copied"));
    LogOnce fresh;
    // Assignment carries the flag over as well: the fresh object's unused state replaces the used
    // one, and the next line is written again.
    copy = fresh;
    EXPECT_TRUE(copy.Error("copied"));
}

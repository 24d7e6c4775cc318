// The share-prompt policy: the rules as a table over the record and the clock, the record kept in
// the preference store across restarts (with an injected clock), stored dates that do not parse,
// and the configuration page's block read from text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/resources/Config.h"
#include "game/app/AppConst.h"
#include "game/platform/PopShareCondition.h"
#include "support/TempDir.h"

using engine::PlayerPrefs;

namespace {

// Turns a literal into a time. A text that does not parse fails the test and yields a default
// value, so the test goes on without an exception.
LocalDateTime At(const char* text) {
    auto t = LocalDateTime::Parse(text);
    EXPECT_TRUE(t.has_value()) << text;
    return t.value_or(LocalDateTime{});
}

// Keeps the preferences in a temporary file and the time in m_now, so a test can restart the game
// and move the clock without waiting.
class PopShareTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::EngineLog::SetEchoToStderr(false);
        engine::Config::SetJson(nlohmann::json::object());  // no configuration page: no fetch
        ASSERT_TRUE(PlayerPrefs::Open(m_dir.File("prefs.sqlite")));
        AppConst::IsUseOfficialUrl = false;
    }
    void TearDown() override {
        // Closed here, before the destructor of m_dir runs, so the store is no longer open when
        // its directory object goes away.
        PlayerPrefs::Close();
        AppConst::IsUseOfficialUrl = false;
        engine::EngineLog::SetEchoToStderr(true);
    }

    // A new run of the game: a fresh instance reading the stored record at the clock's time.
    std::unique_ptr<PopShareCondition> Restart() {
        // Reopening the same file makes the new instance depend on what was stored, not on what
        // the previous instance held in memory.
        PlayerPrefs::Close();
        EXPECT_TRUE(PlayerPrefs::Open(m_dir.File("prefs.sqlite")));
        // The clock reads m_now through the fixture at each call, so assigning m_now later also
        // moves time for instances that already exist.
        auto condition = std::make_unique<PopShareCondition>([this] { return m_now; });
        condition->LoadRecord();
        return condition;
    }

    // Lost rounds as the round lifecycle reports them; the answers of CanPopShare after each.
    static std::vector<bool> Lose(PopShareCondition& c, int rounds) {
        // Asks after each loss is counted, so answers[3] is the answer with four losses. Asking
        // does not record an invitation, and therefore does not start the 24 hour wait by itself.
        std::vector<bool> answers;
        for (int i = 0; i < rounds; ++i) {
            c.RecordFailed();
            answers.push_back(c.CanPopShare());
        }
        return answers;
    }

    testsupport::TempDir m_dir;
    // The 30 seconds matter: they show the difference between the time kept in memory and the one
    // stored to the minute.
    LocalDateTime m_now = At("2018-03-07 08:00:30");
};

}  // namespace

// Decide works on a record and a time alone, so the rules are tested here without store, clock or
// fetch.
TEST(PopShareRulesTest, DecisionTable) {
    const LocalDateTime now = At("2018-03-07 12:00:00");
    // The base record passes every rule, in review or out of it: four losses today, ten in total
    // and a first start six days ago. A case that expects false therefore fails through its own
    // change.
    PopShareCondition::Record base;
    base.bInReview = false;
    base.nTodayFailedCount = 4;
    base.nTotalFailedCount = 10;
    base.dtFirstRun = At("2018-03-01 09:00");
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(PopShareCondition::Record&);
        bool expected;
    };
    // The cases sit on both sides of each limit, and the limits themselves count as reached: four
    // losses today, ten in total, 5:00 hours and 24:00 hours. An invitation dated at or after the
    // present moment does not hold the next one back.
    const Case cases[] = {
        {"four lost today, nothing else in the way", [](auto&) {}, true},
        {"three lost today", [](auto& r) { r.nTodayFailedCount = 3; }, false},
        {"accepted once", [](auto& r) { r.nShareTimesCount = 1; }, true},
        {"accepted twice", [](auto& r) { r.nShareTimesCount = 2; }, false},
        {"accepted twice, in review",
         [](auto& r) {
             // All review conditions are still met here, so the refusal comes from the two
             // accepted invitations.
             r.nShareTimesCount = 2;
             r.bInReview = true;
         },
         false},
        {"review: nine lost in total",
         [](auto& r) {
             r.bInReview = true;
             r.nTotalFailedCount = 9;
         },
         false},
        {"review: ten lost in total", [](auto& r) { r.bInReview = true; }, true},
        {"review: first start 4:59 ago",
         [](auto& r) {
             // From 07:01 to 12:00 is 4:59, one minute short of the five hours.
             r.bInReview = true;
             r.dtFirstRun = At("2018-03-07 07:01:00");
         },
         false},
        {"review: first start 5:00 ago",
         [](auto& r) {
             r.bInReview = true;
             r.dtFirstRun = At("2018-03-07 07:00:00");
         },
         true},
        {"no review: few lost in total", [](auto& r) { r.nTotalFailedCount = 4; }, true},
        {"invited 23:59 ago", [](auto& r) { r.dtLastPopShareTime = At("2018-03-06 12:01:00"); }, false},
        {"invited 24:00 ago", [](auto& r) { r.dtLastPopShareTime = At("2018-03-06 12:00:00"); }, true},
        {"invitation dated in the future (clock set back)",
         [](auto& r) { r.dtLastPopShareTime = At("2018-03-08 09:00"); }, true},
        {"invitation at this very moment", [](auto& r) { r.dtLastPopShareTime = At("2018-03-07 12:00:00"); }, true},
    };
    for (const auto& c : cases) {
        // Works on a copy, so one case's change does not reach the next.
        PopShareCondition::Record r = base;
        c.change(r);
        EXPECT_EQ(PopShareCondition::Decide(r, now), c.expected) << c.name;
    }
}

TEST_F(PopShareTest, FirstStartIsStoredOnceToTheMinute) {
    auto first = Restart();
    EXPECT_EQ(PlayerPrefs::GetString(PopShareCondition::KeyFirstTimeRun), "2018-03-07 08:00");
    EXPECT_EQ(first->GetRecord().dtFirstRun, At("2018-03-07 08:00:30"));  // seconds kept in memory
    // Almost ten months later the stored first start must be read and not overwritten. The 30
    // seconds are gone by then, since only the minute was stored.
    m_now = At("2019-01-01 10:00:00");
    auto later = Restart();
    EXPECT_EQ(PlayerPrefs::GetString(PopShareCondition::KeyFirstTimeRun), "2018-03-07 08:00");
    EXPECT_EQ(later->GetRecord().dtFirstRun, At("2018-03-07 08:00"));
    // Elapsed time alone does not end review mode; that takes a configuration block.
    EXPECT_TRUE(later->IsInReview());
}

TEST_F(PopShareTest, InReviewTheTenthLostRoundFiveHoursAfterTheFirstStartIsTheFirstInvitation) {
    auto condition = Restart();
    // Exactly five hours after the first start at 08:00:30, so the time rule is just met and the
    // total decides.
    m_now = At("2018-03-07 13:00:30");
    // The daily rule is met from the fourth loss on, but answers four to nine stay false because
    // the total is still below ten.
    EXPECT_EQ(Lose(*condition, 10),
              (std::vector<bool>{false, false, false, false, false, false, false, false, false, true}));
    EXPECT_EQ(PlayerPrefs::GetInt(PopShareCondition::KeyTotalFailedCount), 10);
    EXPECT_EQ(PlayerPrefs::GetInt(PopShareCondition::KeyTodayFailedCount), 10);
    EXPECT_EQ(PlayerPrefs::GetString(PopShareCondition::KeyTodayTime), "2018-03-07");

    // The same ten rounds too soon after the first start.
    PlayerPrefs::DeleteAll();
    // Saved before Restart closes and reopens the file, so that the second half begins with an
    // empty store.
    PlayerPrefs::Save();
    m_now = At("2018-03-07 08:00:00");
    auto early = Restart();
    // One second short of five hours after 08:00:00, so even the tenth loss gets no invitation.
    m_now = At("2018-03-07 12:59:59");
    EXPECT_FALSE(Lose(*early, 10).back());
}

TEST_F(PopShareTest, OutOfReviewTheFourthLostRoundOfADayInvitesThenTheDayAfterHoldsItBack) {
    // With review mode ended by the block, the total and the five hours no longer count, and the
    // fourth loss of the day is enough.
    auto condition = Restart();
    ASSERT_TRUE(
        condition->ApplyServerConfig("TilvanaServerConfigBegin{IsTilvanaInReview=false}TilvanaServerConfigEnd"));
    m_now = At("2018-03-07 23:40:00");
    EXPECT_EQ(Lose(*condition, 4), (std::vector<bool>{false, false, false, true}));

    m_now = At("2018-03-07 23:50:00");
    condition->RecordPopShare();
    // Only the date is stored, while the instance keeps 23:50 in memory. The two waits checked
    // below differ for that reason.
    EXPECT_EQ(PlayerPrefs::GetString(PopShareCondition::KeyLastPopShareTime), "2018-03-07");
    EXPECT_EQ(PlayerPrefs::GetInt(PopShareCondition::KeyLastPopTimesCount), 1);
    // Within the run the wait counts from 23:50 ...
    m_now = At("2018-03-08 23:49:00");
    // 23:59 hours have passed since the invitation; one minute later the wait is over.
    EXPECT_FALSE(condition->CanPopShare());
    m_now = At("2018-03-08 23:50:00");
    EXPECT_TRUE(condition->CanPopShare());

    // ... after a restart from midnight of the invitation's day.
    m_now = At("2018-03-08 00:30:00");
    // The stored date is read as midnight of March 7, so at 00:30 on March 8 the wait counts 24.5
    // hours and is over, although the invitation was made 40 minutes earlier.
    auto restarted = Restart();
    ASSERT_TRUE(
        restarted->ApplyServerConfig("TilvanaServerConfigBegin{IsTilvanaInReview=false}TilvanaServerConfigEnd"));
    EXPECT_EQ(restarted->GetRecord().dtLastPopShareTime, At("2018-03-07"));
    // The stored count belongs to March 7, so this run starts from zero and needs four new losses.
    EXPECT_EQ(Lose(*restarted, 4), (std::vector<bool>{false, false, false, true}));
}

TEST_F(PopShareTest, ARunPastMidnightKeepsCountingAndARestartReadsTheCountOnlyOnTheSameDay) {
    auto condition = Restart();
    m_now = At("2018-03-07 23:00:00");
    Lose(*condition, 3);
    m_now = At("2018-03-08 00:10:00");
    // The count in memory does not restart at midnight: three losses before it and one after make
    // four, now stored under the new date.
    Lose(*condition, 1);
    EXPECT_EQ(condition->GetRecord().nTodayFailedCount, 4);
    EXPECT_EQ(PlayerPrefs::GetString(PopShareCondition::KeyTodayTime), "2018-03-08");

    m_now = At("2018-03-08 18:00:00");
    // The stored day matches the clock's day, so the count is taken over.
    EXPECT_EQ(Restart()->GetRecord().nTodayFailedCount, 4);
    m_now = At("2018-03-09 09:00:00");
    auto nextDay = Restart();
    // The stored day is now yesterday, so the daily count starts at zero in memory while the total
    // goes on from four.
    EXPECT_EQ(nextDay->GetRecord().nTodayFailedCount, 0);
    EXPECT_EQ(PlayerPrefs::GetInt(PopShareCondition::KeyTodayFailedCount), 4) << "left alone until the next loss";
    EXPECT_EQ(nextDay->GetRecord().nTotalFailedCount, 4);
    nextDay->RecordFailed();
    // The next loss replaces the old 4 with 1, while the total rises from 4 to 5.
    EXPECT_EQ(PlayerPrefs::GetInt(PopShareCondition::KeyTodayFailedCount), 1);
    EXPECT_EQ(PlayerPrefs::GetInt(PopShareCondition::KeyTotalFailedCount), 5);
}

TEST_F(PopShareTest, TwoAcceptedInvitationsEndTheInvitationsForGood) {
    auto condition = Restart();
    // Two acceptances reach the limit, and the count has to survive the restart below.
    condition->RecordShare();
    condition->RecordShare();
    condition->ApplyServerConfig("TilvanaServerConfigBegin{IsTilvanaInReview=false}TilvanaServerConfigEnd");
    m_now = At("2018-05-01 12:00:00");
    auto later = Restart();
    later->ApplyServerConfig("TilvanaServerConfigBegin{IsTilvanaInReview=false}TilvanaServerConfigEnd");
    EXPECT_EQ(later->GetRecord().nShareTimesCount, 2);
    // Twelve losses with review mode off and weeks gone by satisfy the other rules, so only the
    // stored acceptances can cause these refusals.
    EXPECT_EQ(Lose(*later, 12), std::vector<bool>(12, false));
}

TEST_F(PopShareTest, StoredDatesThatDoNotParseCountAsNever) {
    PlayerPrefs::SetString(PopShareCondition::KeyFirstTimeRun, "garbage");
    // Has the right shape but names no real day, so checking the pattern alone would not be enough
    // to reject it.
    PlayerPrefs::SetString(PopShareCondition::KeyLastPopShareTime, "2018-13-40");
    PlayerPrefs::SetString(PopShareCondition::KeyTodayTime, "yesterday");
    PlayerPrefs::SetInt(PopShareCondition::KeyTodayFailedCount, 9);
    PlayerPrefs::SetInt(PopShareCondition::KeyTotalFailedCount, 7);
    PlayerPrefs::SetInt(PopShareCondition::KeyShareTimesCount, 1);
    // Written out before Restart closes the store and reads it again.
    PlayerPrefs::Save();
    auto condition = Restart();
    auto r = condition->GetRecord();
    // An unreadable first start is treated as a first run: the current time takes its place and is
    // stored again.
    EXPECT_EQ(r.dtFirstRun, m_now);
    EXPECT_EQ(PlayerPrefs::GetString(PopShareCondition::KeyFirstTimeRun), "2018-03-07 08:00");
    EXPECT_TRUE(r.dtLastPopShareTime.IsNever());
    // The stored 9 is dropped because its day cannot be read. The total and the acceptances do not
    // depend on a date and are kept.
    EXPECT_EQ(r.nTodayFailedCount, 0);
    EXPECT_EQ(r.nTotalFailedCount, 7);
    EXPECT_EQ(r.nShareTimesCount, 1);
}

// Accepts a date alone, with minutes or with seconds, and ignores blanks around it; missing parts
// become zero. Months and days need two digits, a "T" separator is refused, and the calendar is
// checked: February 29 exists in 2020 but not in 2019.
TEST(LocalDateTimeTest, ParsesTheStoredFormsOnlyAndFormatsThemBack) {
    struct Case {
        const char* text;
        bool ok;
        const char* formatted;  // "yyyy-MM-dd HH:mm:ss"
    };
    const Case cases[] = {
        {"2018-03-07", true, "2018-03-07 00:00:00"},
        {"2018-03-07 21:05", true, "2018-03-07 21:05:00"},
        {" 2018-03-07 21:05:09 ", true, "2018-03-07 21:05:09"},
        {"2020-02-29", true, "2020-02-29 00:00:00"},
        {"2019-02-29", false, ""},
        {"2018-3-7", false, ""},
        {"2018-03-07 24:00", false, ""},
        {"2018-03-07T21:05", false, ""},
        {"0000-01-01", false, ""},
        {"", false, ""},
        {"tomorrow", false, ""},
    };
    for (const auto& c : cases) {
        auto t = LocalDateTime::Parse(c.text);
        EXPECT_EQ(t.has_value(), c.ok) << c.text;
        if (t) {
            EXPECT_EQ(t->Format("yyyy-MM-dd HH:mm:ss"), c.formatted) << c.text;
        }
    }
    // One day plus half an hour, showing that the result is fractional and not cut to whole hours.
    EXPECT_DOUBLE_EQ(At("2018-03-08 00:30").HoursSince(At("2018-03-07")), 24.5);
    // One second carries through minute, hour, day and month into the next year.
    EXPECT_EQ(At("2018-12-31 23:59:59").AddSeconds(1), At("2019-01-01"));
    // The minimum value stands for "never", the state of the last invitation when no usable date
    // is stored.
    EXPECT_TRUE(LocalDateTime::MinValue().IsNever());
}

TEST(PopShareConfigTest, TheBlockAndItsEntries) {
    struct Case {
        const char* name;
        std::string page;
        // Set to true in some cases and false in others, so that a flag left alone can be told
        // from one switched off.
        bool officialBefore;
        bool applied;
        bool inReviewAfter;
        bool officialAfter;
    };
    const std::string B = "TilvanaServerConfigBegin", E = "TilvanaServerConfigEnd";
    // A page counts as applied when a begin marker is followed by an end marker, even with nothing
    // between them. Review mode ends only on a value that parses as false. The official flag is
    // kept when its entry is missing or empty, but a value that does not parse turns it off.
    const std::vector<Case> cases = {
        {"empty page", "", true, false, true, true},
        {"no block", "<html>{IsTilvanaInReview=false}{IsUseOfficialUrl=true}</html>", false, false, true, false},
        {"both entries", B + "{IsTilvanaInReview=false}{IsUseOfficialUrl=true}" + E, false, true, false, true},
        {"any letter case and spaces", B + "{IsTilvanaInReview= False }{IsUseOfficialUrl= TRUE\n}" + E, false, true,
         false, true},
        {"review true keeps it on", B + "{IsTilvanaInReview=true}" + E, false, true, true, false},
        {"review value that does not parse", B + "{IsTilvanaInReview=maybe}" + E, false, true, true, false},
        {"official value that does not parse", B + "{IsUseOfficialUrl=yes}" + E, true, true, true, false},
        {"official entry missing", B + "{IsTilvanaInReview=false}" + E, true, true, false, true},
        {"official entry empty", B + "{IsUseOfficialUrl=}" + E, true, true, true, true},
        {"entry without its brace", B + "{IsTilvanaInReview=false" + E, false, true, true, false},
        {"entries outside the block", "{IsTilvanaInReview=false}" + B + "x" + E + "{IsUseOfficialUrl=true}", false,
         true, true, false},
        {"end marker only before the begin marker", E + B + "{IsTilvanaInReview=false}", false, false, true, false},
        {"block inside markup", "<p><!-- " + B + "\n {IsTilvanaInReview=FALSE}\n " + E + " --></p>", false, true, false,
         false},
        {"empty block", B + E, true, false, true, true},
        {"garbage", std::string("\x01\xff\xfe{}}{{=", 8), false, false, true, false},
    };
    for (const auto& c : cases) {
        AppConst::IsUseOfficialUrl = c.officialBefore;
        // Each case needs its own instance, because one that has left review mode would stay out
        // of it.
        PopShareCondition condition([] { return LocalDateTime::Parse("2018-03-07").value(); });
        EXPECT_EQ(condition.ApplyServerConfig(c.page), c.applied) << c.name;
        EXPECT_EQ(condition.IsInReview(), c.inReviewAfter) << c.name;
        EXPECT_EQ(AppConst::IsUseOfficialUrl, c.officialAfter) << c.name;
    }
    // Once ended, review mode does not come back within the run.
    PopShareCondition condition;
    condition.ApplyServerConfig(B + "{IsTilvanaInReview=false}" + E);
    // This block is well formed and asks for review mode, but the earlier false has already ended
    // it for this instance.
    condition.ApplyServerConfig(B + "{IsTilvanaInReview=true}" + E);
    EXPECT_FALSE(condition.IsInReview());
    // This test has no fixture to clean up after it, so it restores the shared static itself.
    AppConst::IsUseOfficialUrl = false;
}

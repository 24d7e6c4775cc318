// Whether the game may invite the player to share it after a lost round. A small record in the
// preference store (first start, failures today and in total, the last invitation, accepted
// invitations) is held against fixed thresholds; review mode adds stricter ones. At start-up a
// remote configuration page may end review mode and choose the address carried by shared texts.
//
// Review mode and the page: the block between "TilvanaServerConfigBegin" and
// "TilvanaServerConfigEnd" settles it through its "{IsTilvanaInReview=" entry: "false" ends review
// mode, "true" keeps it, a value that does not parse keeps it, and a block without the entry
// leaves it as it is. Only an explicit "false" can end it, and nothing turns it on again in a run.
//
// The clock is injected (tests); the decision itself is the pure function Decide.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/anim/Sequence.h"
#include "engine/net/UrlLoader.h"
#include "game/platform/LocalDateTime.h"

class PopShareCondition {
public:
    using Clock = std::function<LocalDateTime()>;

    static inline const std::string KeyFirstTimeRun = "FirstTimeRun";
    static inline const std::string KeyShareTimesCount = "ShareTimesCount";
    static inline const std::string KeyLastPopShareTime = "LastPopShareTime";
    static inline const std::string KeyLastPopTimesCount = "LastPopTimesCount";
    static inline const std::string KeyTodayFailedCount = "TodayFailedCount";
    static inline const std::string KeyTodayTime = "TodayTime";
    static inline const std::string KeyTotalFailedCount = "TotalFailedCount";
    static constexpr std::string_view TODAY_FORMAT = "yyyy-MM-dd";
    static constexpr std::string_view FIRST_RUN_FORMAT = "yyyy-MM-dd HH:mm";

    static constexpr std::string_view CONFIG_BEGIN = "TilvanaServerConfigBegin";
    static constexpr std::string_view CONFIG_END = "TilvanaServerConfigEnd";
    static constexpr std::string_view ENTRY_IN_REVIEW = "{IsTilvanaInReview=";
    static constexpr std::string_view ENTRY_OFFICIAL_URL = "{IsUseOfficialUrl=";
    // The page is small; anything bigger is not a configuration page.
    static constexpr std::size_t MAX_PAGE_BYTES = 1024 * 1024;
    static constexpr float FETCH_TIMEOUT_SECONDS = 15.0f;

    // Thresholds of the decision.
    static constexpr int32_t MAX_SHARE_TIMES = 2;
    static constexpr int32_t REVIEW_MIN_TOTAL_FAILED = 10;
    static constexpr double REVIEW_MIN_HOURS_SINCE_FIRST_RUN = 5;
    static constexpr double HOURS_BETWEEN_INVITATIONS = 24;
    static constexpr int32_t MIN_TODAY_FAILED = 4;

    // The configuration page address ("ServerConfigUrl"); empty switches the fetch off.
    static std::string SERVER_CONFIG_URL();

    static PopShareCondition& Instance();
    explicit PopShareCondition(Clock clock = &LocalDateTime::Now);

    void LoadRecord();
    bool CanPopShare() const;
    void RecordFailed();
    void RecordPopShare();
    void RecordShare();
    void LoadFirstTimeRun();
    engine::Sequence LoadServerConfig();

    // Reads a fetched page. False when it holds no (or an empty) block and nothing changed.
    bool ApplyServerConfig(std::string_view page);
    // "true" / "false" in any letter case, white space around ignored; none otherwise.
    static std::optional<bool> ParseBool(std::string_view text);

    struct Record {
        bool bInReview = true;
        int32_t nShareTimesCount = 0;
        int32_t nLastPopTimesCount = 0;
        LocalDateTime dtLastPopShareTime;
        int32_t nTodayFailedCount = 0;
        int32_t nTotalFailedCount = 0;
        LocalDateTime dtFirstRun;
    };
    static bool Decide(const Record& record, const LocalDateTime& now);
    Record GetRecord() const;

    bool IsInReview() const { return m_bInReview; }
    bool IsFetchingServerConfig() const { return m_bFetching; }
    // Time limit of the configuration fetch (tests shorten it).
    void SetFetchTimeout(float fSeconds) { m_fFetchTimeout = fSeconds; }
    void SetClock(Clock clock) { m_clock = std::move(clock); }

private:
    LocalDateTime Now() const { return m_clock ? m_clock() : LocalDateTime::Now(); }
    static void Save();

    bool m_bInReview = true;
    int32_t m_nShareTimesCount = 0;
    int32_t m_nLastPopTimesCount = 0;
    LocalDateTime m_dtLastPopShareTime;
    int32_t m_nTodayFailedCount = 0;
    int32_t m_nTotalFailedCount = 0;
    LocalDateTime m_dtFirstRun;

    Clock m_clock;
    float m_fFetchTimeout = FETCH_TIMEOUT_SECONDS;
    bool m_bFetching = false;
};

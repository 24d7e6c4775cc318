// Sections: record - decision - recording - configuration page.
#include "game/platform/PopShareCondition.h"

#include <cctype>
#include <limits>

#include "engine/core/EngineLog.h"
#include "engine/core/Strings.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/resources/Config.h"
#include "engine/services/ServiceHooks.h"
#include "game/app/AppConst.h"
#include "game/core/DelayInvoke.h"
#include "game/util/BaseCode.h"

namespace {

using engine::PlayerPrefs;

// Counters stop at the largest value instead of wrapping to a negative one.
int32_t Increment(int32_t value) { return value < std::numeric_limits<int32_t>::max() ? value + 1 : value; }

// A missing or malformed entry reads as "never", so callers need not tell a first run from a
// damaged record.
LocalDateTime ReadDate(const std::string& key) {
    std::optional<LocalDateTime> parsed = LocalDateTime::Parse(PlayerPrefs::GetString(key, ""));
    return parsed ? *parsed : LocalDateTime::MinValue();
}

}  // namespace

std::string PopShareCondition::SERVER_CONFIG_URL() { return engine::Config::GetString("ServerConfigUrl"); }

PopShareCondition& PopShareCondition::Instance() {
    // Made at the first call and kept until the program ends, so the counters in memory last for
    // the whole run.
    static PopShareCondition s_instance;
    return s_instance;
}

PopShareCondition::PopShareCondition(Clock clock) : m_clock(std::move(clock)) {}

// ---- record --------------------------------------------------------------------------------------

void PopShareCondition::LoadRecord() {
    // The stored record is complete when this method returns, but the server's settings arrive
    // later, when LoadServerConfig finishes; until then review mode keeps its present value.
    m_nShareTimesCount = PlayerPrefs::GetInt(KeyShareTimesCount, 0);
    m_nLastPopTimesCount = PlayerPrefs::GetInt(KeyLastPopTimesCount, 0);
    m_dtLastPopShareTime = ReadDate(KeyLastPopShareTime);
    LocalDateTime today = ReadDate(KeyTodayTime);
    // A count of another day stays in the store until the next failure overwrites it.
    m_nTodayFailedCount = 0;
    // The stored count belongs to the stored date: three failures written yesterday read as 0
    // today.
    if (!today.IsNever() && today.SameDate(Now())) m_nTodayFailedCount = PlayerPrefs::GetInt(KeyTodayFailedCount, 0);
    m_nTotalFailedCount = PlayerPrefs::GetInt(KeyTotalFailedCount, 0);
    LoadFirstTimeRun();
    if (SERVER_CONFIG_URL().empty()) return;  // no page configured: review mode stays on
    engine::ServiceHooks::Install();
    engine::StartSequence(DelayInvoke::Instance(), LoadServerConfig());
}

void PopShareCondition::LoadFirstTimeRun() {
    m_dtFirstRun = ReadDate(KeyFirstTimeRun);
    // A date already stored is kept, so the hours since the first run keep growing from run to
    // run. FIRST_RUN_FORMAT must stay a form that Parse reads, or every run would count as the
    // first.
    if (!m_dtFirstRun.IsNever()) return;
    m_dtFirstRun = Now();
    PlayerPrefs::SetString(KeyFirstTimeRun, m_dtFirstRun.Format(FIRST_RUN_FORMAT));
    Save();
}

PopShareCondition::Record PopShareCondition::GetRecord() const {
    // The values are matched to Record's members by position, so a change of order there must be
    // made here too.
    return {m_bInReview,         m_nShareTimesCount,  m_nLastPopTimesCount, m_dtLastPopShareTime,
            m_nTodayFailedCount, m_nTotalFailedCount, m_dtFirstRun};
}

// ---- decision ------------------------------------------------------------------------------------

bool PopShareCondition::Decide(const Record& r, const LocalDateTime& now) {
    // The share count only grows, so once it reaches the maximum no invitation follows in later
    // runs either.
    if (r.nShareTimesCount >= MAX_SHARE_TIMES) return false;
    // Review mode adds two conditions that must both hold, enough failures in total and enough
    // hours since the first run; outside it neither is looked at.
    if (r.bInReview) {
        if (r.nTotalFailedCount < REVIEW_MIN_TOTAL_FAILED) return false;
        if (now.HoursSince(r.dtFirstRun) < REVIEW_MIN_HOURS_SINCE_FIRST_RUN) return false;
    }
    // The wait applies only when the last invitation lies in the past. If the clock was set back,
    // say last at 12:00 and now 11:00, the negative difference would otherwise block invitations
    // until the clock caught up.
    if (!r.dtLastPopShareTime.IsNever() && now > r.dtLastPopShareTime &&
        now.HoursSince(r.dtLastPopShareTime) < HOURS_BETWEEN_INVITATIONS)
        return false;
    return r.nTodayFailedCount >= MIN_TODAY_FAILED;
}

// Only asks and changes nothing. The wait between invitations starts when RecordPopShare is
// called, so showing one without that call leaves the next check unaffected.
bool PopShareCondition::CanPopShare() const { return Decide(GetRecord(), Now()); }

// ---- recording -----------------------------------------------------------------------------------

void PopShareCondition::Save() {
    // A failed write gives only a warning: the members already hold the new values, so decisions
    // in this run go on with them.
    if (!PlayerPrefs::Save())
        engine::EngineLog::Warning("PopShareCondition: the share record could not be saved now; it stays pending");
}

void PopShareCondition::RecordFailed() {
    m_nTodayFailedCount = Increment(m_nTodayFailedCount);
    m_nTotalFailedCount = Increment(m_nTotalFailedCount);
    PlayerPrefs::SetInt(KeyTodayFailedCount, m_nTodayFailedCount);
    PlayerPrefs::SetInt(KeyTotalFailedCount, m_nTotalFailedCount);
    // The date must be written along with the count, since LoadRecord takes up today's count only
    // if this date is today's.
    PlayerPrefs::SetString(KeyTodayTime, Now().Format(TODAY_FORMAT));
    Save();
}

void PopShareCondition::RecordPopShare() {
    m_nLastPopTimesCount = Increment(m_nLastPopTimesCount);
    // This is the time from which Decide measures the wait before the next invitation.
    m_dtLastPopShareTime = Now();
    PlayerPrefs::SetString(KeyLastPopShareTime, m_dtLastPopShareTime.Format(TODAY_FORMAT));
    PlayerPrefs::SetInt(KeyLastPopTimesCount, m_nLastPopTimesCount);
    Save();
}

void PopShareCondition::RecordShare() {
    // Counts towards MAX_SHARE_TIMES; a completed share does not touch the time of the last
    // invitation.
    m_nShareTimesCount = Increment(m_nShareTimesCount);
    PlayerPrefs::SetInt(KeyShareTimesCount, m_nShareTimesCount);
    Save();
}

// ---- configuration page --------------------------------------------------------------------------

std::optional<bool> PopShareCondition::ParseBool(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    // Case and outer white space do not matter, so " TRUE " is accepted, but "1" or "yes" gives no
    // value and leaves the choice to the caller.
    const std::string word = engine::Lower(text);
    if (word == "true") return true;
    if (word == "false") return false;
    return std::nullopt;
}

bool PopShareCondition::ApplyServerConfig(std::string_view page) {
    const std::string block = BaseCode::FindTextBetweenStartEnd(page, CONFIG_BEGIN, CONFIG_END);
    // False means that no block was found and nothing was changed. True says only that there was a
    // block, even if it held neither entry.
    if (block.empty()) return false;
    const std::string review = BaseCode::FindTextBetweenStartEnd(block, ENTRY_IN_REVIEW, "}");
    if (!review.empty()) {
        std::optional<bool> value = ParseBool(review);
        // Only an explicit "false" ends review mode; nothing turns it on again.
        if (value.has_value() && !*value) m_bInReview = false;
    }
    const std::string official = BaseCode::FindTextBetweenStartEnd(block, ENTRY_OFFICIAL_URL, "}");
    // An absent entry leaves the setting alone, while one that is present but unreadable sets it
    // to false. This differs from the review entry, where an unreadable value changes nothing.
    if (!official.empty()) AppConst::IsUseOfficialUrl = ParseBool(official).value_or(false);
    return true;
}

engine::Sequence PopShareCondition::LoadServerConfig() {
    const std::string url = SERVER_CONFIG_URL();
    // LoadRecord makes the same test before it starts the sequence; this one covers a start from
    // elsewhere.
    if (url.empty()) co_return;
    engine::UrlLoadOptions options;
    // The time and size limits keep a slow or endless page from holding the sequence open or
    // filling memory.
    options.timeoutSeconds = m_fFetchTimeout;
    options.maxBytes = MAX_PAGE_BYTES;
    std::shared_ptr<engine::UrlLoader> loader = engine::UrlLoader::Load(url, options);
    m_bFetching = true;
    // A named awaiter: GCC 12 may destroy temporaries of a co_await expression twice.
    engine::WaitUntil loaded([loader] { return loader->IsDone(); });
    // The sequence pauses here and goes on once the loader is done. The local variables live on in
    // the coroutine meanwhile, and the shared pointer keeps the loader alive.
    co_await loaded;
    m_bFetching = false;
    // A failed fetch (no network, an error status, too big, too slow) counts as an empty page.
    const std::string page = loader->GetError().empty() ? loader->GetText() : std::string();
    // The loader's error text names the address, which may carry a key: it is not logged.
    if (!loader->GetError().empty())
        engine::EngineLog::Log("PopShareCondition: no server configuration this run (status " +
                               std::to_string(loader->GetStatusCode()) + ")");
    // An empty page contains no block, so after a failed fetch both settings keep the values they
    // had.
    ApplyServerConfig(page);
}

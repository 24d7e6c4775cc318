/*
 * Converts between calendar fields, a count of seconds and text. Arithmetic goes through ToSeconds
 * and FromSeconds, which share one starting day; Parse checks lengths, digits and the calendar,
 * while Format prints the fields as they are.
 */
#include "game/platform/LocalDateTime.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

// Builds the date without checking it, so 30 February can be held; Parse calls ok() to find out.
year_month_day Date(int32_t y, int32_t m, int32_t d) {
    return {std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(m)},
            std::chrono::day{static_cast<unsigned>(d)}};
}

const sys_days MIN_DAYS{Date(1, 1, 1)};

// Exactly `width` digits at `pos`.
bool Digits(std::string_view text, std::size_t pos, std::size_t width, int& out) {
    if (pos + width > text.size()) return false;
    // Written even when a later character fails, so callers must drop the value when this returns
    // false.
    out = 0;
    for (std::size_t i = pos; i < pos + width; ++i) {
        // The cast matters because isdigit is undefined for negative char values.
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

}  // namespace

LocalDateTime LocalDateTime::Now() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0. A leap second (60) is held at 59, the largest
    // second Parse accepts.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec > 59 ? 59 : local.tm_sec};
}

int64_t LocalDateTime::ToSeconds() const {
    // Whole days since the minimum date: 2 January of year 1 gives 1, hence 86400 seconds at
    // midnight.
    const int64_t count = (sys_days{Date(nYear, nMonth, nDay)} - MIN_DAYS).count();
    return count * 86400 + nHour * 3600 + nMinute * 60 + nSecond;
}

LocalDateTime LocalDateTime::FromSeconds(int64_t seconds) {
    // Times before the minimum become the minimum, so AddSeconds with a large negative number ends
    // at "never".
    if (seconds < 0) seconds = 0;
    LocalDateTime t;
    const year_month_day date{MIN_DAYS + days{seconds / 86400}};
    t.nYear = static_cast<int32_t>(static_cast<int>(date.year()));
    t.nMonth = static_cast<int32_t>(static_cast<unsigned>(date.month()));
    t.nDay = static_cast<int32_t>(static_cast<unsigned>(date.day()));
    // For 90061 seconds the date is one day on and 3661 remain, giving 2 January 01:01:01.
    const int64_t rest = seconds % 86400;
    t.nHour = static_cast<int32_t>(rest / 3600);
    t.nMinute = static_cast<int32_t>(rest % 3600 / 60);
    t.nSecond = static_cast<int32_t>(rest % 60);
    return t;
}

double LocalDateTime::HoursSince(const LocalDateTime& earlier) const {
    return static_cast<double>(ToSeconds() - earlier.ToSeconds()) / 3600.0;
}

std::optional<LocalDateTime> LocalDateTime::Parse(std::string_view text) {
    text = Trim(text);
    LocalDateTime t;
    // The length alone picks the form: date, date with minutes, or date with seconds. It also
    // keeps the fixed positions read below inside the text.
    if (text.size() != 10 && text.size() != 16 && text.size() != 19) return std::nullopt;
    if (!Digits(text, 0, 4, t.nYear) || text[4] != '-' || !Digits(text, 5, 2, t.nMonth) || text[7] != '-' ||
        !Digits(text, 8, 2, t.nDay))
        return std::nullopt;
    // The calendar type accepts year 0, so that is tested apart; ok() turns down dates such as
    // 2023-02-29.
    if (t.nYear < 1 || !Date(t.nYear, t.nMonth, t.nDay).ok()) return std::nullopt;
    if (text.size() >= 16) {
        if (text[10] != ' ' || !Digits(text, 11, 2, t.nHour) || text[13] != ':' || !Digits(text, 14, 2, t.nMinute))
            return std::nullopt;
        if (t.nHour > 23 || t.nMinute > 59) return std::nullopt;
    }
    if (text.size() == 19) {
        if (text[16] != ':' || !Digits(text, 17, 2, t.nSecond) || t.nSecond > 59) return std::nullopt;
    }
    return t;
}

std::string LocalDateTime::Format(std::string_view format) const {
    std::string out;
    char buffer[16];
    for (std::size_t i = 0; i < format.size();) {
        auto take = [&](std::string_view part, int value, int width) {
            // Near the end substr gives a shorter piece, which cannot match, so a lone "M" is
            // copied as it stands.
            if (format.substr(i, part.size()) != part) return false;
            std::snprintf(buffer, sizeof(buffer), "%0*d", width, value);
            out += buffer;
            i += part.size();
            return true;
        };
        // The first match ends the chain and has already moved i on. Case tells months (MM) from
        // minutes (mm).
        if (take("yyyy", nYear, 4) || take("MM", nMonth, 2) || take("dd", nDay, 2) || take("HH", nHour, 2) ||
            take("mm", nMinute, 2) || take("ss", nSecond, 2))
            continue;
        out += format[i++];
    }
    return out;
}

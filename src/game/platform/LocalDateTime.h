// A local wall-clock date and time to the second, as the share-prompt record keeps it. The
// minimum value (midnight, 1 January of year 1) stands for "never". Differences are taken on the
// wall clock, without time-zone rules.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct LocalDateTime {
    int32_t nYear = 1;
    int32_t nMonth = 1;
    int32_t nDay = 1;
    int32_t nHour = 0;
    int32_t nMinute = 0;
    int32_t nSecond = 0;

    static LocalDateTime MinValue() { return {}; }
    // The system's local time now.
    static LocalDateTime Now();
    bool IsNever() const { return *this == MinValue(); }

    // Seconds from the minimum value.
    int64_t ToSeconds() const;
    static LocalDateTime FromSeconds(int64_t seconds);
    LocalDateTime AddSeconds(int64_t seconds) const { return FromSeconds(ToSeconds() + seconds); }
    // Hours from `earlier` to this (negative when `earlier` is later).
    double HoursSince(const LocalDateTime& earlier) const;
    bool SameDate(const LocalDateTime& other) const {
        return nYear == other.nYear && nMonth == other.nMonth && nDay == other.nDay;
    }

    // "yyyy-MM-dd", "yyyy-MM-dd HH:mm" or "yyyy-MM-dd HH:mm:ss", white space around it allowed;
    // none for anything else or for a date or time that does not exist.
    static std::optional<LocalDateTime> Parse(std::string_view text);
    // A format of the parts yyyy, MM, dd, HH, mm and ss; other characters are copied.
    std::string Format(std::string_view format) const;

    friend auto operator<=>(const LocalDateTime&, const LocalDateTime&) = default;
};

// General helpers without state: bit flags, identifiers, text tests and parsing, random draws
// and text search.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "engine/core/Math.h"

class BaseCode {
public:
    // True when every bit of lFlag is set in lValue (true for lFlag = 0).
    static bool TestBitFlag(int64_t lValue, int64_t lFlag);
    // lValue with the bits of lFlag set / cleared.
    [[nodiscard]] static int64_t AddBitFlag(int64_t lValue, int64_t lFlag);
    [[nodiscard]] static int64_t DelBitFlag(int64_t lValue, int64_t lFlag);

    // A new random identifier: 32 lower-case hex digits in groups 8-4-4-4-12.
    static std::string GetGUID();

    // True when the UTF-8 text holds at least one character in U+4E00..U+9FBB.
    static bool IsChineseText(std::string_view text);

    // "(x, y, z)" to a vector; (0, 0, 0) for an empty text, one without exactly three parts, or
    // a part that is not a number.
    static engine::Vec3 ParseVector3(std::string_view strVector3);
    // True exactly for "True".
    static bool ParseBoolean(std::string_view strValue);
    // A 32-bit signed decimal integer (sign and surrounding white space allowed); 0 otherwise.
    static int ParseInt(std::string_view strValue);

    // A random integer in [nMinValue, nMaxValue] (both included) that is not excluded: a uniform
    // draw, moved to the nearest free value (above before below) when it is excluded.
    // nMinValue - 1 when every value is excluded.
    static int Random(int nMinValue, int nMaxValue, const std::unordered_set<int>& setExclusion = {});
    // True with a chance of nPercent per cent (clamped to 0..100).
    static bool IsHitChance(int nPercent);

    // The text between the first `start` and the first `end` after it; empty when either is missing.
    static std::string FindTextBetweenStartEnd(std::string_view fullText, std::string_view start, std::string_view end);
};

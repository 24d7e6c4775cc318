// BaseCode's parsers and text search against small reference rules. The input is up to four
// NUL-separated texts: a, b, c and d.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

#include "FuzzSupport.h"
#include "game/util/BaseCode.h"

namespace {

// Spelled out rather than left to std::isspace, so the rule depends neither on the locale nor on
// the sign of char.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A 32-bit signed decimal integer with optional sign and surrounding white space; 0 otherwise.
int ReferenceParseInt(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    bool bNegative = false;
    // Takes one sign at most: in "+-5" the minus is left over, fails the digit test and gives 0. A
    // sign with nothing after it gives 0 as well.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        bNegative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return 0;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
        // Stopping here keeps the 64-bit value from overflowing on long digit strings. The limit
        // is one above the largest int so that "-2147483648" gets through; the same digits without
        // the minus are turned down after the sign is applied.
        if (value > 2147483648LL) return 0;
    }
    if (bNegative) value = -value;
    if (value > 2147483647LL) return 0;
    return static_cast<int>(value);
}

// The expected text runs from the first `start` to the first `end` after it, and is empty if
// either is missing: "a[b]c]" with "[" and "]" gives "b".
void CheckFindTextBetween(const std::string& full, const std::string& start, const std::string& end,
                          const std::vector<std::string>& parts) {
    std::string found = BaseCode::FindTextBetweenStartEnd(full, start, end);
    std::size_t i = full.find(start);
    std::string expected;
    if (i != std::string::npos && i + start.size() < full.size()) {
        std::size_t j = full.find(end, i + start.size());
        if (j != std::string::npos) expected = full.substr(i + start.size(), j - i - start.size());
    }
    if (found != expected) fuzzsupport::Fail("FindTextBetweenStartEnd gave \"" + found + "\"", parts);
}

void CheckVectorRoundTrip(const std::string& bytes, const std::vector<std::string>& parts) {
    // Three floats are taken from the first 12 bytes; shorter input has nothing to test.
    if (bytes.size() < 12) return;
    float values[3];
    std::memcpy(values, bytes.data(), sizeof(values));
    for (float v : values)
        if (!std::isfinite(v)) return;
    char text[128];
    // Nine significant digits are enough for any finite float to read back exactly, so the
    // comparison below needs no tolerance. The uneven spaces also make the parser cope with blanks
    // around the numbers.
    std::snprintf(text, sizeof(text), "(%.9g, %.9g,%.9g )", values[0], values[1], values[2]);
    engine::Vec3 v = BaseCode::ParseVector3(text);
    if (v.x != values[0] || v.y != values[1] || v.z != values[2])
        fuzzsupport::Fail(std::string("ParseVector3 does not read back ") + text, parts);
}

// Bytes 0 to 3 and 4 to 7 give the two ends of the range, swapped if needed. Each further pair of
// bytes gives one exclusion: the first byte modulo 3 picks the place, the second is the offset.
void CheckRandom(const std::string& bytes, const std::vector<std::string>& parts) {
    if (bytes.size() < 8) return;
    int32_t lo, hi;
    std::memcpy(&lo, bytes.data(), 4);
    std::memcpy(&hi, bytes.data() + 4, 4);
    if (lo > hi) std::swap(lo, hi);
    std::unordered_set<int> excluded;
    // Exclusions near the ends and the middle of the range, from the remaining bytes.
    for (std::size_t k = 8; k + 1 < bytes.size() && excluded.size() < 64; k += 2) {
        int offset = static_cast<uint8_t>(bytes[k + 1]);
        switch (static_cast<uint8_t>(bytes[k]) % 3) {
            case 0:
                // Added in 64 bits, because `lo` may be close to the largest int. An exclusion may
                // also fall outside a short range.
                excluded.insert(static_cast<int>(static_cast<int64_t>(lo) + offset));
                break;
            case 1:
                excluded.insert(static_cast<int>(static_cast<int64_t>(hi) - offset));
                break;
            default:
                // Subtracting 128 spreads the offset from -128 to 127 around the middle.
                excluded.insert(static_cast<int>(lo / 2 + hi / 2 + offset - 128));
                break;
        }
    }
    int r = BaseCode::Random(lo, hi, excluded);
    bool bAllExcluded = true;
    // With more values than exclusions at least one value must be free, so a huge range is not
    // walked. Otherwise the loop below visits 64 values at most. The count needs 64 bits, since
    // the full int range holds 2^32 values.
    if (static_cast<int64_t>(hi) - lo + 1 > static_cast<int64_t>(excluded.size())) {
        bAllExcluded = false;
    } else {
        for (int64_t v = lo; v <= hi && bAllExcluded; ++v) bAllExcluded = excluded.contains(static_cast<int>(v));
    }
    if (bAllExcluded) {
        // With nothing left to choose, the result must be `lo` - 1: for [5, 6] with both excluded
        // it is 4. No int lies below INT32_MIN, so in that case the result is not checked.
        if (static_cast<int64_t>(r) != static_cast<int64_t>(lo) - 1 && lo != INT32_MIN)
            fuzzsupport::Fail("Random with every value excluded gave " + std::to_string(r), parts);
        return;
    }
    if (r < lo || r > hi || excluded.contains(r))
        fuzzsupport::Fail(
            "Random gave " + std::to_string(r) + " for [" + std::to_string(lo) + ", " + std::to_string(hi) + "]",
            parts);
}

}  // namespace

// libFuzzer calls this once at startup, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // All four parts are indexed below without a check, so this relies on Split returning four
    // entries for short input too.
    std::vector<std::string> parts = fuzzsupport::Split(data, size, 4);
    const std::string& a = parts[0];

    int n = BaseCode::ParseInt(a);
    if (n != ReferenceParseInt(a)) fuzzsupport::Fail("ParseInt gave " + std::to_string(n), parts);
    // Only the exact spelling "True" counts; "true" or " True" must give false.
    if (BaseCode::ParseBoolean(a) != (a == "True")) fuzzsupport::Fail("ParseBoolean", parts);

    // Checked in one direction only, as a lead byte alone proves nothing: U+4DFF also starts with
    // E4 but lies just before the range.
    bool bChinese = BaseCode::IsChineseText(a);
    // Every character of U+4E00..U+9FBB is encoded with a lead byte E4..E9.
    if (bChinese && a.find_first_of("\xE4\xE5\xE6\xE7\xE8\xE9") == std::string::npos)
        fuzzsupport::Fail("IsChineseText without a CJK lead byte", parts);

    engine::Vec3 v = BaseCode::ParseVector3(a);
    // Commas are counted without the first and last character, where the brackets stand, so
    // "(1,2)" has one comma and must give the zero vector. The size test keeps the two iterators
    // in order.
    if ((v.x != 0 || v.y != 0 || v.z != 0) && a.size() >= 2 && std::count(a.begin() + 1, a.end() - 1, ',') != 2)
        fuzzsupport::Fail("ParseVector3 read a vector without exactly three parts", parts);
    CheckVectorRoundTrip(parts[3], parts);

    CheckFindTextBetween(a, parts[1], parts[2], parts);
    CheckRandom(parts[3], parts);
    return 0;
}

/*
 * Implements independent helpers for flags, identifiers, text and chance. The parsers report bad
 * input through a default value instead of throwing, so a caller cannot tell a bad text from a
 * real zero or false. Trim and ParseFloat serve the number parsing, and game draws come from the
 * engine's generator. Only GetGUID keeps state here, a generator of its own behind a mutex.
 */
#include "game/util/BaseCode.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <limits>
#include <mutex>
#include <random>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/core/NumberText.h"
#include "engine/core/Random.h"
#include "engine/core/Utf8.h"

namespace {

// Returns a view into the caller's characters, which must outlive it. The cast matters because
// isspace is undefined for negative char values, such as bytes of UTF-8 text.
std::string_view Trim(std::string_view text) {
    auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool ParseFloat(std::string_view text, float& out) {
    text = Trim(text);
    // The number parse takes no leading '+'; one sign at most.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // Without this, "+-1" would lose its plus and be read as -1.
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) return false;
    }
    if (text.empty()) return false;
    return engine::ParseNumber(text, out);
}

}  // namespace

// Comparing with lFlag demands all its bits: value 4 with flag 6 gives 4, not 6, hence false.
bool BaseCode::TestBitFlag(int64_t lValue, int64_t lFlag) { return (lValue & lFlag) == lFlag; }

int64_t BaseCode::AddBitFlag(int64_t lValue, int64_t lFlag) { return lValue | lFlag; }

int64_t BaseCode::DelBitFlag(int64_t lValue, int64_t lFlag) { return lValue & ~lFlag; }

std::string BaseCode::GetGUID() {
    // Identifiers come from their own entropy-seeded generator: a seeded engine generator (tests,
    // replays) must not make identifiers repeat.
    static std::mutex lock;
    // Seeded once, on the first call, from two 32-bit draws that fill the 64-bit seed.
    static std::mt19937_64 generator{[] {
        std::random_device device;
        return (static_cast<uint64_t>(device()) << 32) ^ device();
    }()};
    uint64_t high, low;
    {
        // The generator is shared by all threads, and each draw changes its state.
        std::lock_guard<std::mutex> guard(lock);
        high = generator();
        low = generator();
    }
    // Replaces bits 12 to 15, so the third group starts with 4.
    high = (high & 0xFFFFFFFFFFFF0FFFULL) | 0x0000000000004000ULL;  // version 4
    // Forces the top two bits to 10, so the fourth group starts with 8, 9, a or b.
    low = (low & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL;    // RFC 4122 variant
    // 32 digits, 4 hyphens and the closing null take 37 bytes.
    char buffer[40];
    std::snprintf(buffer, sizeof(buffer), "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(high >> 32),
                  static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFFF),
                  static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFULL));
    return buffer;
}

bool BaseCode::IsChineseText(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = engine::utf8::Next(text, pos);
        if (cp >= 0x4E00 && cp <= 0x9FBB) return true;
    }
    return false;
}

// The first and last characters are dropped without a check, so "[1,2,3]" parses like "(1,2,3)".
// Spaces after commas are left in the parts and trimmed by ParseFloat.
engine::Vec3 BaseCode::ParseVector3(std::string_view strVector3) {
    // Shorter than the two brackets: nothing between them.
    if (strVector3.size() < 2) return {};
    std::string_view inner = strVector3.substr(1, strVector3.size() - 2);
    std::vector<std::string_view> parts;
    std::size_t begin = 0;
    while (true) {
        std::size_t comma = inner.find(',', begin);
        parts.push_back(inner.substr(begin, comma == std::string_view::npos ? std::string_view::npos : comma - begin));
        if (comma == std::string_view::npos) break;
        begin = comma + 1;
    }
    // A wrong number of parts gives zeros silently, while a bad number is logged. "(1,2,)" has
    // three parts, the last one empty, and so takes the logged path.
    if (parts.size() != 3) return {};
    float values[3];
    for (int i = 0; i < 3; ++i) {
        if (!ParseFloat(parts[static_cast<std::size_t>(i)], values[i])) {
            engine::EngineLog::Warning("BaseCode.ParseVector3: not a vector: \"" + std::string(strVector3) + "\"");
            return {};
        }
    }
    return {values[0], values[1], values[2]};
}

// Case counts and nothing is trimmed: "true" and " True" are both false.
bool BaseCode::ParseBoolean(std::string_view strValue) { return strValue == "True"; }

int BaseCode::ParseInt(std::string_view strValue) {
    std::string_view text = Trim(strValue);
    bool bNegative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        bNegative = text.front() == '-';
        text.remove_prefix(1);
    }
    // from_chars accepts a minus of its own, so demanding a digit here keeps "--5" from being read
    // as 5.
    if (text.empty() || text.front() < '0' || text.front() > '9') return 0;
    // Held in 64 bits because the magnitude of the smallest int, 2147483648, does not fit in an
    // int until it is negated.
    int64_t magnitude = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // Stopping before the end means trailing characters, so "12a" gives 0 and not 12.
    if (ec != std::errc() || ptr != text.data() + text.size()) return 0;
    int64_t value = bNegative ? -magnitude : magnitude;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return 0;
    return static_cast<int>(value);
}

int BaseCode::Random(int nMinValue, int nMaxValue, const std::unordered_set<int>& setExclusion) {
    // 64-bit arithmetic throughout: the range may span the whole int.
    const int64_t lMin = nMinValue, lMax = nMaxValue;
    if (lMin > lMax) {
        engine::EngineLog::Warning("BaseCode.Random: empty range [" + std::to_string(nMinValue) + ", " +
                                   std::to_string(nMaxValue) + "]");
        return static_cast<int>(lMin - 1);
    }
    // Draw from [min, max] with the exclusive-bound generator; when max is the largest int the
    // range is shifted down by one (over the whole int range the top value cannot be drawn).
    int64_t a;
    // The upper bound is exclusive, hence the + 1, which cannot overflow as max is below the
    // largest int here.
    if (lMax < std::numeric_limits<int>::max()) a = engine::Random::Range(nMinValue, nMaxValue + 1);
    else if (lMin > std::numeric_limits<int>::min())
        a = static_cast<int64_t>(engine::Random::Range(nMinValue - 1, nMaxValue)) + 1;
    else a = engine::Random::Range(nMinValue, nMaxValue);
    if (setExclusion.empty() || !setExclusion.contains(static_cast<int>(a))) return static_cast<int>(a);
    // The distance to the farther end, so the walk below covers the whole range from a.
    const int64_t reach = std::max(a - lMin, lMax - a);
    // For 1 to 5 with a draw of 3 and {3, 4} excluded, step 1 finds 4 taken and returns 2.
    // Neighbours of excluded values therefore come up more often than the others.
    for (int64_t j = 1; j <= reach; ++j) {
        if (a + j <= lMax && !setExclusion.contains(static_cast<int>(a + j))) return static_cast<int>(a + j);
        if (a - j >= lMin && !setExclusion.contains(static_cast<int>(a - j))) return static_cast<int>(a - j);
    }
    return static_cast<int>(lMin - 1);
}

// The draw is 1 to 100, so 30 hits on 1 to 30, 0 never hits and 100 always does.
bool BaseCode::IsHitChance(int nPercent) {
    int clamped = std::clamp(nPercent, 0, 100);
    int r = engine::Random::Range(1, 101);
    return clamped >= r;
}

// For "a[b]c" with "[" and "]", i is 1, rest is "b]c" and the result is "b". An empty result may
// also mean the two markers touch, as in "[]".
std::string BaseCode::FindTextBetweenStartEnd(std::string_view fullText, std::string_view start, std::string_view end) {
    std::size_t i = fullText.find(start);
    if (i == std::string_view::npos) return {};
    if (i + start.size() >= fullText.size()) return {};
    // Searching only after the start marker skips an earlier end marker and allows both markers to
    // be the same text.
    std::string_view rest = fullText.substr(i + start.size());
    std::size_t j = rest.find(end);
    if (j == std::string_view::npos) return {};
    return std::string(rest.substr(0, j));
}

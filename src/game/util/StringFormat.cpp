/*
 * Expands composite format texts in a single pass. StringFormatList copies literal bytes and
 * doubled braces to the output, splits each placeholder into index, width and format, has
 * FormattedText produce the argument's text, and pads it. The helpers report trouble through their
 * return values and leave the logging to StringFormatList. An error at any point drops what has
 * been built so far and returns the input text, so a caller never gets a half-filled one.
 */
#include "game/util/StringFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/core/NumberText.h"
#include "engine/core/Utf8.h"

namespace {

// Index:
//   1. default texts of the argument kinds
//   2. standard numeric formats
//   3. the format text parser

// ---- 1. default texts ------------------------------------------------------------------------

template <class F>
std::string ShortestText(F value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // The `engine::` in front is needed: without it this template would call itself without end.
    std::string text = engine::ShortestText(value);
    for (char& c : text)
        if (c == 'e') c = 'E';
    return text;
}

// Numbers are passed on in their own type, so a float is not widened first: 0.1f as a double is
// 0.10000000149011612.
std::string DefaultText(const StringFormatArg::Value& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) return v;
            else if constexpr (std::is_integral_v<T>) return std::to_string(v);
            else return ShortestText(v);
        },
        value);
}

// ---- 2. numeric formats ----------------------------------------------------------------------

std::string GroupThousands(const std::string& digits) {
    std::string out;
    int count = 0;
    // Runs from the last digit, so "1234567" gets its commas after three and six digits and
    // becomes "1,234,567". The input must be digits alone: a sign would be counted as one, turning
    // "-100" into "-,100".
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (count > 0 && count % 3 == 0) out.insert(out.begin(), ',');
        out.insert(out.begin(), *it);
        ++count;
    }
    return out;
}

std::string FixedText(double value, int decimals, bool bGrouped) {
    if (std::isnan(value) || std::isinf(value)) return ShortestText(value);
    // Large enough for the longest result: a sign, 309 digits for the largest double, a dot and
    // the 99 decimals that FormattedText allows at most.
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), "%.*f", decimals, value);
    std::string text = buffer;
    if (!bGrouped) return text;
    // The sign and the decimals are set aside so that only the whole part is grouped: "-1234.50"
    // splits into "-", "1234" and ".50" and comes out as "-1,234.50".
    bool bNegative = !text.empty() && text[0] == '-';
    if (bNegative) text.erase(0, 1);
    auto dot = text.find('.');
    std::string whole = text.substr(0, dot);
    std::string rest = dot == std::string::npos ? "" : text.substr(dot);
    std::string out = bNegative ? "-" : "";
    out += GroupThousands(whole);
    out += rest;
    return out;
}

// The text of one argument under a format; nullopt when the format does not apply to it.
std::optional<std::string> FormattedText(const StringFormatArg::Value& value, std::string_view format) {
    if (format.empty()) return DefaultText(value);
    char kind = format[0];
    // -1 stands for "no number given": D and X then add no zeros, while F and N use two decimals.
    int precision = -1;
    if (format.size() > 1) {
        auto digits = format.substr(1);
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), precision);
        // The number must fill the rest of the format, so "D2x" is refused. The limit of 99 also
        // keeps FixedText within its buffer.
        if (ec != std::errc() || ptr != digits.data() + digits.size() || precision > 99) return std::nullopt;
    }
    const bool bInteger = std::holds_alternative<int64_t>(value) || std::holds_alternative<uint64_t>(value);
    // Texts take no format, and neither do booleans and characters, which are stored as texts. The
    // lambda below relies on this return: once it has tried the other number types, only double is
    // left.
    if (std::holds_alternative<std::string>(value)) return std::nullopt;
    auto asDouble = [&]() {
        if (auto* i = std::get_if<int64_t>(&value)) return static_cast<double>(*i);
        if (auto* u = std::get_if<uint64_t>(&value)) return static_cast<double>(*u);
        if (auto* f = std::get_if<float>(&value)) return static_cast<double>(*f);
        return std::get<double>(value);
    };
    switch (kind) {
        case 'D':
        case 'd': {
            if (!bInteger) return std::nullopt;
            bool bNegative = false;
            std::string digits;
            if (auto* i = std::get_if<int64_t>(&value)) {
                bNegative = *i < 0;
                // Magnitude through unsigned arithmetic so that the lowest value does not overflow.
                uint64_t magnitude = bNegative ? 0 - static_cast<uint64_t>(*i) : static_cast<uint64_t>(*i);
                digits = std::to_string(magnitude);
            } else {
                digits = std::to_string(std::get<uint64_t>(value));
            }
            // The zeros go in before the sign is added, so the sign does not count as a digit: -42
            // under "D5" gives "-00042".
            if (precision > 0 && static_cast<int>(digits.size()) < precision)
                digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
            return (bNegative ? "-" : "") + digits;
        }
        case 'X':
        case 'x': {
            if (!bInteger) return std::nullopt;
            // Signed arguments were widened to 64 bits when they were stored, so a negative one
            // shows all 16 digits: -1 under "X" gives "FFFFFFFFFFFFFFFF", even if it came from a
            // smaller type.
            uint64_t bits = std::holds_alternative<int64_t>(value) ? static_cast<uint64_t>(std::get<int64_t>(value))
                                                                   : std::get<uint64_t>(value);
            char buffer[32];
            std::snprintf(buffer, sizeof(buffer), kind == 'X' ? "%llX" : "%llx", static_cast<unsigned long long>(bits));
            std::string digits = buffer;
            if (precision > 0 && static_cast<int>(digits.size()) < precision)
                digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
            return digits;
        }
        case 'F':
        case 'f':
            return FixedText(asDouble(), precision < 0 ? 2 : precision, false);
        case 'N':
        case 'n':
            return FixedText(asDouble(), precision < 0 ? 2 : precision, true);
        default:
            return std::nullopt;
    }
}

std::size_t CodePointCount(const std::string& text) { return engine::utf8::CountCodePoints(text); }

// ---- 3. parser -------------------------------------------------------------------------------

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void SkipSpaces(std::string_view fmt, std::size_t& pos) {
    while (pos < fmt.size() && fmt[pos] == ' ') ++pos;
}

// Moves `pos` past the digits and sets `out` only on success. After a failure `pos` may stand in
// the middle of the number, so the caller has to give up. The limit is tested after each digit,
// which keeps a long run of digits from overflowing `value`.
bool ReadNumber(std::string_view fmt, std::size_t& pos, int& out) {
    if (pos >= fmt.size() || !IsDigit(fmt[pos])) return false;
    long long value = 0;
    while (pos < fmt.size() && IsDigit(fmt[pos])) {
        value = value * 10 + (fmt[pos] - '0');
        if (value > 1000000) return false;  // no sane index or width is this large
        ++pos;
    }
    out = static_cast<int>(value);
    return true;
}

}  // namespace

std::string StringFormatList(std::string_view fmt, std::initializer_list<StringFormatArg> argList) {
    // Pointers are enough, because the list's elements outlive this call.
    std::vector<const StringFormatArg*> args;
    for (const auto& arg : argList) args.push_back(&arg);
    auto fail = [&](const std::string& reason) {
        engine::EngineLog::Warning("StringFormat: " + reason + " in \"" + std::string(fmt) + "\"");
        return std::string(fmt);
    };

    std::string out;
    std::size_t pos = 0;
    while (pos < fmt.size()) {
        char c = fmt[pos];
        // Outside a placeholder a closing brace is valid only when doubled.
        if (c == '}') {
            if (pos + 1 < fmt.size() && fmt[pos + 1] == '}') {
                out += '}';
                pos += 2;
                continue;
            }
            return fail("unmatched '}'");
        }
        if (c != '{') {
            out += c;
            ++pos;
            continue;
        }
        // Tested before a placeholder is tried, so "{{0}}" gives the literal text "{0}" and uses
        // no argument.
        if (pos + 1 < fmt.size() && fmt[pos + 1] == '{') {
            out += '{';
            pos += 2;
            continue;
        }
        // From here one placeholder is read: "{0,-5:D3}" with 7 gives index 0, width 5,
        // left-aligned and format "D3", so "007" is followed by two spaces.
        ++pos;
        int index = 0;
        if (!ReadNumber(fmt, pos, index)) return fail("bad placeholder");
        SkipSpaces(fmt, pos);
        int width = 0;
        bool bLeft = false;
        if (pos < fmt.size() && fmt[pos] == ',') {
            ++pos;
            SkipSpaces(fmt, pos);
            if (pos < fmt.size() && fmt[pos] == '-') {
                bLeft = true;
                ++pos;
            }
            if (!ReadNumber(fmt, pos, width)) return fail("bad alignment");
            SkipSpaces(fmt, pos);
        }
        std::string format;
        // Spaces after the colon belong to the format, so "{0: D2}" fails. A colon with nothing
        // behind it leaves the format empty, which means the default text. An opening brace ends
        // the loop and is then reported as an unclosed placeholder.
        if (pos < fmt.size() && fmt[pos] == ':') {
            ++pos;
            while (pos < fmt.size() && fmt[pos] != '}' && fmt[pos] != '{') format += fmt[pos++];
        }
        if (pos >= fmt.size() || fmt[pos] != '}') return fail("unclosed placeholder");
        ++pos;
        // The index cannot be negative, as ReadNumber takes no sign. Arguments that no placeholder
        // uses are not reported.
        if (index >= static_cast<int>(args.size()))
            return fail("placeholder {" + std::to_string(index) + "} without an argument");
        auto text = FormattedText(args[static_cast<std::size_t>(index)]->Get(), format);
        if (!text) return fail("format \"" + format + "\" does not fit argument " + std::to_string(index));
        // Width is counted in code points, not bytes, so an accented letter stored in two bytes
        // does not lose a space of padding.
        std::size_t length = CodePointCount(*text);
        // A longer text is kept whole, never cut; the test also keeps the unsigned subtraction
        // below from wrapping around.
        if (static_cast<std::size_t>(width) > length) {
            std::string pad(static_cast<std::size_t>(width) - length, ' ');
            *text = bLeft ? *text + pad : pad + *text;
        }
        out += *text;
    }
    return out;
}

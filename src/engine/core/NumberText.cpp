/*
 * Converts floating-point values to text and back through the C library, with one template per
 * direction serving both float and double. Writing raises the precision until the text reads back
 * as the same value, then lays the digits out in fixed and scientific form and keeps the shorter.
 * Reading checks the grammar by hand first, because strtod alone would also take leading spaces, a
 * '+', hexadecimal and trailing text. Both directions convert with ReadBack, so the round trip is
 * tested with the very conversion the parser uses.
 */
#include "engine/core/NumberText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace engine {

namespace {

// A float is read with strtof rather than narrowed from strtod, since rounding twice can land on a
// neighbouring float.
template <class F>
F ReadBack(const char* text) {
    if constexpr (std::is_same_v<F, float>) return std::strtof(text, nullptr);
    else return std::strtod(text, nullptr);
}

template <class F>
std::string Shortest(F value) {
    // NaN and infinity must leave before the search below: NaN never compares equal to its
    // read-back, and neither prints with the exponent that the splitting relies on.
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    // The fewest significant digits that read back as the same value.
    char buffer[64];
    // Precision counts the digits after the point, so 0 means one significant digit and the last
    // pass gives max_digits10 of them, which is enough to restore any value. The buffer therefore
    // holds a faithful text even if the loop ends without a break.
    for (int precision = 0; precision < std::numeric_limits<F>::max_digits10; ++precision) {
        std::snprintf(buffer, sizeof(buffer), "%.*e", precision, static_cast<double>(value));
        if (ReadBack<F>(buffer) == value) break;
    }
    // buffer: [-]d[.ddd]e(+|-)xx
    std::string_view text(buffer);
    bool bNegative = text.front() == '-';
    if (bNegative) text.remove_prefix(1);
    std::size_t e = text.find('e');
    // For 12.5 the buffer is "1.25e+01", which gives digits "125", count 3 and exponent 1.
    std::string digits;
    for (char c : text.substr(0, e))
        if (c != '.') digits += c;
    int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    int count = static_cast<int>(digits.size());

    std::string scientific = digits.substr(0, 1);
    if (count > 1) {
        scientific += '.';
        scientific.append(digits, 1);
    }
    scientific += exponent < 0 ? "e-" : "e+";
    int magnitude = exponent < 0 ? -exponent : exponent;
    // The exponent has at least two digits, as in "1e+05".
    if (magnitude < 10) scientific += '0';
    scientific += std::to_string(magnitude);

    std::string fixed;
    if (exponent >= 0) {
        // No digit falls after the point: 100 has digits "1" and exponent 2. The buffer has room
        // for the largest double, which takes 309 digits.
        if (count <= exponent + 1) {
            // A whole number: its exact digits (as to_chars writes them), not the shortest ones padded.
            char whole[400];
            std::snprintf(whole, sizeof(whole), "%.0f", std::fabs(static_cast<double>(value)));
            fixed = whole;
        } else {
            // The point goes after exponent + 1 digits: "125" with exponent 1 becomes "12.5".
            fixed = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                    digits.substr(static_cast<std::size_t>(exponent + 1));
        }
    } else {
        // 0.05 has digits "5" and exponent -2, so one zero is put in: "0.05".
        fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    // 0.001 ties with "1e-03" at five characters and stays fixed; 0.0001 is longer than "1e-04"
    // and turns scientific. The sign would lengthen both equally, so it is left out of the
    // comparison.
    const std::string& shorter = fixed.size() <= scientific.size() ? fixed : scientific;
    return bNegative ? "-" + shorter : shorter;
}

// Only `a` is folded to lower case; `b` must already be lower case.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return true;
}

// The decimal form: digits with an optional point (at least one digit), then an optional exponent.
bool IsDecimal(std::string_view text) {
    std::size_t i = 0, digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    // "5." and ".5" pass, while "." alone or an empty text fails here.
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        std::size_t start = j;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
        // An exponent without digits is not part of the number.
        if (j == start) return false;
        i = j;
    }
    return i == text.size();
}

template <class F>
bool Parse(std::string_view text, F& out) {
    std::string_view body = text;
    bool bNegative = !body.empty() && body.front() == '-';
    if (bNegative) body.remove_prefix(1);
    if (EqualsNoCase(body, "inf") || EqualsNoCase(body, "infinity")) {
        out = bNegative ? -std::numeric_limits<F>::infinity() : std::numeric_limits<F>::infinity();
        return true;
    }
    if (EqualsNoCase(body, "nan")) {
        out = bNegative ? -std::numeric_limits<F>::quiet_NaN() : std::numeric_limits<F>::quiet_NaN();
        return true;
    }
    if (!IsDecimal(body)) return false;
    // strtod needs a terminating null, which a string_view does not promise. The copy is of
    // `text`, so the sign is kept.
    std::string copy(text);
    // The C library sets errno on a range error but does not clear it on success, so an old value
    // must be wiped first.
    errno = 0;
    F value = ReadBack<F>(copy.c_str());
    // Rejects overflow such as "1e999" and underflow to zero. A tiny nonzero result is kept even
    // if ERANGE was reported, and a plain "0" passes because it raises no error.
    if (errno == ERANGE && (std::isinf(value) || value == 0)) return false;
    out = value;
    return true;
}

}  // namespace

std::string ShortestText(double value) { return Shortest(value); }
std::string ShortestText(float value) { return Shortest(value); }
bool ParseNumber(std::string_view text, double& out) { return Parse(text, out); }
bool ParseNumber(std::string_view text, float& out) { return Parse(text, out); }

}  // namespace engine

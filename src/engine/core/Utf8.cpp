/*
 * Decodes, encodes, checks and repairs UTF-8. SequenceLength alone decides what is well formed;
 * Next, IsValid and ToValid step through text by its answer, and a 0 from it makes Next and
 * ToValid put REPLACEMENT for a single byte and go on from the next one. CountCodePoints and
 * PopBack skip that check and only tell continuation bytes from the others, so they rely on
 * well-formed input.
 */
#include "engine/core/Utf8.h"

#include <cstdint>
#include <cstring>

namespace engine::utf8 {

namespace {
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

std::size_t SequenceLength(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return 0;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    const unsigned char c = s[pos];
    if (c < 0x80) return 1;
    // The second byte's range depends on the lead (this rules out over-long forms, surrogates
    // and values above U+10FFFF); the others are plain continuation bytes.
    unsigned char lo = 0x80, hi = 0xBF;
    std::size_t len = 0;
    // C0 and C1 could only start over-long forms, so two-byte leads begin at C2.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0) lo = 0xA0;  // over-long below U+0800
        if (c == 0xED) hi = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0) lo = 0x90;  // over-long below U+10000
        if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is malformed; this also keeps the reads below
    // within bounds.
    if (pos + len > n) return 0;
    if (s[pos + 1] < lo || s[pos + 1] > hi) return 0;
    for (std::size_t k = 2; k < len; ++k)
        if (!IsContinuation(s[pos + k])) return 0;
    return len;
}

char32_t Next(std::string_view text, std::size_t& pos) {
    const std::size_t len = SequenceLength(text, pos);
    if (len == 0) {
        // Moves on even at a malformed byte, so a loop over the text always ends.
        ++pos;
        return REPLACEMENT;
    }
    const auto* s = reinterpret_cast<const unsigned char*>(text.data()) + pos;
    pos += len;
    if (len == 1) return s[0];
    // The shift keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2
    // 82 AC gives 0x2, then 0x82, then 0x20AC.
    char32_t cp = s[0] & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (s[k] & 0x3F);
    return cp;
}

void Append(std::string& out, char32_t cp) {
    // Replaced before the length is chosen, so the output stays well formed for any cp.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = REPLACEMENT;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool IsValid(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = SequenceLength(text, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string ToValid(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    // Most texts are plain ASCII: skip that part eight bytes at a time.
    std::size_t i = 0;
    for (uint64_t word; i + 8 <= n; i += 8) {
        std::memcpy(&word, s + i, 8);
        // A set top bit in any of the eight bytes means non-ASCII; the byte loop below then finds
        // the exact spot. The test is the same in either byte order.
        if (word & 0x8080808080808080ULL) break;
    }
    while (i < n && s[i] < 0x80) ++i;
    std::string out;
    // A lower bound only: each replaced byte grows to three, and the string then reallocates as
    // needed.
    out.reserve(n);
    out.append(text.substr(0, i));
    while (i < n) {
        const std::size_t len = SequenceLength(text, i);
        if (len == 0) {
            Append(out, REPLACEMENT);
            ++i;
        } else {
            out.append(text.substr(i, len));
            i += len;
        }
    }
    return out;
}

std::size_t CountCodePoints(std::string_view text) {
    std::size_t count = 0;
    for (unsigned char c : text)
        if (!IsContinuation(c)) ++count;
    return count;
}

void PopBack(std::string& text) {
    // Bytes go from the end until one that is not a continuation byte has been removed, which is
    // the lead or an ASCII character.
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text.back());
        text.pop_back();
        if (!IsContinuation(c)) return;
    }
}

}  // namespace engine::utf8

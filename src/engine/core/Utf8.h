// UTF-8 in one place: strict decoding (no over-long forms, no surrogates, nothing above
// U+10FFFF), encoding, repair and counting. Every decoder of the engine and the game uses it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::utf8 {

constexpr char32_t REPLACEMENT = 0xFFFD;

// Length (1 to 4) of the well-formed sequence that starts at text[pos]; 0 when the bytes there
// are not one (or pos is past the end).
std::size_t SequenceLength(std::string_view text, std::size_t pos);

// The code point at text[pos], moving pos past it; a malformed sequence gives REPLACEMENT and
// moves pos one byte on.
char32_t Next(std::string_view text, std::size_t& pos);

// Appends cp in UTF-8; a surrogate or a value above U+10FFFF appends REPLACEMENT.
void Append(std::string& out, char32_t cp);

bool IsValid(std::string_view text);

// The text with every byte that does not belong to a well-formed sequence replaced by U+FFFD.
std::string ToValid(std::string_view text);

// Code points of well-formed text (every byte that is not a continuation byte counts).
std::size_t CountCodePoints(std::string_view text);

// Removes the last code point of well-formed text (nothing when empty).
void PopBack(std::string& text);

}  // namespace engine::utf8

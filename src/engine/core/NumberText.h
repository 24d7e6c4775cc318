// Floating-point numbers to and from text without <charconv>'s floating overloads, which not every
// standard library has: the shortest text that reads back as the same value (the form
// std::to_chars gives without a format), and a strict parse of a whole text.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// "0.5", "1e+20", "-3", "inf", "nan"; fixed or scientific, whichever is shorter (fixed on a tie).
std::string ShortestText(double value);
std::string ShortestText(float value);

// The whole text is one number: an optional '-', digits with an optional point and exponent, or
// "inf", "infinity", "nan" in any case. No spaces, no '+', no hexadecimal. False (and `out`
// unchanged) otherwise or when the value is out of the type's range.
bool ParseNumber(std::string_view text, double& out);
bool ParseNumber(std::string_view text, float& out);

}  // namespace engine

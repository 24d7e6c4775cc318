// Shared pieces of the fuzz targets: quiet logging, a scratch folder for the whole run, splitting
// one input into several texts, and a failed check that stops the run with its reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzsupport {

// Turns the engine log's echo off (the targets feed it bad input by the million).
void QuietLog();

// A folder for the whole run, removed at exit.
const std::string& ScratchDir();

// The input split at every NUL byte into at most `maxParts` texts; the last part keeps the rest,
// NULs included. Always `maxParts` entries (missing ones are empty).
std::vector<std::string> Split(const uint8_t* data, std::size_t size, std::size_t maxParts);

// Prints the reason with the input's parts and aborts, so libFuzzer records the input.
[[noreturn]] void Fail(const std::string& reason, const std::vector<std::string>& parts);

// Writes bytes to a file, replacing it; false when it cannot.
bool WriteBytes(const std::string& path, std::string_view bytes);
// The file's bytes; empty when it cannot be read.
std::string ReadBytes(const std::string& path);

}  // namespace fuzzsupport

// Small text helpers shared by the engine and the game (ASCII case only: addresses, tags, keywords).
#pragma once

#include <string>
#include <string_view>

namespace engine {

// `text` with A-Z turned into a-z; every other byte as it is.
std::string Lower(std::string_view text);
bool StartsWith(std::string_view text, std::string_view prefix);

}  // namespace engine

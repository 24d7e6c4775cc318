/*
 * ASCII case folding and a prefix test for strings, both independent of locale and free of shared
 * state.
 */
#include "engine/core/Strings.h"

namespace engine {

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace engine

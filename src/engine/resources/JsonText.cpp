/*
 * Measures bracket depth in one flat pass over the text, without recursion, so that the parser is
 * only run on text within the limit.
 */
#include "engine/resources/JsonText.h"

#include <stdexcept>
#include <string>

namespace engine {

int JsonNestingDepth(std::string_view text, int stopAbove) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
            if (deepest > stopAbove) return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Closers without an opener are ignored, so the depth never drops below 0.
            --depth;
        }
    }
    return deepest;
}

nlohmann::json ParseJsonWithDepthLimit(std::string_view text, int maxDepth) {
    if (JsonNestingDepth(text, maxDepth) > maxDepth)
        throw std::runtime_error("nested deeper than " + std::to_string(maxDepth) + " levels");
    return nlohmann::json::parse(text);
}

}  // namespace engine

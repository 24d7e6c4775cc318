// JSON text with a nesting limit. The parser builds and copies documents recursively, so text
// nested thousands of levels deep (a hostile or broken file) would exhaust the stack; it is
// refused before any of it is built.
#pragma once

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

// Levels of objects and arrays at the deepest point of `text` (strings skipped), counting stops
// once `stopAbove` is passed. Needs no valid JSON: it only counts brackets.
int JsonNestingDepth(std::string_view text, int stopAbove);

// nlohmann::json::parse, first refusing text nested deeper than `maxDepth` levels with a
// std::runtime_error "nested deeper than <maxDepth> levels". Parse errors throw as parse does.
nlohmann::json ParseJsonWithDepthLimit(std::string_view text, int maxDepth);

}  // namespace engine

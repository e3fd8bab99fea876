// The word a mistyped one was most likely meant to be, for a hint such as
// "did you mean 'book'?".
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace vsx {

// The candidate nearest to `typed`: one or two letters added, dropped,
// changed or swapped with a neighbour (one for words of up to three
// letters, where two would reach almost any word), the first of several
// equally near. Nothing when no candidate is that near, or when `typed` is
// a candidate itself.
std::optional<std::string_view> NearestWord(std::string_view typed,
                                            std::span<const std::string_view> candidates);

}  // namespace vsx

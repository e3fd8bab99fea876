/*
 * Measures how far a typed word lies from each candidate by filling a table of edit distances
 * between prefixes. NearestWord keeps the closest candidate within its reach and gives up as soon
 * as one equals the word. Letters are compared as bytes, so a change of case costs a step.
 */
#include "cli/args/nearest_word.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace vsx {
namespace {

// Steps from `a` to `b`: a letter added, dropped, changed, or two
// neighbours swapped ("encrpyt" is one step from "encrypt").
std::size_t EditDistance(std::string_view a, std::string_view b) {
  const std::size_t columns = b.size() + 1;
  // at(i, j) is the distance from the first i letters of `a` to the first j of `b`. The whole
  // table is kept because a swap looks two rows back.
  std::vector<std::size_t> d((a.size() + 1) * columns);
  const auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * columns + j]; };
  for (std::size_t i = 0; i <= a.size(); ++i) at(i, 0) = i;
  for (std::size_t j = 0; j <= b.size(); ++j) at(0, j) = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      std::size_t best = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        best = std::min(best, at(i - 2, j - 2) + 1);
      }
      at(i, j) = best;
    }
  }
  return at(a.size(), b.size());
}

}  // namespace

std::optional<std::string_view> NearestWord(std::string_view typed,
                                            std::span<const std::string_view> candidates) {
  const std::size_t reach = typed.size() <= 3 ? 1 : 2;
  std::optional<std::string_view> nearest;
  // Starting one past the reach lets the strict comparison below admit a distance equal to it, and
  // keeps the first of a tie. For "bok" the reach is 1, so "book" at distance 1 beats the starting
  // 2.
  std::size_t nearestDistance = reach + 1;
  for (const std::string_view candidate : candidates) {
    const std::size_t distance = EditDistance(typed, candidate);
    if (distance == 0) return std::nullopt;
    if (distance < nearestDistance) {
      nearest = candidate;
      nearestDistance = distance;
    }
  }
  return nearest;
}

}  // namespace vsx

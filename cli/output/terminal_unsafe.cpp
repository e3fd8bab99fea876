#include "cli/output/terminal_unsafe.h"

#include <algorithm>
#include <iterator>

namespace vsx {
namespace {

struct Range {
  char32_t first;
  char32_t last;
};

// In order, with no overlaps, so that a binary search finds a code point.
constexpr Range kKept[] = {
    {0x0000, 0x001F},    // C0 controls
    {0x007F, 0x009F},    // DEL and the C1 controls (CSI, OSC, NEL among them)
    {0x00AD, 0x00AD},    // soft hyphen
    {0x034F, 0x034F},    // combining grapheme joiner
    {0x061C, 0x061C},    // Arabic letter mark
    {0x115F, 0x1160},    // Hangul fillers
    {0x17B4, 0x17B5},    // Khmer inherent vowels
    {0x180B, 0x180F},    // Mongolian variation selectors and vowel separator
    {0x200B, 0x200F},    // zero-width space, joiners, direction marks
    {0x2028, 0x202E},    // line and paragraph separators, embeddings, overrides
    {0x2060, 0x206F},    // word joiner, invisible operators, isolates
    {0x3164, 0x3164},    // Hangul filler
    {0xFE00, 0xFE0F},    // variation selectors
    {0xFEFF, 0xFEFF},    // zero-width no-break space (byte order mark)
    {0xFFA0, 0xFFA0},    // halfwidth Hangul filler
    {0xFFF0, 0xFFF8},    // reserved, ignorable
    {0x1BCA0, 0x1BCA3},  // shorthand format controls
    {0x1D173, 0x1D17A},  // musical format controls
    {0xE0000, 0xE0FFF},  // tags and variation selectors 17 to 256
};

}  // namespace

bool KeptFromTerminal(char32_t cp) {
  const Range* const end = std::end(kKept);
  const Range* found = std::lower_bound(std::begin(kKept), end, cp,
                                        [](const Range& r, char32_t c) { return r.last < c; });
  return found != end && found->first <= cp;
}

}  // namespace vsx

// The texts of the online help: eight topics, each with its place in the
// topic list and the heading and body lines of its information pane.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace vsx {

inline constexpr int kHelpTopicCount = 8;

// One line of a topic's pane, written unchanged at column 22 of `row`. Rows
// between a topic's lines stay empty.
struct HelpLine {
  int row;
  std::string_view text;  // CP437, at most 56 characters
};

struct HelpTopic {
  int listRow;             // screen row of the topic's label in the list
  std::string_view label;  // 16 characters, written at column 3 of `listRow`
  std::string_view heading;
  std::span<const HelpLine> body;  // rows in ascending order
};

// Topic 1 is HelpTopics[0].
extern const std::array<HelpTopic, kHelpTopicCount> HelpTopics;

}  // namespace vsx

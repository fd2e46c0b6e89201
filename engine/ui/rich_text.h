// The rich-text tags of UI texts: <b>...</b>, <i>...</i>, <color=#rrggbb[aa] or a name>...</color>
// and <size=N>...</size>, nested. Anything else in angle brackets is text. A text whose tags do
// not balance (a tag left open, a close without its open, crossed tags) is shown as it stands,
// tags included, so nothing is ever dropped.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace eng::ui {

struct RichSpan {
  size_t start = 0, end = 0;  // byte range of the plain text
  std::optional<Color> color;
  std::optional<float> size;
  bool bold = false;
  bool italic = false;
};

struct RichText {
  std::string plain;            // the text without its tags
  std::vector<RichSpan> spans;  // styled ranges (only those with some style), in order
  bool balanced = true;         // false: the tags did not balance; plain is the whole input
};

RichText ParseRichText(std::string_view text);

// "#rgb", "#rrggbb", "#rrggbbaa" or one of the names the tags accept (red, green, blue, white,
// black, yellow, cyan, magenta, grey/gray, orange, purple, brown, lime, navy, olive, maroon, teal,
// silver, aqua, fuchsia, darkblue, lightblue).
std::optional<Color> ParseTagColor(std::string_view value);

}  // namespace eng::ui

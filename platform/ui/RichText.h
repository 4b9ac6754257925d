// Rich-text markup for texts: <color=#RRGGBB>, <color=#RRGGBBAA> or <color=red> ... </color> change the colour
// (they nest, and a tag left open runs to the end, which the achievement list relies on); <b>, <i> and
// <size=N> with their closing tags are accepted and dropped (one face, one size per text). Anything else that
// looks like a tag is ordinary text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace sky {

// From byte `begin` of the visible text on, glyphs take `color` (or the text's own colour when not `colored`).
struct RichTextRun {
  uint32_t begin = 0;
  Color color;
  bool colored = false;
};

// Fills `visible` with the text without its tags and `runs` with the colour changes, in order. Reuses the
// buffers' capacity.
void ParseRichText(std::string_view text, std::string& visible, std::vector<RichTextRun>& runs);

// "#RGB", "#RRGGBB", "#RRGGBBAA" or a colour name ("red", "white"...); false for anything else.
bool ParseRichTextColor(std::string_view value, Color& out);

}  // namespace sky

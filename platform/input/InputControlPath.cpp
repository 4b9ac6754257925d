/*
 * Parses control paths such as "<Gamepad>/leftStick/up" into parts and collects the controls they
 * match. The first part is tested against the device and each later part against one level of its
 * control tree, so a match lies exactly as deep as the path is long. Within a part, the layout,
 * usages and name that are given must all agree, and whatever is left out matches anything. A
 * failed parse can leave some parts in the result, so check the return value before using it.
 */
#include "platform/input/InputControlPath.h"

#include <fmt/format.h>

#include "platform/input/InputControl.h"
#include "platform/input/InputDevice.h"
#include "platform/input/InputStrings.h"

namespace sky {

using inputstr::EqualsIgnoreCase;

bool InputControlPath::Parse(std::string_view text, InputControlPath& out, std::string& error) {
  out = InputControlPath();
  out.text_ = std::string(text);
  text = inputstr::Trim(text);
  // Blank text parses successfully into zero parts. MatchesDevice rejects such a path, so it finds
  // no controls.
  if (text.empty()) return true;
  if (text.front() == '/') text.remove_prefix(1);
  size_t i = 0;
  // The bound includes text.size() on purpose: after a trailing '/' one more round runs, finds
  // nothing to read and reports the error. For "a/" that round starts at 2, the text's length; for
  // "a" the index is already past the end.
  while (i <= text.size()) {
    Part part;
    bool any = false;
    while (i < text.size() && text[i] != '/') {
      char c = text[i];
      if (c == '<' || c == '{') {
        char close = c == '<' ? '>' : '}';
        size_t end = text.find(close, i + 1);
        if (end == std::string_view::npos) {
          error = fmt::format("'{}' at position {} is never closed", c, i);
          return false;
        }
        std::string_view inner = inputstr::Trim(text.substr(i + 1, end - i - 1));
        // Brackets and '/' are refused inside, so a missing '>' as in "<Gamepad/<x>" is reported
        // instead of swallowing the next part.
        if (inner.empty() || inner.find_first_of("<>{}/") != std::string_view::npos) {
          error = fmt::format("empty or malformed {}{}{} at position {}", c, inner, close, i);
          return false;
        }
        if (c == '<') {
          if (!part.layout.empty()) {
            error = fmt::format("two layouts in one part at position {}", i);
            return false;
          }
          part.layout = std::string(inner);
        } else {
          part.usages.emplace_back(inner);
        }
        i = end + 1;
        any = true;
      } else if (c == '#') {
        // "#(display name)" only labels a part for people; skip it.
        if (i + 1 >= text.size() || text[i + 1] != '(') {
          error = fmt::format("'#' at position {} is not followed by '('", i);
          return false;
        }
        size_t end = text.find(')', i + 2);
        if (end == std::string_view::npos) {
          error = fmt::format("'#(' at position {} is never closed", i);
          return false;
        }
        // The label does not set `any`, so a part made up of nothing but a label is still rejected
        // as empty.
        i = end + 1;
      } else if (c == '>' || c == '}' || c == ')') {
        error = fmt::format("unexpected '{}' at position {}", c, i);
        return false;
      } else {
        // A name runs up to the next separator or opening character. Closing brackets do not end
        // it, which is why they are looked for in the finished name below.
        size_t end = text.find_first_of("/<{#", i);
        if (end == std::string_view::npos) end = text.size();
        if (!part.name.empty()) {
          error = fmt::format("two names in one part at position {}", i);
          return false;
        }
        part.name = std::string(inputstr::Trim(text.substr(i, end - i)));
        if (part.name.find_first_of(">})") != std::string::npos) {
          error = fmt::format("stray bracket in '{}'", part.name);
          return false;
        }
        i = end;
        // Blanks trim down to an empty name, which does not count as content: "a/ /b" fails with
        // an empty part.
        any = !part.name.empty() || any;
      }
    }
    if (!any) {
      error =
          i >= text.size() && !out.parts_.empty() ? "path ends with '/'" : fmt::format("empty part at position {}", i);
      return false;
    }
    out.parts_.push_back(std::move(part));
    ++i;  // past '/'
  }
  return true;
}

const std::string& InputControlPath::deviceLayout() const {
  // The function returns a reference, so the empty result needs a string that outlives the call.
  static const std::string empty;
  return parts_.empty() ? empty : parts_.front().layout;
}

bool InputControlPath::MatchesDevice(const InputDevice& device, bool ignoreDeviceUsages) const {
  if (parts_.empty()) return false;
  const Part& p = parts_.front();
  if (!p.layout.empty() && !device.IsOfLayout(p.layout)) return false;
  // The flag waives only the usages; layout and name still have to fit.
  if (!ignoreDeviceUsages) {
    for (const std::string& usage : p.usages) {
      if (!device.HasUsage(usage)) return false;
    }
  }
  if (!p.name.empty() && p.name != "*" && !inputstr::GlobMatchIgnoreCase(p.name, device.name())) return false;
  return true;
}

namespace {

// The wider names work one way only: a Button also answers to "Axis", but an Axis does not answer
// to "Button".
bool KindMatches(const InputControl& control, std::string_view layout) {
  InputControlKind kind = control.kind();
  if (EqualsIgnoreCase(layout, InputControlKindName(kind))) return true;
  // Sticks and d-pads are two-axis controls; buttons are axes that also press.
  if ((kind == InputControlKind::Stick || kind == InputControlKind::Dpad) && EqualsIgnoreCase(layout, "Vector2"))
    return true;
  if (kind == InputControlKind::Button && (EqualsIgnoreCase(layout, "Axis") || EqualsIgnoreCase(layout, "Key")))
    return true;
  return false;
}

bool PartMatches(const InputControlPath::Part& part, const InputControl& control) {
  if (!part.layout.empty() && !KindMatches(control, part.layout)) return false;
  for (const std::string& usage : part.usages) {
    if (!control.HasUsage(usage)) return false;
  }
  if (!part.name.empty() && part.name != "*" && !control.MatchesNamePattern(part.name)) return false;
  return true;
}

void Descend(const std::vector<InputControlPath::Part>& parts, size_t index,
             const std::vector<InputControl*>& level, std::vector<InputControl*>& out) {
  for (InputControl* control : level) {
    if (!PartMatches(parts[index], *control)) continue;
    if (index + 1 == parts.size()) {
      out.push_back(control);
    } else {
      Descend(parts, index + 1, control->children(), out);
    }
  }
}

}  // namespace

void InputControlPath::FindControls(const InputDevice& device, std::vector<InputControl*>& out,
                                    bool ignoreDeviceUsages) const {
  // A single part can only name a device, so there is no control to find; the check also keeps the
  // starting index 1 in range. Matches are appended, and what `out` already holds stays.
  if (parts_.size() < 2 || !MatchesDevice(device, ignoreDeviceUsages)) return;
  Descend(parts_, 1, device.children(), out);
}

}  // namespace sky

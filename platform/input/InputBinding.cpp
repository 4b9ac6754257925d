/*
 * Builds binding masks and tests bindings against them, ignoring case throughout. The factories
 * fill only the group field of an otherwise empty binding, and the match skips each empty mask
 * field, so a mask with nothing set lets every binding through.
 */
#include "platform/input/InputBinding.h"

#include "platform/input/InputStrings.h"

namespace sky {

InputBinding InputBinding::MaskByGroup(std::string_view group) {
  InputBinding mask;
  mask.groups = std::string(group);
  return mask;
}

InputBinding InputBinding::MaskByGroups(std::initializer_list<std::string_view> groups) {
  InputBinding mask;
  for (std::string_view g : groups) {
    if (!mask.groups.empty()) mask.groups += ';';
    mask.groups += g;
  }
  return mask;
}

bool InputBinding::HasGroup(std::string_view group) const {
  for (std::string_view g : inputstr::SplitNonEmpty(groups, ';')) {
    if (inputstr::EqualsIgnoreCase(g, group)) return true;
  }
  return false;
}

bool InputBinding::Matches(const InputBinding& mask) const {
  using inputstr::EqualsIgnoreCase;
  // Compares with the path in effect, so a remapped binding answers to its override and no longer
  // to its authored path.
  if (!mask.path.empty() && !EqualsIgnoreCase(mask.path, effectivePath())) return false;
  if (!mask.action.empty() && !EqualsIgnoreCase(mask.action, action)) return false;
  if (!mask.name.empty() && !EqualsIgnoreCase(mask.name, name)) return false;
  if (!mask.id.empty() && !EqualsIgnoreCase(mask.id, id)) return false;
  // Groups are alternatives: the mask "Touch;Gamepad" accepts a binding whose only group is
  // "gamepad".
  if (!mask.groups.empty()) {
    bool shared = false;
    for (std::string_view g : inputstr::SplitNonEmpty(mask.groups, ';')) shared = shared || HasGroup(g);
    if (!shared) return false;
  }
  return true;
}

}  // namespace sky

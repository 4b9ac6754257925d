// A binding: which control path feeds which action, with its own interactions and processors and the binding
// groups (control schemes) it belongs to. Composite bindings are followed by their part bindings. The same type
// serves as a binding mask: only the fields set on the mask are compared. A player's remapping is an override
// path that takes the place of the authored one until it is removed; the authored path stays as it was.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace sky {

struct InputBinding {
  std::string name;  // composite name ("WASD") or part name ("up")
  std::string id;
  std::string path;  // control path, or the composite's name for composite bindings
  std::string overridePath;  // set by a remapping; empty: the authored path is used
  std::string interactions;
  std::string processors;
  std::string groups;  // ';'-separated binding groups: "Keyboard&Mouse;Touch"
  std::string action;  // name of the action in the same map
  bool isComposite = false;
  bool isPartOfComposite = false;

  static InputBinding MaskByGroup(std::string_view group);
  static InputBinding MaskByGroups(std::initializer_list<std::string_view> groups);

  // The path that resolves: the override when there is one.
  const std::string& effectivePath() const { return overridePath.empty() ? path : overridePath; }
  bool HasGroup(std::string_view group) const;
  // True when every field set on `mask` agrees: groups share at least one group, the rest compare without case.
  // A binding with no groups does not pass a group mask.
  bool Matches(const InputBinding& mask) const;
};

}  // namespace sky

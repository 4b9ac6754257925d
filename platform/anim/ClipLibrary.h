// Animation clips by model file and animation name, each file read once and shared by every controller.
// Files are named by relative paths, looked up in the engine's content folders (or in one given folder).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimationClip.h"

namespace sky {

class ClipLibrary {
 public:
  // An empty root searches the content folders (Content::Find), first match wins.
  explicit ClipLibrary(std::string root = {});
  // The library that controllers loaded as resources use: the content folders.
  static ClipLibrary& Default();

  const std::string& root() const { return root_; }
  void SetRoot(std::string root);

  // The animation `animation` of the model at `source`, or null (logged) when the file or the animation is
  // missing. A file is read once (kept by its full path); one that failed to parse is not read again until
  // Clear().
  std::shared_ptr<const AnimationClip> Get(std::string_view source, std::string_view animation);
  // Registers clips under a source name without a file: clips from a downloaded bundle, or made in code.
  void Add(const std::string& source, std::vector<AnimationClip> clips);
  void Clear() { files_.clear(); }

 private:
  using ClipList = std::vector<std::shared_ptr<const AnimationClip>>;
  const ClipList* Load(const std::string& source);

  std::string root_;
  std::map<std::string, ClipList, std::less<>> files_;
};

}  // namespace sky

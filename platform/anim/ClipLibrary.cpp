#include "platform/anim/ClipLibrary.h"

#include <fmt/format.h>

#include "platform/anim/GltfAnimationLoader.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"

namespace sky {

ClipLibrary::ClipLibrary(std::string root) : root_(std::move(root)) {}

ClipLibrary& ClipLibrary::Default() {
  static ClipLibrary library;
  return library;
}

void ClipLibrary::SetRoot(std::string root) {
  root_ = std::move(root);
  files_.clear();
}

void ClipLibrary::Add(const std::string& source, std::vector<AnimationClip> clips) {
  ClipList list;
  list.reserve(clips.size());
  for (AnimationClip& clip : clips) list.push_back(std::make_shared<const AnimationClip>(std::move(clip)));
  files_[source] = std::move(list);
}

const ClipLibrary::ClipList* ClipLibrary::Load(const std::string& source) {
  static const ClipList kNone;
  // Clips added in code are found under their source name.
  if (auto added = files_.find(source); added != files_.end()) return &added->second;
  // Content names are relative and stay inside the content folders: no absolute paths, no "..".
  if (!Content::IsSafeRelativePath(source)) {
    Log::Error(fmt::format("Animation clips: refused model path \"{}\" (must stay inside the content folder)", source));
    return &kNone;
  }
  const std::string path = root_.empty() ? Content::Find(source) : root_ + "/" + source;
  if (path.empty()) {
    Log::Error(fmt::format("Animation clips: no model \"{}\" in the content folders", source));
    return &kNone;
  }
  // Files are kept by full path: the same name may mean another file once the content folders change.
  const std::string key = "\n" + path;
  if (auto loaded = files_.find(key); loaded != files_.end()) return &loaded->second;
  ClipList& list = files_[key];
  std::vector<AnimationClip> clips;
  if (GltfAnimationLoader::LoadFile(path, clips)) {
    for (AnimationClip& clip : clips) list.push_back(std::make_shared<const AnimationClip>(std::move(clip)));
  }
  return &list;
}

std::shared_ptr<const AnimationClip> ClipLibrary::Get(std::string_view source, std::string_view animation) {
  const ClipList* list = Load(std::string(source));
  for (const auto& clip : *list)
    if (clip->name == animation) return clip;
  Log::Error(fmt::format("Animation clips: \"{}\" has no animation named \"{}\"", source, animation));
  return nullptr;
}

}  // namespace sky

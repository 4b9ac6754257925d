#include "platform/anim/ClipLibrary.h"

#include <fmt/format.h>

#include "platform/anim/GltfAnimationLoader.h"
#include "platform/core/Log.h"

namespace sky {
namespace {

// Content names are relative and stay inside the root: no absolute paths, no "..", no backslashes.
bool IsContainedPath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

ClipLibrary::ClipLibrary(std::string root) : root_(std::move(root)) {}

ClipLibrary& ClipLibrary::Default() {
#ifdef SKY_CONTENT_DIR
  static ClipLibrary library(SKY_CONTENT_DIR);
#else
  static ClipLibrary library(".");
#endif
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
  auto found = files_.find(source);
  if (found != files_.end()) return &found->second;
  ClipList& list = files_[source];
  if (!IsContainedPath(source)) {
    Log::Error(fmt::format("Animation clips: refused model path \"{}\" (must stay inside the content folder)",
                           source));
    return &list;
  }
  std::vector<AnimationClip> clips;
  if (GltfAnimationLoader::LoadFile(root_ + "/" + source, clips)) {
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

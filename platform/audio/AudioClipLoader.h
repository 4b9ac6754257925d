// Finds a sound by its resource name ("Sounds/coin") under a content folder and loads it: "<root>/Sounds/coin.ogg",
// then ".wav". Names come from data files, so one that tries to leave the content folder is refused.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/audio/AudioClip.h"

namespace sky {

class AudioClipLoader {
 public:
  // The built content's folder unless told otherwise.
  static std::filesystem::path DefaultRoot();
  // Null and logged when the name is refused, no file matches, or the file cannot be decoded.
  static std::shared_ptr<AudioClip> Load(std::string_view resourceName, const std::filesystem::path& root);
  static std::shared_ptr<AudioClip> Load(std::string_view resourceName) { return Load(resourceName, DefaultRoot()); }
  // The file a name resolves to, or empty when none exists or the name is refused.
  static std::filesystem::path Resolve(std::string_view resourceName, const std::filesystem::path& root);
};

}  // namespace sky

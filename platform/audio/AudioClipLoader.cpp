#include "platform/audio/AudioClipLoader.h"

#include <fmt/format.h>

#include "platform/core/Log.h"

namespace sky {

namespace {
constexpr const char* kExtensions[] = {".ogg", ".wav"};

bool IsSafeName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    return false;
  }
  for (const auto& part : std::filesystem::path(name)) {
    if (part == "..") return false;
  }
  return true;
}
}  // namespace

std::filesystem::path AudioClipLoader::DefaultRoot() { return SKY_CONTENT_DIR; }

std::filesystem::path AudioClipLoader::Resolve(std::string_view resourceName, const std::filesystem::path& root) {
  if (!IsSafeName(resourceName)) return {};
  std::error_code ec;
  std::filesystem::path base = root / std::filesystem::path(resourceName);
  for (const char* extension : kExtensions) {
    std::filesystem::path candidate = base;
    candidate += extension;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  // A name that already carries its extension.
  if (base.has_extension() && std::filesystem::is_regular_file(base, ec)) return base;
  return {};
}

std::shared_ptr<AudioClip> AudioClipLoader::Load(std::string_view resourceName, const std::filesystem::path& root) {
  if (!IsSafeName(resourceName)) {
    Log::Error(fmt::format("Sound resource name \"{}\" is not a path inside the content folder", resourceName));
    return nullptr;
  }
  std::filesystem::path file = Resolve(resourceName, root);
  if (file.empty()) {
    Log::Error(fmt::format("Sound resource \"{}\" not found under {}", resourceName, root.string()));
    return nullptr;
  }
  return AudioClip::LoadFile(file, file.stem().string());
}

}  // namespace sky

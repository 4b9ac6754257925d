// Builds content bundles (the layout is described in ContentBundle.h). Used by the contentpack tool and by
// tests that need real bundles.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace sky {

class BundleWriter {
 public:
  // False (with a log line) when the name is unsafe or already added.
  bool Add(std::string name, std::string bytes);
  // Adds every regular file below `folder`, named by its path relative to it with '/' separators. Symbolic
  // links and special files are skipped with a warning, so a pack never reaches outside the folder.
  bool AddFolder(const std::filesystem::path& folder);

  size_t count() const { return assets_.size(); }
  std::string Build() const;
  // Writes to a temporary name beside `file`, then renames, so a reader never sees half a bundle.
  bool WriteFile(const std::filesystem::path& file) const;

 private:
  std::map<std::string, std::string> assets_;  // ordered by name, as the index must be
};

}  // namespace sky

/*
 * Collects named assets in memory and lays them out as one bundle: a header, an index with a
 * digest for each asset, then the assets' bytes end to end. Add is the gate for names, and
 * AddFolder goes through it too, so Build can rely on checked, unique names. WriteFile builds the
 * whole bundle in memory before it touches the disk.
 */
#include "platform/content/BundleWriter.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "platform/content/AssetName.h"
#include "platform/content/ContentBundle.h"
#include "platform/core/Log.h"

namespace sky {

namespace {
// Writes the lowest byte first whatever the machine's own order: a uint16_t 0x0102 becomes 02 01.
// The argument's type sets the width, so changing a type or cast at a call changes the file
// layout.
template <class T>
void PutUint(std::string& out, T value) {
  for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}
}  // namespace

bool BundleWriter::Add(std::string name, std::string bytes) {
  std::string why;
  if (!IsSafeAssetName(name, &why)) {
    Log::Error(fmt::format("Content: cannot pack \"{}\": {}", name, why));
    return false;
  }
  if (assets_.size() >= bundleformat::kMaxEntries) {
    Log::Error("Content: a bundle holds at most 65536 assets");
    return false;
  }
  if (assets_.count(name) != 0) {
    Log::Error(fmt::format("Content: \"{}\" was added twice", name));
    return false;
  }
  assets_.emplace(std::move(name), std::move(bytes));
  return true;
}

bool BundleWriter::AddFolder(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    Log::Error(fmt::format("Content: {} is not a folder", folder.string()));
    return false;
  }
  bool ok = true;
  for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::none, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    // Links are tested first because is_directory and is_regular_file look through them: a link to
    // a file would otherwise be packed.
    if (entry.is_symlink()) {
      Log::Warning(fmt::format("Content: skipping link {}", entry.path().string()));
      if (entry.is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (entry.is_directory()) continue;
    if (!entry.is_regular_file()) {
      Log::Warning(fmt::format("Content: skipping special file {}", entry.path().string()));
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // An empty file sets the fail bit on `bytes`, not on `in`, and is packed as an empty asset; a
    // file that did not open leaves `in` failed.
    if (!in && !in.eof()) {
      Log::Error(fmt::format("Content: cannot read {}", entry.path().string()));
      ok = false;
      continue;
    }
    // Add stands before `ok` so that it still runs after an earlier failure; one bad file fails
    // the result but not the rest of the walk.
    ok = Add(fs::relative(entry.path(), folder).generic_string(), bytes.str()) && ok;
  }
  // Assets added before the listing broke off stay in the writer.
  if (ec) {
    Log::Error(fmt::format("Content: cannot list {}: {}", folder.string(), ec.message()));
    return false;
  }
  return ok;
}

std::string BundleWriter::Build() const {
  std::string index;
  uint64_t offset = 0;
  for (const auto& [name, bytes] : assets_) {
    // Two bytes are enough, since Add refuses names over 255 bytes.
    PutUint(index, static_cast<uint16_t>(name.size()));
    index += name;
    // Offsets count from the start of the asset data, not of the file: assets of 10 and 5 bytes
    // get 0 and 10.
    PutUint(index, offset);
    PutUint(index, static_cast<uint64_t>(bytes.size()));
    Sha256Digest digest = Sha256::Of(bytes);
    index.append(reinterpret_cast<const char*>(digest.data()), digest.size());
    offset += bytes.size();
  }
  std::string out(bundleformat::kMagic, sizeof(bundleformat::kMagic));
  PutUint(out, bundleformat::kVersion);
  PutUint(out, static_cast<uint32_t>(assets_.size()));
  PutUint(out, static_cast<uint64_t>(index.size()));
  Sha256Digest indexDigest = Sha256::Of(index);
  out.append(reinterpret_cast<const char*>(indexDigest.data()), indexDigest.size());
  // After the loop the offset has become the total size of the asset data.
  PutUint(out, offset);
  out += index;
  out.reserve(out.size() + offset);
  // Must run in the same order as the index loop, or the offsets point at the wrong bytes.
  for (const auto& [name, bytes] : assets_) out += bytes;
  return out;
}

bool BundleWriter::WriteFile(const std::filesystem::path& file) const {
  std::string bytes = Build();
  std::filesystem::path temporary = file;
  // Appending to the full name keeps the temporary file in the same folder, so the rename does not
  // cross file systems.
  temporary += ".partial";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream's state also carries a failed open or write, so this one test covers all three.
    // Leaving the block closes the file before the rename.
    if (!out.flush()) {
      Log::Error(fmt::format("Content: cannot write {}", temporary.string()));
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, file, ec);
  if (ec) {
    Log::Error(fmt::format("Content: cannot write {}: {}", file.string(), ec.message()));
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

}  // namespace sky

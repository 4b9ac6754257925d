// Content bundles: our archive of named assets (glTF models with their buffers and textures, scene JSON,
// pictures). Bundles arrive from the network, so everything in one is checked before it is believed, and an
// asset's bytes are checked again against their own digest each time they are loaded. Bundles hold data
// only: nothing in one is ever run.
//
// File layout, version 1 (all integers little-endian):
//
//   header, 64 bytes
//     0   8   magic "SKYBNDL" followed by a 0 byte
//     8   4   format version (1)
//     12  4   entry count (at most 65536)
//     16  8   index size in bytes
//     24  32  SHA-256 of the index bytes
//     56  8   data size in bytes
//   index, one record per entry, in name order
//     2       name length n (1..255)
//     n       name: UTF-8, '/'-separated, relative (see IsSafeAssetName)
//     8       offset of the asset's bytes from the start of the data section
//     8       size of the asset's bytes
//     32      SHA-256 of the asset's bytes
//   data: the assets' bytes
//
// The file is exactly 64 + index size + data size bytes long, every entry lies inside the data section, and
// names are unique. Anything else is refused as a whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/Sha256.h"

namespace sky {

struct BundleEntry {
  std::string name;
  uint64_t offset = 0;
  uint64_t size = 0;
  Sha256Digest sha256{};
};

namespace bundleformat {
constexpr char kMagic[8] = {'S', 'K', 'Y', 'B', 'N', 'D', 'L', '\0'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = 64;
constexpr uint32_t kMaxEntries = 65536;
constexpr size_t kEntryFixedBytes = 2 + 8 + 8 + 32;
}  // namespace bundleformat

class ContentBundle {
 public:
  // `label` names the bundle in log lines (usually its file name without extension). Null when the bytes are
  // not a well-formed bundle: the reason goes into `error` when the caller asks for it (and reports it), and
  // into a log line otherwise.
  static std::unique_ptr<ContentBundle> FromMemory(std::string bytes, std::string label, std::string* error = nullptr);
  // Reads and checks the header and index now; asset bytes are read from the file when asked for.
  static std::unique_ptr<ContentBundle> OpenFile(const std::filesystem::path& file, std::string label,
                                                 std::string* error = nullptr);

  const std::string& label() const { return label_; }
  const std::vector<BundleEntry>& entries() const { return entries_; }
  uint64_t fileSize() const { return fileSize_; }

  // SHA-256 of the whole file, worked out when asked: the index and every asset carry digests of their own,
  // so nothing needs it to trust the bundle. False when a bundle on disk can no longer be read.
  bool FileDigest(Sha256Digest& digest) const;

  const BundleEntry* Find(std::string_view name) const;
  // The model asset called `stem`: the first .glb or .gltf entry whose last part, without extension, is `stem`.
  const BundleEntry* FindModel(std::string_view stem) const;

  // False (with a log line) when the asset is missing, cannot be read, or its bytes fail their digest.
  bool LoadAssetBytes(std::string_view name, std::string& out) const;
  bool LoadAssetBytes(const BundleEntry& entry, std::string& out) const;

 private:
  ContentBundle() = default;
  static std::unique_ptr<ContentBundle> Parse(std::string_view head, uint64_t fileSize, std::string label,
                                              std::string* error);

  std::string label_;
  std::vector<BundleEntry> entries_;  // sorted by name
  uint64_t fileSize_ = 0;
  uint64_t dataStart_ = 0;
  // Exactly one of these holds the bytes.
  std::string memory_;
  std::filesystem::path file_;
};

}  // namespace sky

/*
 * Checks a bundle's header and index, then serves its assets by name from a string in memory or a
 * file on disk. Both ways in end in Parse, which hands out a bundle only when sizes, index digest,
 * names and ranges all hold. Later loads add an entry's offset to the start of the data section,
 * fetch the bytes and hash them. An empty file_ is what selects the in-memory source.
 */
#include "platform/content/ContentBundle.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include <fmt/format.h>

#include "platform/content/AssetName.h"
#include "platform/core/Log.h"

namespace sky {

namespace {

using namespace bundleformat;

// Largest index a header may claim. It bounds what OpenFile reads into memory before the index
// digest can be checked.
constexpr uint64_t kMaxIndexBytes = uint64_t{kMaxEntries} * (kEntryFixedBytes + kMaxAssetNameBytes);

// Cursor over a borrowed view. pos_ never passes the end, so size minus pos_ cannot wrap, and
// comparing that remainder with n avoids the overflow that pos_ + n could have. A failed read
// leaves the cursor where it was.
class ByteReader {
 public:
  explicit ByteReader(std::string_view data) : data_(data) {}
  bool Bytes(void* out, size_t n) {
    if (data_.size() - pos_ < n) return false;
    std::memcpy(out, data_.data() + pos_, n);
    pos_ += n;
    return true;
  }
  template <class T>
  bool Uint(T& out) {
    // Built byte by byte, so the result does not depend on the host's byte order: the bytes 01 02
    // read as a uint16_t give 1 + 2 * 256 = 513.
    uint8_t raw[sizeof(T)];
    if (!Bytes(raw, sizeof(T))) return false;
    out = 0;
    for (size_t i = 0; i < sizeof(T); ++i) out |= static_cast<T>(raw[i]) << (8 * i);
    return true;
  }
  bool Text(size_t n, std::string& out) {
    if (data_.size() - pos_ < n) return false;
    out.assign(data_.data() + pos_, n);
    pos_ += n;
    return true;
  }
  size_t remaining() const { return data_.size() - pos_; }

 private:
  std::string_view data_;
  size_t pos_ = 0;
};

struct Header {
  uint32_t version = 0;
  uint32_t count = 0;
  uint64_t indexSize = 0;
  Sha256Digest indexSha{};
  uint64_t dataSize = 0;
};

// Tests the header's fields against each other and against the real file size, without touching
// the index. On failure the header may already be partly or wholly filled in, so callers must go
// by the return value.
bool ParseHeader(std::string_view bytes, uint64_t fileSize, Header& header, std::string& error) {
  if (bytes.size() < kHeaderSize || fileSize < kHeaderSize) {
    error = "shorter than a bundle header";
    return false;
  }
  if (std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0) {
    error = "not a content bundle (bad magic)";
    return false;
  }
  // The reads below need no checks: after the 8 magic bytes exactly 56 remain, and the fields take
  // 4 + 4 + 8 + 32 + 8 = 56.
  ByteReader reader(bytes.substr(8, kHeaderSize - 8));
  reader.Uint(header.version);
  reader.Uint(header.count);
  reader.Uint(header.indexSize);
  reader.Bytes(header.indexSha.data(), header.indexSha.size());
  reader.Uint(header.dataSize);
  if (header.version != kVersion) {
    error = fmt::format("unsupported bundle version {}", header.version);
    return false;
  }
  if (header.count > kMaxEntries) {
    error = fmt::format("{} entries is more than a bundle may hold", header.count);
    return false;
  }
  // The shortest record is 50 fixed bytes plus a one-byte name, so a header claiming 3 entries
  // needs an index of at least 153 bytes.
  if (header.indexSize > kMaxIndexBytes || header.indexSize < uint64_t{header.count} * (kEntryFixedBytes + 1)) {
    error = "index size does not fit the entry count";
    return false;
  }
  // Works by subtraction because index size plus data size could wrap in 64 bits. A 1000-byte file
  // has a body of 936; with an index of 200 the data size must be exactly 736.
  uint64_t body = fileSize - kHeaderSize;
  if (header.indexSize > body || header.dataSize != body - header.indexSize) {
    error = fmt::format("size {} does not match the header (truncated or padded)", fileSize);
    return false;
  }
  return true;
}

// Expects a header that passed ParseHeader and a view of exactly the index bytes. On failure the
// entries read so far stay in the vector; Parse throws the whole bundle away.
bool ParseIndex(std::string_view index, const Header& header, std::vector<BundleEntry>& entries, std::string& error) {
  if (Sha256::Of(index) != header.indexSha) {
    error = "index failed its SHA-256 check";
    return false;
  }
  ByteReader reader(index);
  // The count comes from the file, but ParseHeader has already capped it at kMaxEntries, so this
  // allocation is bounded.
  entries.reserve(header.count);
  for (uint32_t i = 0; i < header.count; ++i) {
    BundleEntry entry;
    uint16_t nameLength = 0;
    if (!reader.Uint(nameLength) || !reader.Text(nameLength, entry.name) || !reader.Uint(entry.offset) ||
        !reader.Uint(entry.size) || !reader.Bytes(entry.sha256.data(), entry.sha256.size())) {
      error = fmt::format("index ends inside entry {}", i);
      return false;
    }
    std::string why;
    if (!IsSafeAssetName(entry.name, &why)) {
      error = fmt::format("entry {} has an unsafe name ({})", i, why);
      return false;
    }
    // Strictly ascending order rules out duplicates and misplaced names in one comparison. The
    // binary search in Find depends on it.
    if (!entries.empty() && !(entries.back().name < entry.name)) {
      error = fmt::format("entry \"{}\" is duplicated or out of order", entry.name);
      return false;
    }
    // Two steps, because offset + size could wrap. With 100 data bytes, an entry at offset 90 may
    // have at most 10 bytes, and an empty entry at offset 100 is still accepted.
    if (entry.offset > header.dataSize || entry.size > header.dataSize - entry.offset) {
      error = fmt::format("entry \"{}\" lies outside the data", entry.name);
      return false;
    }
    entries.push_back(std::move(entry));
  }
  if (reader.remaining() != 0) {
    error = "index has bytes after its last entry";
    return false;
  }
  return true;
}

}  // namespace

// Takes the start of the file, which must cover header and index and may run on into the data. The
// full size comes separately because OpenFile passes only that first part.
std::unique_ptr<ContentBundle> ContentBundle::Parse(std::string_view head, uint64_t fileSize, std::string label,
                                                    std::string* error) {
  std::string why;
  Header header;
  std::unique_ptr<ContentBundle> bundle(new ContentBundle());
  bool ok = ParseHeader(head, fileSize, header, why);
  // A file that yields fewer index bytes than its header promised ends up here. The sum cannot
  // wrap, since ParseHeader has limited the index size.
  if (ok && head.size() < kHeaderSize + header.indexSize) {
    why = "index is truncated";
    ok = false;
  }
  ok = ok && ParseIndex(head.substr(kHeaderSize, header.indexSize), header, bundle->entries_, why);
  if (!ok) {
    // A caller that asks for the reason reports it in its own words; otherwise it is logged here.
    if (error != nullptr) *error = why;
    else Log::Error(fmt::format("Content: bundle \"{}\" refused: {}", label, why));
    return nullptr;
  }
  bundle->label_ = std::move(label);
  bundle->fileSize_ = fileSize;
  bundle->dataStart_ = kHeaderSize + header.indexSize;
  return bundle;
}

// The bytes are moved in only after Parse is done with its view of them; the entries own copies of
// their names, so nothing points into the old string.
std::unique_ptr<ContentBundle> ContentBundle::FromMemory(std::string bytes, std::string label, std::string* error) {
  auto bundle = Parse(bytes, bytes.size(), std::move(label), error);
  if (bundle) bundle->memory_ = std::move(bytes);
  return bundle;
}

std::unique_ptr<ContentBundle> ContentBundle::OpenFile(const std::filesystem::path& file, std::string label,
                                                       std::string* error) {
  std::error_code ec;
  uint64_t fileSize = std::filesystem::file_size(file, ec);
  std::ifstream in(file, std::ios::binary);
  std::string head(kHeaderSize, '\0');
  if (ec || !in || !in.read(head.data(), kHeaderSize)) {
    std::string why = ec || !in ? "cannot be read" : "shorter than a bundle header";
    if (error != nullptr) *error = why;
    else Log::Error(fmt::format("Content: bundle \"{}\" refused: {}", label, why));
    return nullptr;
  }
  // Read the index only if the header's claims hold; a hostile size field must not drive a huge read.
  Header header;
  std::string why;
  // This first header check only decides how much to read. If it fails, head keeps its 64 bytes
  // and Parse below fails for the same reason and reports it, so nothing is reported here.
  if (ParseHeader(head, fileSize, header, why)) {
    head.resize(kHeaderSize + header.indexSize);
    in.read(head.data() + kHeaderSize, static_cast<std::streamsize>(header.indexSize));
    // Shrinks head to what was really read, so that Parse sees a truncated index instead of zero
    // padding.
    if (static_cast<uint64_t>(in.gcount()) != header.indexSize) head.resize(kHeaderSize + static_cast<size_t>(in.gcount()));
  }
  auto bundle = Parse(head, fileSize, std::move(label), error);
  if (bundle) bundle->file_ = file;
  return bundle;
}

// Hashes the source again on each call. For a file, the size must also still equal the one seen
// when the bundle was opened.
bool ContentBundle::FileDigest(Sha256Digest& digest) const {
  if (file_.empty()) {
    digest = Sha256::Of(memory_);
    return true;
  }
  uint64_t size = 0;
  return Sha256::OfFile(file_, digest, size) && size == fileSize_;
}

// The result points into entries_ and lives no longer than the bundle; null when no entry has
// exactly this name.
const BundleEntry* ContentBundle::Find(std::string_view name) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), name,
                             [](const BundleEntry& e, std::string_view n) { return e.name < n; });
  return it != entries_.end() && it->name == name ? &*it : nullptr;
}

// A linear scan in name order, so ties go to the lower name: "a/tree.glb" wins over "b/tree.glb",
// and "tree.glb" over "tree.gltf".
const BundleEntry* ContentBundle::FindModel(std::string_view stem) const {
  for (const BundleEntry& e : entries_) {
    std::string_view name = e.name;
    bool model = name.ends_with(".glb") || name.ends_with(".gltf");
    if (model && AssetStem(name) == stem) return &e;
  }
  return nullptr;
}

bool ContentBundle::LoadAssetBytes(std::string_view name, std::string& out) const {
  const BundleEntry* entry = Find(name);
  if (entry == nullptr) {
    Log::Error(fmt::format("Content: bundle \"{}\" has no asset \"{}\"", label_, name));
    out.clear();
    return false;
  }
  return LoadAssetBytes(*entry, out);
}

// Replaces whatever out held and leaves it empty on failure. The entry must belong to this bundle,
// since its offset is taken relative to this bundle's data section.
bool ContentBundle::LoadAssetBytes(const BundleEntry& entry, std::string& out) const {
  out.clear();
  if (file_.empty()) {
    out.assign(memory_, dataStart_ + entry.offset, entry.size);
  } else {
    // The file is opened afresh for each load, so no stream position is shared between calls.
    std::ifstream in(file_, std::ios::binary);
    out.resize(entry.size);
    in.seekg(static_cast<std::streamoff>(dataStart_ + entry.offset));
    if (!in || !in.read(out.data(), static_cast<std::streamsize>(entry.size))) {
      Log::Error(fmt::format("Content: asset \"{}\" of bundle \"{}\" cannot be read", entry.name, label_));
      out.clear();
      return false;
    }
  }
  // Hashing at load time also catches a file that changed on disk after its index was read.
  if (Sha256::Of(out) != entry.sha256) {
    Log::Error(fmt::format("Content: asset \"{}\" of bundle \"{}\" failed its SHA-256 check; not loaded", entry.name,
                           label_));
    out.clear();
    return false;
  }
  return true;
}

}  // namespace sky

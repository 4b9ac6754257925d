// SHA-256 digests for content integrity: one-shot, incremental (for files read in pieces), and the lower-case
// hex form that catalogues store.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace sky {

using Sha256Digest = std::array<uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(const void* data, size_t size);
  void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
  Sha256Digest Finish();

  static Sha256Digest Of(std::string_view bytes);
  // False when the file cannot be read; `size` receives its length.
  static bool OfFile(const std::filesystem::path& file, Sha256Digest& digest, uint64_t& size);

 private:
  void* context_;
};

std::string ToHex(const Sha256Digest& digest);
// Accepts exactly 64 hex digits, either case.
bool ParseSha256Hex(std::string_view hex, Sha256Digest& digest);

}  // namespace sky

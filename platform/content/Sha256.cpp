#include "platform/content/Sha256.h"

#include <fstream>

namespace sky {

Sha256Digest Sha256::Of(std::string_view bytes) {
  Sha256 hash;
  hash.Update(bytes);
  return hash.Finish();
}

bool Sha256::OfFile(const std::filesystem::path& file, Sha256Digest& digest, uint64_t& size) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  Sha256 hash;
  char buffer[64 * 1024];
  size = 0;
  while (in) {
    in.read(buffer, sizeof(buffer));
    std::streamsize n = in.gcount();
    if (n <= 0) break;
    hash.Update(buffer, static_cast<size_t>(n));
    size += static_cast<uint64_t>(n);
  }
  if (in.bad()) return false;
  digest = hash.Finish();
  return true;
}

std::string ToHex(const Sha256Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (uint8_t b : digest) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

bool ParseSha256Hex(std::string_view hex, Sha256Digest& digest) {
  if (hex.size() != 64) return false;
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < 32; ++i) {
    int hi = value(hex[2 * i]);
    int lo = value(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    digest[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return true;
}

}  // namespace sky

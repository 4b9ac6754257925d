// Any bytes handed to the bundle reader: it must refuse or accept without crashing, and whatever it accepts
// must keep its promises (names safe, entries inside the data, assets either load intact or are refused).
// Random bytes almost never carry the right index digest, so the input's digest is set to match its index
// before reading: that lets the fuzzer reach the index parser (the digest check itself has unit tests).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/content/AssetName.h"
#include "platform/content/ContentBundle.h"
#include "platform/core/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sky::Log::SetConsole(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.size() >= sky::bundleformat::kHeaderSize) {
    uint64_t indexSize = 0;
    for (int i = 0; i < 8; ++i) indexSize |= uint64_t{static_cast<uint8_t>(bytes[16 + i])} << (8 * i);
    if (indexSize <= bytes.size() - sky::bundleformat::kHeaderSize) {
      sky::Sha256Digest digest =
          sky::Sha256::Of(std::string_view(bytes).substr(sky::bundleformat::kHeaderSize, indexSize));
      bytes.replace(24, 32, reinterpret_cast<const char*>(digest.data()), 32);
    }
  }
  auto bundle = sky::ContentBundle::FromMemory(bytes, "fuzz");
  if (!bundle) return 0;
  std::string out;
  for (const sky::BundleEntry& e : bundle->entries()) {
    if (!sky::IsSafeAssetName(e.name)) std::abort();
    if (bundle->Find(e.name) != &e) std::abort();
    if (bundle->LoadAssetBytes(e, out) && (out.size() != e.size || sky::Sha256::Of(out) != e.sha256)) std::abort();
  }
  bundle->FindModel("fuzz");
  return 0;
}

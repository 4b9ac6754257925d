// Any bytes handed to the bundle reader: it must refuse or accept without crashing, and whatever it accepts
// must keep its promises (names safe, entries inside the data, assets either load intact or are refused).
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

// Any bytes handed to the animation reader as a downloaded .gltf or .glb: refused or read without crashing, and
// every channel it keeps has as many values as its keys need and can be sampled anywhere.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/anim/GltfAnimationLoader.h"
#include "platform/core/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sky::Log::SetConsole(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<sky::AnimationClip> clips;
  if (!sky::GltfAnimationLoader::LoadMemory(std::vector<uint8_t>(data, data + size), "", "fuzz", clips)) return 0;
  for (const sky::AnimationClip& clip : clips) {
    for (const sky::AnimationChannel& channel : clip.channels) {
      if (!channel.IsValid()) std::abort();
      for (float t : {-1.0f, 0.0f, 0.37f, 1e9f}) (void)channel.Sample(t);
    }
  }
  return 0;
}

// Makes sounds loadable by resource name: Resources::Load<AudioClip>("Sounds/coin") reads
// "resources/Sounds/coin.ogg" (or ".wav") from the content folders, and a scene field holding "Sounds/coin"
// gets that clip.
#pragma once

namespace sky {

class AudioClipLoader {
 public:
  // Idempotent. Runs when the audio library loads; components call it too, so a loader is in place whatever
  // the order of static start-up.
  static void Register();
};

}  // namespace sky

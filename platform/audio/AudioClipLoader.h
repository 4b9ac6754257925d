// Makes sounds loadable by resource name: Resources::Load<AudioClip>("Sounds/coin") reads
// "resources/Sounds/coin.ogg" (or ".wav") from the content folders, and a scene field holding "Sounds/coin"
// gets that clip.
#pragma once

namespace sky {

class AudioClipLoader {
 public:
  // Idempotent. The audio module's registration calls it; audio sources call it too, so a clip field reads
  // even where only the audio library is set up.
  static void Register();
};

}  // namespace sky

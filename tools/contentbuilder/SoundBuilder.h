// Synthesises the game's sounds with sox from short recipes, so no recorded audio ships with the source.
//
// Effects (sounds/effects.json): {"<name>": {"layers": [[chain, chain, ...], ...], "post": [...], "peak": -3}}
//   A chain is the sox effect list of one piece ("synth", "0.1", "sine", "880", "fade", ...); the chains of a
//   layer play one after another, the layers play together, "post" effects run on the mix, and the result is
//   normalised to "peak" dBFS so nothing clips. Written to resources/sounds/<name>.wav.
// Music (sounds/music/<name>.music.json): {"bpm": 120, "bars": 8, "repeat": 5, "peak": -3, "voices": [
//   {"step": 0.5, "volume": 0.6, "pattern": "x.x.", "notes": ["A2", "-", "~", ...], "sound": [...],
//    "post": [...]}]}
//   Each voice repeats its pattern (x plays, . rests) or its notes ("-" rests, "~" holds the previous note)
//   over the loop; "sound" is a chain with {len} (seconds) and {note} filled in per event. The loop of
//   bars x 4 beats is mixed, normalised and repeated, so it ends exactly where it starts (no gap when it
//   loops). Written to resources/music/<name>.ogg.
// Results are kept in the cache folder under a digest of their recipe: only changed recipes run sox again.
#pragma once

#include <string>
#include <vector>

#include "tools/contentbuilder/BuildContext.h"

namespace skybuild {

class SoundBuilder {
 public:
  explicit SoundBuilder(BuildContext& ctx) : ctx_(ctx) {}
  // Builds every effect and music file found under `folder`; returns the resource names made.
  std::vector<std::string> Build(const fs::path& folder);

 private:
  struct Job {
    std::string name;       // resource name, e.g. "sounds/click"
    std::string extension;  // ".wav" or ".ogg"
    std::vector<std::vector<std::string>> layers;  // one sox argument list per layer (chains joined by ":")
    std::vector<float> volumes;
    std::vector<std::string> post;
    float peak = -3.0f;
    int repeat = 1;
    std::string where;
  };
  bool ReadEffect(const std::string& name, const Json& j, const std::string& where, Job& job);
  bool ReadMusic(const std::string& name, const Json& j, const std::string& where, Job& job);
  bool Synthesise(const Job& job, const fs::path& target);

  BuildContext& ctx_;
};

}  // namespace skybuild

// Reads the animations of a glTF 2.0 model (.gltf with its buffers, or .glb) into clips, in the engine's axes
// (x mirrored, as the model loader does for the nodes). Only node transform channels are kept (morph-target
// weights are skipped); meshes and images belong to the renderer's loader.
// A channel addresses its node by the names from the scene root down ("Armature/Hips/Spine"); an unnamed node
// takes the name "node<index>". An animation's `extras.loop` (bool) gives the clip's loop flag.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/anim/AnimationClip.h"

namespace sky {

class GltfAnimationLoader {
 public:
  // Replaces `out` with the file's animations, in file order. Returns false (and logs why) when the file cannot
  // be read as glTF; a readable model without animations gives true and an empty list.
  static bool LoadFile(const std::string& path, std::vector<AnimationClip>& out);
  // The same for a model held in memory (a .glb, or a .gltf whose buffers are data URIs or lie in `baseDir`).
  static bool LoadMemory(const std::vector<uint8_t>& bytes, const std::string& baseDir, const std::string& label,
                         std::vector<AnimationClip>& out);
};

}  // namespace sky

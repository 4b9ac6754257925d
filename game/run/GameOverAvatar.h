// The avatar shown on the race's end screens: the selected avatar's model, fetched as a content bundle through
// the resource manager (one fetch per address, shared with the other screens) and placed under the screen's own
// stand on the "Player" layer (which only the screen's avatar camera draws). When no avatar is selected, or its
// bundle cannot be had, the built-in rig stands in, as it does on the run's game-over screen.
#pragma once

#include <functional>

#include "platform/core/Core.h"

namespace sky {
class ModelAsset;
}

namespace skyvane::gameover {

inline constexpr const char* kAvatarLayer = "Player";
inline constexpr const char* kFallbackAvatarModel = "models/player/rig";

using ModelReady = std::function<void(const sky::ModelAsset& model)>;
// Fetches the selected avatar's model; `onReady` runs once with it (or with the built-in rig) while `owner`
// is still there. Nothing runs, and a line is logged, when not even the rig can be had.
void FetchSelectedAvatar(sky::Ref<sky::Behaviour> owner, ModelReady onReady);

// Creates `model` under `parent`, on the avatar layer; nullptr when it cannot be made.
sky::GameObject* PlaceAvatar(const sky::ModelAsset& model, sky::Transform* parent);

}  // namespace skyvane::gameover

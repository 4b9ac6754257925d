// The avatar shown on the end screens of a run and of a race: the selected avatar's model, fetched as a
// content bundle and placed under the screen's own stand on the "Player" layer (which only the screen's
// avatar camera draws). Until avatar selection is part of the game, the avatar is the default list's first.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/core/Core.h"

namespace sky {
class ContentBundle;
}

namespace skyvane::gameover {

inline constexpr const char* kAvatarLayer = "Player";
inline constexpr const char* kDefaultAvatarList = "data/DefaultNimbrels";

// The bundle address of the first avatar of the default list, the one every new player has; empty (and
// logged) when the list is missing or unreadable.
std::string DefaultAvatarBundleUrl();

using BundleReady = std::function<void(const sky::ContentBundle& bundle, const std::string& url)>;
// Fetches the bundle at `url`; `onReady` runs once it has arrived while `owner` is still there. A failure is
// logged and nothing more happens: the screen shows without the avatar.
void FetchAvatarBundle(const std::string& url, sky::Ref<sky::Behaviour> owner, BundleReady onReady);

// Creates the bundle's model (named like the address's file name) under `parent`, on the avatar layer.
// nullptr (logged) when the bundle holds no such model or it cannot be read.
sky::GameObject* ShowBundleAvatar(const sky::ContentBundle& bundle, std::string_view url, sky::Transform* parent);

}  // namespace skyvane::gameover

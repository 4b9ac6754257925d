// The room the player picked in the room browser, carried into the race scene ("CurrentRoom" data asset,
// one instance shared by both scenes). No room means a new one is to be created. It also carries the way
// back: a race scene that sends the player back to the browser leaves the reason here for the menu to show.
#pragma once

#include <optional>
#include <string>

#include "platform/core/Core.h"
#include "platform/realtime/RealtimeTypes.h"

namespace skyvane {

class CurrentRoom : public sky::DataAsset {
 public:
  static constexpr const char* kResourceName = "CurrentRoom";

  std::optional<sky::RoomInfo> roomInfo;
  // Set when the race scene returns the player to the room browser; the menu opens the browser and shows it.
  std::optional<std::string> returnMessage;

  // The one instance (loaded by name, cached for the life of the app).
  static std::shared_ptr<CurrentRoom> Shared();
};

}  // namespace skyvane

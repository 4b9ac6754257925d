// One row of the room browser: the room's name, its player count out of its maximum, and a join button
// that is there only while the room has a free seat.
#pragma once

#include <memory>

#include "game/multiplayer/CurrentRoom.h"
#include "platform/core/Core.h"
#include "platform/realtime/RealtimeTypes.h"

namespace sky {
class Text;
class Button;
}  // namespace sky

namespace skyvane {

class RoomListUI : public sky::Behaviour {
 public:
  static constexpr const char* kRaceScene = "GameplayMultiplayer";

  sky::Ref<sky::Text> roomName;
  sky::Ref<sky::Text> roomPlayers;
  sky::Ref<sky::Button> joinButton;
  std::shared_ptr<CurrentRoom> currRoom;

  void SetData(const sky::RoomInfo& model);
  void JoinRoom(const sky::RoomInfo& room);
  // The name this row shows (rows are matched to rooms by it).
  std::string ShownName() const;

  void Fields(sky::FieldVisitor& v) override;
};

}  // namespace skyvane

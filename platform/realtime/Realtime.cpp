#include "platform/realtime/Realtime.h"

#include <memory>

#include "platform/core/Event.h"
#include "platform/core/Time.h"

namespace sky {

namespace {
struct OfflineState {
  std::unique_ptr<RealtimeRoom> room;
};
OfflineState& State() {
  static OfflineState state;
  return state;
}
SKY_PROGRAM_STATIC_RESET([] { State().room.reset(); });
}  // namespace

void RealtimeRoom::SetCustomProperties(const RoomProperties& properties) {
  for (const auto& [key, value] : properties) CustomProperties[key] = value;
}

const RpcValue* RealtimeRoom::GetProperty(const std::string& name) const {
  auto it = CustomProperties.find(name);
  return it == CustomProperties.end() ? nullptr : &it->second;
}

// Offline the client counts as connected once it has a room: there is no server to lose.
bool Realtime::IsConnected() { return State().room != nullptr; }

// The only player of an offline room is its master.
bool Realtime::IsMasterClient() { return true; }

RealtimeRoom& Realtime::CreateOfflineRoom(std::string name) {
  State().room = std::make_unique<RealtimeRoom>();
  State().room->Name = std::move(name);
  return *State().room;
}

void Realtime::LeaveRoom() { State().room.reset(); }

RealtimeRoom* Realtime::CurrentRoom() { return State().room.get(); }

double Realtime::Time() { return sky::Time::unscaledTimeAsDouble(); }

}  // namespace sky

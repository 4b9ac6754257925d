#include "platform/realtime/NetworkView.h"

#include <fmt/format.h>

#include "platform/core/Core.h"
#include "platform/realtime/Realtime.h"

namespace sky {

namespace {
bool ReachesThisClient(RpcTarget target) {
  switch (target) {
    case RpcTarget::All:
    case RpcTarget::AllBuffered:
    case RpcTarget::AllViaServer:
    case RpcTarget::AllBufferedViaServer:
      return true;
    case RpcTarget::MasterClient:
      return Realtime::IsMasterClient();
    case RpcTarget::Others:
    case RpcTarget::OthersBuffered:
      return false;
  }
  return false;
}

bool IsBuffered(RpcTarget target) {
  return target == RpcTarget::AllBuffered || target == RpcTarget::OthersBuffered ||
         target == RpcTarget::AllBufferedViaServer;
}
}  // namespace

void NetworkView::RPC(std::string_view method, RpcTarget target, RpcArgs args) {
  const bool reaches = ReachesThisClient(target);
  bool keptForStart = false;
  // Offline the buffer serves only this client's late views; calls for others have nobody to wait for.
  if (IsBuffered(target) && reaches) {
    if (RealtimeRoom* room = Realtime::CurrentRoom()) {
      room->buffered.push_back({ViewID, std::string(method), args});
      // A view that has not had its first frame yet receives its buffered calls then, once.
      keptForStart = !started_;
    }
  }
  if (reaches && !keptForStart) Deliver(method, args);
}

bool NetworkView::Deliver(std::string_view method, const RpcArgs& args) {
  bool taken = false;
  GameObject* go = gameObject();
  for (size_t i = 0; i < go->componentCount(); ++i) {
    Component* c = go->componentAt(i);
    if (c->IsDestroyPending()) continue;
    if (auto* receiver = dynamic_cast<IRpcReceiver*>(c)) {
      // A handler that throws must not keep the other receivers from their call.
      Engine::Current().Invoke(c, "remote call", [&] { taken = receiver->OnRpc(method, args) || taken; });
    }
  }
  if (!taken) {
    Log::Warning(fmt::format("Remote call '{}' has no receiver on object '{}' (view {})", method, go->name(), ViewID));
  }
  return taken;
}

void NetworkView::Start() {
  started_ = true;
  // A buffered call sent before this view existed reaches it now, as it reaches a client that joins late.
  RealtimeRoom* room = Realtime::CurrentRoom();
  if (!room) return;
  for (size_t i = 0; i < room->buffered.size(); ++i) {
    if (room->buffered[i].viewId != ViewID) continue;
    BufferedRpc call = room->buffered[i];
    Deliver(call.method, call.args);
  }
}

void NetworkView::Fields(FieldVisitor& v) {
  v("ViewID", ViewID);
  v("isMine", isMine);
}

}  // namespace sky

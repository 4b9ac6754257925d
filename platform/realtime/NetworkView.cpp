#include "platform/realtime/NetworkView.h"

#include <fmt/format.h>

#include "platform/core/Core.h"
#include "platform/realtime/Realtime.h"
#include "platform/realtime/RealtimeSession.h"

namespace sky {

namespace {
RpcInfo g_currentCall;

bool ReachesThisClientOffline(RpcTarget target) {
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

// Online: whether the call also runs here before it leaves (the ViaServer groups come back from the server).
bool RunsHereAtOnce(RpcTarget target, bool master) {
  switch (target) {
    case RpcTarget::All:
    case RpcTarget::AllBuffered:
      return true;
    case RpcTarget::MasterClient:
      return master;
    default:
      return false;
  }
}

bool IsBuffered(RpcTarget target) {
  return target == RpcTarget::AllBuffered || target == RpcTarget::OthersBuffered ||
         target == RpcTarget::AllBufferedViaServer;
}
}  // namespace

const RpcInfo& NetworkView::CurrentCallInfo() { return g_currentCall; }

void NetworkView::SetViewID(int32_t id) {
  RealtimeSession* session = RealtimeSession::Existing();
  if (session && registered_) session->UnregisterView(this);
  registered_ = false;
  ViewID = id;
  if (ViewID != 0 && (session = RealtimeSession::Current())) {
    session->RegisterView(this);
    registered_ = true;
  }
}

void NetworkView::Awake() {
  if (ViewID != 0) SetViewID(ViewID);
}

void NetworkView::OnDestroy() {
  if (!registered_) return;
  if (RealtimeSession* session = RealtimeSession::Existing()) session->UnregisterView(this);
  registered_ = false;
}

void NetworkView::RPC(std::string_view method, RpcTarget target, RpcArgs args) {
  RealtimeSession* session = RealtimeSession::Existing();
  if (session && session->Online() && session->client().InRoom()) {
    session->client().SendRpc(ViewID, std::string(method), args, static_cast<int32_t>(target));
    if (RunsHereAtOnce(target, session->client().IsMasterClient())) {
      Deliver(method, args, RpcInfo{session->client().LocalActor(), 0});
    }
    return;
  }
  const bool reaches = ReachesThisClientOffline(target);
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

bool NetworkView::Deliver(std::string_view method, const RpcArgs& args, RpcInfo info) {
  bool taken = false;
  const RpcInfo outer = g_currentCall;
  g_currentCall = info;
  GameObject* go = gameObject();
  for (size_t i = 0; i < go->componentCount(); ++i) {
    Component* c = go->componentAt(i);
    if (c->IsDestroyPending()) continue;
    if (auto* receiver = dynamic_cast<IRpcReceiver*>(c)) {
      // A handler that throws must not keep the other receivers from their call.
      Engine::Current().Invoke(c, "remote call", [&] { taken = receiver->OnRpc(method, args) || taken; });
    }
  }
  g_currentCall = outer;
  if (!taken) {
    Log::Warning(fmt::format("Remote call '{}' has no receiver on object '{}' (view {})", method, go->name(), ViewID));
  }
  return taken;
}

void NetworkView::Start() {
  started_ = true;
  RealtimeSession* session = RealtimeSession::Existing();
  if (!session) return;
  if (session->Online()) {
    session->DeliverPendingTo(this);
    return;
  }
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
  v("OwnerActorNr", OwnerActorNr);
}

}  // namespace sky

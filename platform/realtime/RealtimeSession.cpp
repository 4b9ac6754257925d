/*
 * Connects the realtime client to the scene's objects, which it finds by view id in views_. OnPump
 * drives the client, whose callbacks and object messages come back into this class on the way;
 * OnEndOfFrame sends the transforms this player owns. A remote call whose view is unknown waits in
 * pendingCalls_ until DeliverPendingTo hands it over or its time runs out. Local and remote
 * creation both go through Spawn, which gives the views their ids before the object wakes. The
 * tables hold Ref handles, so an entry can turn null and is checked before use.
 */
#include "platform/realtime/RealtimeSession.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/core/Core.h"
#include "platform/core/Resources.h"
#include "platform/realtime/NetworkTransformView.h"
#include "platform/realtime/NetworkView.h"
#include "platform/realtime/WebSocketLink.h"

namespace sky {

namespace {
// A call for a view that is not here yet waits this long for it (its scene may still be loading).
constexpr double kPendingCallSeconds = 10;
constexpr size_t kMaxPendingCalls = 256;
// At most twenty batches a second, 0.05 s apart.
constexpr double kTransformSendInterval = 1.0 / 20.0;

// Deadlines of pending calls are both set and checked on this one clock; the transform beat runs
// on the client's time instead.
double Now() { return Time::unscaledTimeAsDouble(); }
}  // namespace

RealtimeSession::RealtimeSession() : client_(std::make_unique<RealtimeClient>()) {
  // First in line, so the game's view of the room is current before any game callback runs.
  client_->AddCallbackTarget(this);
  client_->SetObjectSink(this);
}

RealtimeSession::~RealtimeSession() = default;

RealtimeSession* RealtimeSession::Current() {
  if (!Engine::HasCurrent()) return nullptr;
  return &Engine::Current().GetOrAddSystem<RealtimeSession>();
}

RealtimeSession* RealtimeSession::Existing() {
  if (!Engine::HasCurrent()) return nullptr;
  return Engine::Current().GetSystem<RealtimeSession>();
}

// True in any state but Disconnected, so also while connecting or in no room yet; Room() therefore
// asks InRoom() as well.
bool RealtimeSession::Online() const { return client_->state() != ClientState::Disconnected; }

// The online room wins while the client is in one; otherwise the offline room is returned, or null
// if none is open. A pointer to the online room stays valid across SyncRoom, which updates that
// member in place, but one to the offline room dies at the next OpenOfflineRoom or
// CloseOfflineRoom.
RealtimeRoom* RealtimeSession::Room() {
  if (Online() && client_->InRoom()) return &onlineRoom_;
  return offlineRoom_.get();
}

RealtimeRoom& RealtimeSession::OpenOfflineRoom(std::string name) {
  offlineRoom_ = std::make_unique<RealtimeRoom>();
  offlineRoom_->Name = std::move(name);
  return *offlineRoom_;
}

// Copies the whole state from the client on each call instead of applying the change a callback
// reports, so repeated calls do no harm. With no joined room it resets to a default RealtimeRoom,
// leaving no old name or properties behind.
void RealtimeSession::SyncRoom() {
  const JoinedRoom* room = client_->Room();
  if (!room) {
    onlineRoom_ = RealtimeRoom();
    return;
  }
  onlineRoom_.IsOnline = true;
  onlineRoom_.Name = room->Name;
  onlineRoom_.MaxPlayers = room->MaxPlayers;
  onlineRoom_.PlayerCount = room->PlayerCount();
  onlineRoom_.CustomProperties = room->Properties;
}

// ---- the frame ----

void RealtimeSession::OnPump() {
  // The pump goes first, so a view that registers during it can still take calls whose wait ends
  // this frame.
  client_->Pump();
  ExpirePendingCalls();
}

void RealtimeSession::OnEndOfFrame() { SendOwnTransforms(); }

void RealtimeSession::OnEngineShutdown() {
  // The game's components are going; they hear nothing more, and the server hears a clean leave.
  client_->ClearCallbackTargets();
  // The session puts itself back as the one target, so callbacks caused by Disconnect still reach
  // SyncRoom.
  client_->AddCallbackTarget(this);
  client_->Disconnect();
  views_.clear();
  transformViews_.clear();
  pendingCalls_.clear();
}

// ---- views ----

void RealtimeSession::RegisterView(NetworkView* view) {
  // The key is the ViewID at this moment, so the id has to be set before registering and stay the
  // same until UnregisterView. When two live views claim one id, the later one takes the slot;
  // registering the same view again changes nothing.
  auto [it, added] = views_.try_emplace(view->ViewID, Ref<NetworkView>(view));
  if (!added) {
    NetworkView* other = it->second.Get();
    if (other && other != view) {
      Log::Warning(fmt::format("Network view {} on '{}' takes the id of the view on '{}'", view->ViewID,
                               view->gameObject()->name(), other->gameObject()->name()));
    }
    it->second = Ref<NetworkView>(view);
  }
}

void RealtimeSession::UnregisterView(NetworkView* view) {
  auto it = views_.find(view->ViewID);
  // Erases the slot only if it is dead or still this view's own; another view may have taken the
  // id since, and must stay findable.
  if (it != views_.end() && (!it->second || it->second.Get() == view)) views_.erase(it);
}

// Returns null for an unknown id and for a view that is gone; in the second case the stale entry
// is removed on the way.
NetworkView* RealtimeSession::FindView(int32_t viewId) {
  auto it = views_.find(viewId);
  if (it == views_.end()) return nullptr;
  NetworkView* view = it->second.Get();
  if (!view) views_.erase(it);
  return view;
}

void RealtimeSession::DeliverPendingTo(NetworkView* view) {
  for (size_t i = 0; i < pendingCalls_.size();) {
    if (pendingCalls_[i].call.viewId != view->ViewID) {
      ++i;
      continue;
    }
    // The call leaves the list before Deliver runs, because the called method may add or remove
    // pending calls, and a reference into the vector would then dangle. Waiting calls are taken
    // from front to back, so they arrive in the order they were received.
    const roommsg::Rpc call = std::move(pendingCalls_[i].call);
    pendingCalls_.erase(pendingCalls_.begin() + static_cast<std::ptrdiff_t>(i));
    view->Deliver(call.method, call.args, RpcInfo{call.sender, call.serverTime});
  }
}

void RealtimeSession::ExpirePendingCalls() {
  if (pendingCalls_.empty()) return;
  const double now = Now();
  size_t dropped = 0;
  std::string first;
  for (size_t i = 0; i < pendingCalls_.size();) {
    if (pendingCalls_[i].until > now) {
      ++i;
      continue;
    }
    // Only the first dropped call is described, before its entry is erased; the others are just
    // counted, giving one warning a pass.
    if (dropped++ == 0) first = fmt::format("'{}' for view {}", pendingCalls_[i].call.method, pendingCalls_[i].call.viewId);
    pendingCalls_.erase(pendingCalls_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (dropped > 0) {
    Log::Warning(fmt::format("Dropped {} remote call(s) for network views that never appeared (first: {})", dropped,
                             first));
  }
}

int32_t RealtimeSession::AllocateOfflineViewIds(int32_t count) {
  // The first id handed out is 1001; asking for 2 returns 1001 and leaves 1003 for the next
  // request. Ids are not reused, and none is 0, which InstantiateNetworked reads as failure.
  const int32_t first = 1000 + nextOfflineView_;
  nextOfflineView_ += count;
  return first;
}

void RealtimeSession::RegisterTransformView(NetworkTransformView* view) {
  // A view listed twice would be sampled and sent twice in one batch, so a repeat is ignored.
  for (const auto& ref : transformViews_) {
    if (ref.Get() == view) return;
  }
  transformViews_.push_back(Ref<NetworkTransformView>(view));
}

void RealtimeSession::UnregisterTransformView(NetworkTransformView* view) {
  // Entries whose view is already gone are cleared out in the same pass.
  transformViews_.erase(std::remove_if(transformViews_.begin(), transformViews_.end(),
                                       [view](const Ref<NetworkTransformView>& r) { return !r || r.Get() == view; }),
                        transformViews_.end());
}

void RealtimeSession::SendOwnTransforms() {
  if (client_->state() != ClientState::InRoom || transformViews_.empty()) return;
  const double now = client_->Time();
  const double local = SteadySeconds();
  if (now < nextTransformSend_) return;
  // On the beat; a device that fell behind (a long frame) starts a new beat from now rather than sending again
  // on the very next frame.
  nextTransformSend_ += kTransformSendInterval;
  // With the beat due at 10.00 and now at 10.02, the next is 10.05. With now at 10.30, 10.05 has
  // already passed, so the next becomes 10.35.
  if (nextTransformSend_ <= now) nextTransformSend_ = now + kTransformSendInterval;
  for (const auto& ref : transformViews_) {
    NetworkTransformView* tv = ref.Get();
    if (!tv || !tv->isActiveAndEnabled()) continue;
    NetworkView* view = tv->View();
    // Only views this player owns are sent. An id of 0 must not go out either, since
    // DecodeTransforms refuses a whole batch for one such record.
    if (!view || !view->IsMine() || view->ViewID == 0) continue;
    const NetworkTransformView::Snapshot s = tv->Sample(now, local);
    roommsg::TransformRecord record;
    record.viewId = view->ViewID;
    record.position = {s.position.x, s.position.y, s.position.z};
    record.rotation = {s.rotation.x, s.rotation.y, s.rotation.z, s.rotation.w};
    record.velocity = {s.velocity.x, s.velocity.y, s.velocity.z};
    client_->QueueTransform(record);
  }
  client_->FlushTransforms();
}

// ---- networked objects ----

GameObject* RealtimeSession::Spawn(const std::string& prefabName, Vector3 position, Quaternion rotation,
                                   int32_t firstViewId, int32_t viewCount, int32_t owner, bool mine) {
  GameObject* original = Resources::LoadPrefab(prefabName);
  if (!original) {
    Log::Warning(fmt::format("Cannot create the networked object '{}': there is no such prefab", prefabName));
    return nullptr;
  }
  Engine& engine = Engine::Current();
  GameObject* go = engine.CloneTree(original, nullptr, engine.TargetSceneForNewObjects());
  go->transform()->SetPositionAndRotation(position, rotation);
  // The views know their ids and owner before anything on the object wakes, so Awake already sees them.
  scratchViews_.clear();
  go->GetComponentsInChildren<NetworkView>(scratchViews_, true);
  if (static_cast<int32_t>(scratchViews_.size()) != viewCount) {
    Log::Warning(fmt::format("Networked object '{}' has {} network views where {} were announced", prefabName,
                             scratchViews_.size(), viewCount));
  }
  // Ids follow the order in which the views are found: first id 2001 with three views gives 2001,
  // 2002 and 2003. If the counts differ, only the smaller number of views gets ids. scratchViews_
  // is shared with InstantiateNetworked and is finished with before WakeTree runs other code.
  for (size_t i = 0; i < scratchViews_.size() && static_cast<int32_t>(i) < viewCount; ++i) {
    scratchViews_[i]->ViewID = firstViewId + static_cast<int32_t>(i);
    scratchViews_[i]->isMine = mine;
    scratchViews_[i]->OwnerActorNr = owner;
  }
  // Waking runs the object's own code, which may destroy it; the Ref then yields null, and callers
  // must handle that.
  Ref<GameObject> alive(go);
  engine.WakeTree(go);
  return alive.Get();
}

GameObject* RealtimeSession::InstantiateNetworked(const std::string& prefabName, Vector3 position, Quaternion rotation,
                                                  int32_t group, const RpcArgs& data) {
  // Checked before ids are allocated, so a missing prefab uses up none.
  GameObject* original = Resources::LoadPrefab(prefabName);
  if (!original) {
    Log::Warning(fmt::format("Cannot create the networked object '{}': there is no such prefab", prefabName));
    return nullptr;
  }
  scratchViews_.clear();
  original->GetComponentsInChildren<NetworkView>(scratchViews_, true);
  // At least 1, even for a prefab without views, as DecodeInstantiate accepts no lower count.
  const int32_t viewCount = std::max<int32_t>(1, static_cast<int32_t>(scratchViews_.size()));
  const bool online = client_->state() == ClientState::InRoom;
  const int32_t first = online ? client_->AllocateViewIds(viewCount) : AllocateOfflineViewIds(viewCount);
  if (first == 0) {
    Log::Error(fmt::format("Cannot create the networked object '{}': this player has no view ids left", prefabName));
    return nullptr;
  }
  // The object is made here first; if that fails, nothing is announced to the room.
  GameObject* go = Spawn(prefabName, position, rotation, first, viewCount, client_->LocalActor(), true);
  if (!go) return nullptr;
  if (online) {
    roommsg::Instantiate message;
    message.prefab = prefabName;
    message.viewId = first;
    message.viewCount = viewCount;
    message.position = {position.x, position.y, position.z};
    message.rotation = {rotation.x, rotation.y, rotation.z, rotation.w};
    message.group = group;
    message.data = data;
    client_->SendInstantiate(message);
  }
  for (NetworkView* view : go->GetComponentsInChildren<NetworkView>(true)) view->InstantiationData = data;
  return go;
}

void RealtimeSession::DestroyNetworked(GameObject* object) {
  if (!object) return;
  auto* view = object->GetComponent<NetworkView>();
  // Ownership matters only in a room and only for an object with a NetworkView on itself; anything
  // else is destroyed locally without a message.
  if (view && client_->state() == ClientState::InRoom) {
    if (!view->IsMine()) {
      Log::Warning(fmt::format("Networked object '{}' belongs to another player and is not removed", object->name()));
      return;
    }
    client_->SendDestroy(view->ViewID);
  }
  sky::Destroy(object);
}

void RealtimeSession::OnRemoteInstantiate(const roommsg::Instantiate& m) {
  if (FindView(m.viewId)) {
    Log::Warning(fmt::format("Networked object '{}' with view {} exists already", m.prefab, m.viewId));
    return;
  }
  const Vector3 position{m.position[0], m.position[1], m.position[2]};
  Quaternion rotation{m.rotation[0], m.rotation[1], m.rotation[2], m.rotation[3]};
  GameObject* go = Spawn(m.prefab, position, rotation, m.viewId, m.viewCount, m.owner, false);
  if (!go) return;
  for (NetworkView* view : go->GetComponentsInChildren<NetworkView>(true)) view->InstantiationData = m.data;
}

void RealtimeSession::OnRemoteDestroy(int32_t viewId, int32_t /*sender*/) {
  if (NetworkView* view = FindView(viewId)) sky::Destroy(view->gameObject());
  // Calls still waiting for this id would otherwise sit until they expire, or reach a later view
  // given the same id.
  pendingCalls_.erase(std::remove_if(pendingCalls_.begin(), pendingCalls_.end(),
                                     [viewId](const PendingCall& p) { return p.call.viewId == viewId; }),
                      pendingCalls_.end());
}

void RealtimeSession::OnRemoteCall(const roommsg::Rpc& call) {
  if (NetworkView* view = FindView(call.viewId)) {
    view->Deliver(call.method, call.args, RpcInfo{call.sender, call.serverTime});
    return;
  }
  // With 256 calls waiting, the next is dropped; the flag keeps a burst from logging a warning for
  // each one.
  if (pendingCalls_.size() >= kMaxPendingCalls) {
    if (!pendingDroppedLogged_) {
      pendingDroppedLogged_ = true;
      Log::Warning("Too many remote calls wait for network views that are not here; more are dropped");
    }
    return;
  }
  pendingCalls_.push_back({call, Now() + kPendingCallSeconds});
}

void RealtimeSession::OnRemoteTransforms(int32_t sender, double sendTime,
                                         const std::vector<roommsg::TransformRecord>& records) {
  for (const roommsg::TransformRecord& r : records) {
    NetworkView* view = FindView(r.viewId);
    // A record counts only if it comes from the view's owner; others are skipped without stopping
    // the rest of the batch.
    if (!view || view->OwnerActorNr != sender) continue;
    auto* tv = view->GetComponent<NetworkTransformView>();
    if (!tv) continue;
    NetworkTransformView::Snapshot s;
    // All records of a batch share the sender's one timestamp.
    s.time = sendTime;
    s.position = {r.position[0], r.position[1], r.position[2]};
    s.rotation = {r.rotation[0], r.rotation[1], r.rotation[2], r.rotation[3]};
    s.velocity = {r.velocity[0], r.velocity[1], r.velocity[2]};
    tv->AddSnapshot(s);
  }
}

}  // namespace sky

// The engine's side of the realtime client: owns the client, pumps it once a frame, keeps the game's view
// of the room in step, and turns networked-object traffic into objects: remote calls to the network views
// that carry their ids, objects created and removed for their owners, transform batches to the views that
// follow them, and this client's own transforms gathered into one batch a frame.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/realtime/Realtime.h"
#include "platform/realtime/RealtimeClient.h"

namespace sky {

class NetworkView;
class NetworkTransformView;

class RealtimeSession : public EngineSystem, public RealtimeCallbacks, public RealtimeObjectSink {
 public:
  RealtimeSession();
  ~RealtimeSession() override;

  // The session of the current engine, made on first use; nullptr without an engine.
  static RealtimeSession* Current();
  // The session if one exists, without making one.
  static RealtimeSession* Existing();

  RealtimeClient& client() { return *client_; }
  bool Online() const;
  RealtimeRoom* Room();
  RealtimeRoom& OpenOfflineRoom(std::string name);
  void CloseOfflineRoom() { offlineRoom_.reset(); }

  // ---- views ----
  void RegisterView(NetworkView* view);
  void UnregisterView(NetworkView* view);
  NetworkView* FindView(int32_t viewId);
  // Calls kept for a view that is not here yet; it gets them when it registers.
  void DeliverPendingTo(NetworkView* view);
  int32_t AllocateOfflineViewIds(int32_t count);

  void RegisterTransformView(NetworkTransformView* view);
  void UnregisterTransformView(NetworkTransformView* view);

  GameObject* InstantiateNetworked(const std::string& prefabName, Vector3 position, Quaternion rotation, int32_t group,
                                   const RpcArgs& data);
  void DestroyNetworked(GameObject* object);

  // ---- EngineSystem ----
  void OnPump() override;
  void OnEndOfFrame() override;
  int Order() const override { return -90; }
  void OnEngineShutdown() override;

  // ---- RealtimeCallbacks (registered first, so the game's view is current before any game callback) ----
  void OnJoinedRoom() override { SyncRoom(); }
  void OnLeftRoom() override { SyncRoom(); }
  void OnDisconnected(DisconnectCause) override { SyncRoom(); }
  void OnPlayerEnteredRoom(const Player&) override { SyncRoom(); }
  void OnPlayerLeftRoom(const Player&) override { SyncRoom(); }
  void OnRoomPropertiesUpdate(const RoomProperties&) override { SyncRoom(); }
  void OnReconnected() override { SyncRoom(); }

  // ---- RealtimeObjectSink ----
  void OnRemoteCall(const roommsg::Rpc& call) override;
  void OnRemoteInstantiate(const roommsg::Instantiate& message) override;
  void OnRemoteDestroy(int32_t viewId, int32_t sender) override;
  void OnRemoteTransforms(int32_t sender, double sendTime,
                          const std::vector<roommsg::TransformRecord>& records) override;

 private:
  struct PendingCall {
    roommsg::Rpc call;
    double until = 0;
  };

  void SyncRoom();
  void ExpirePendingCalls();
  void SendOwnTransforms();
  GameObject* Spawn(const std::string& prefabName, Vector3 position, Quaternion rotation, int32_t firstViewId,
                    int32_t viewCount, int32_t owner, bool mine);

  std::unique_ptr<RealtimeClient> client_;
  std::unique_ptr<RealtimeRoom> offlineRoom_;
  RealtimeRoom onlineRoom_;
  std::unordered_map<int32_t, Ref<NetworkView>> views_;
  std::vector<PendingCall> pendingCalls_;
  std::vector<Ref<NetworkTransformView>> transformViews_;
  std::vector<NetworkView*> scratchViews_;
  int32_t nextOfflineView_ = 1;
  double nextTransformSend_ = 0;
  bool pendingDroppedLogged_ = false;
};

}  // namespace sky

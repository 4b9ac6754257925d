// A networked object's view: its id (the same on every client), its owner, and remote calls by method name
// with a target group. Online, a call goes through the room server to the clients of its group; "All" and
// "AllBuffered" also run here at once, "MasterClient" runs here when this client is the master, and the
// "ViaServer" groups run here when the server sends them back, in the order every client sees them.
// Offline, calls aimed at this client are delivered at once and calls for "Others" reach nobody, because
// there is nobody else. Buffered calls reach a view that comes later (a late joiner's copy, or a view whose
// scene has not loaded yet) on its first frame.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/realtime/RpcValue.h"

namespace sky {

enum class RpcTarget : int32_t {
  All = 0,
  Others = 1,
  MasterClient = 2,
  AllBuffered = 3,
  OthersBuffered = 4,
  AllViaServer = 5,
  AllBufferedViaServer = 6,
};

// Implemented by components that take remote calls. Return true when the method is one of yours.
class IRpcReceiver {
 public:
  virtual ~IRpcReceiver() = default;
  virtual bool OnRpc(std::string_view method, const RpcArgs& args) = 0;
};

// Who sent the call being delivered, and when on the network clock (0 for this client's own calls).
struct RpcInfo {
  int32_t Sender = 0;
  double SentServerTime = 0;
};

class NetworkView : public Behaviour {
 public:
  int32_t ViewID = 0;
  // Whether this client owns the object. Offline, objects are this client's unless a scene or test says not.
  bool isMine = true;
  // The owner's player number online (0: the room's, for views placed in a scene).
  int32_t OwnerActorNr = 0;
  // What the creator passed to the networked creation.
  RpcArgs InstantiationData;

  bool IsMine() const { return isMine; }
  // Gives the view its id (registered under it from then on).
  void SetViewID(int32_t id);

  // Sends `method` with `args` to the target group.
  void RPC(std::string_view method, RpcTarget target, RpcArgs args = {});
  // Runs a call on this object's receivers (every component implementing IRpcReceiver). Returns whether one
  // took it; a call nobody takes is logged.
  bool Deliver(std::string_view method, const RpcArgs& args, RpcInfo info = {});
  // The call being delivered now.
  static const RpcInfo& CurrentCallInfo();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void Fields(FieldVisitor& v) override;

 private:
  bool started_ = false;
  bool registered_ = false;
};

}  // namespace sky

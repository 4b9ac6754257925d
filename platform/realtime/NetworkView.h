// A networked object's view: its id (the same on every client), whether this client owns it, and remote
// calls by method name with a target group. This is the offline client: calls aimed at this client ("All",
// "AllBuffered", "MasterClient" while it is the master) are delivered at once to the object's receivers;
// calls aimed at "Others" reach nobody, because offline there is nobody else. Buffered calls are also kept in
// the room, so a view that comes later with the same id receives them on its first frame.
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

class NetworkView : public Behaviour {
 public:
  int32_t ViewID = 0;
  // Whether this client owns the object. Offline, objects are this client's unless a scene or test says not.
  bool isMine = true;

  bool IsMine() const { return isMine; }

  // Sends `method` with `args` to the target group.
  void RPC(std::string_view method, RpcTarget target, RpcArgs args = {});
  // Runs a call on this object's receivers (every component implementing IRpcReceiver). Returns whether one
  // took it; a call nobody takes is logged.
  bool Deliver(std::string_view method, const RpcArgs& args);

  void Start() override;
  void Fields(FieldVisitor& v) override;

 private:
  bool started_ = false;
};

}  // namespace sky

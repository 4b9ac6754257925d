// The player's identity as the gaming-platform calls need it: whether a player is logged in, and the game's key
// at the platform as the login bridge holds it. The identity holder (game/identity's SSOHelper) provides it; the
// identity layer lies above this one, so its registration hands the backend the way to the live holder.
#pragma once

#include <string>

namespace skyvane {

class IPlatformIdentity {
 public:
  using Lookup = IPlatformIdentity* (*)();

  virtual ~IPlatformIdentity() = default;
  virtual bool isLoggedIn() const = 0;
  // The game key from the login bridge's game config; empty without one.
  virtual std::string GameKey() const = 0;

  // The live identity holder; null when there is none or the identity module is not linked.
  static IPlatformIdentity* Current();
  // Called by the identity module's registration function.
  static void SetLookup(Lookup lookup);
};

}  // namespace skyvane

// The player's identity as the gaming-platform calls need it: whether a player is logged in, the game's key and
// the platform's addresses as the login bridge holds them, and the token hand-out. The identity holder
// (game/identity's SSOHelper) provides it; the identity layer lies above this one, so its registration hands the
// backend the way to the live holder.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace skyvane {

class GamingAPIConfig;

class IPlatformIdentity {
 public:
  using Lookup = IPlatformIdentity* (*)();
  // Success and the token; on failure the text says why (never the token).
  using TokenCallback = std::function<void(bool success, const std::string& token)>;

  virtual ~IPlatformIdentity() = default;
  virtual bool isLoggedIn() const = 0;
  // The game key from the login bridge's game config; empty without one.
  virtual std::string GameKey() const = 0;
  // The platform's addresses the login bridge was given; null without them.
  virtual std::shared_ptr<GamingAPIConfig> PlatformAddresses() const = 0;
  // Hands the access token to `callback` once one is at hand (or says why there is none).
  virtual void GetToken(TokenCallback callback) = 0;

  // The live identity holder; null when there is none or the identity module is not linked.
  static IPlatformIdentity* Current();
  // Called by the identity module's registration function.
  static void SetLookup(Lookup lookup);
};

}  // namespace skyvane

// What the game asks of the device: open a link in the browser, a stable device identifier, the app version,
// the platform's name, whether the network is reachable, the local clock, and quitting. The desktop app
// installs its own; without one, a default that works headless is used.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace sky {

enum class NetworkReachability : int32_t {
  NotReachable = 0,
  ReachableViaCarrierDataNetwork = 1,
  ReachableViaLocalAreaNetwork = 2,
};

class IAppServices {
 public:
  virtual ~IAppServices() = default;
  // Hands an http(s) or mailto URL to the system browser; false for anything else or when it cannot start.
  virtual bool OpenURL(const std::string& url) = 0;
  // Generated once and kept in the user data folder, so it survives restarts.
  virtual std::string deviceUniqueIdentifier() = 0;
  virtual std::string version() = 0;
  virtual std::string platformName() = 0;
  virtual NetworkReachability internetReachability() = 0;
  virtual std::chrono::system_clock::time_point Now() = 0;
  // Asks the frame loop to stop after the current frame.
  virtual void Quit() = 0;
  virtual bool quitRequested() const = 0;
};

// The desktop implementation: xdg-open for links, getifaddrs for reachability.
class DesktopAppServices : public IAppServices {
 public:
  bool OpenURL(const std::string& url) override;
  std::string deviceUniqueIdentifier() override;
  std::string version() override;
  std::string platformName() override;
  NetworkReachability internetReachability() override;
  std::chrono::system_clock::time_point Now() override { return std::chrono::system_clock::now(); }
  void Quit() override { quit_ = true; }
  bool quitRequested() const override { return quit_; }

  // Tests point the browser command elsewhere; it gets the URL as its only argument.
  void SetBrowserCommand(std::string command) { browser_ = std::move(command); }

 private:
  std::string browser_ = "xdg-open";
  std::string deviceId_;
  bool quit_ = false;
};

namespace AppServices {
IAppServices& Current();
// Not owned; null goes back to the built-in desktop services.
void SetCurrent(IAppServices* services);
}  // namespace AppServices

// The platform's own services (the desktop's, or the browser's in the web build), used while none is set.
IAppServices& DefaultAppServices();

// True for the links OpenURL passes on: http, https and mailto with no control characters.
bool IsOpenableUrl(const std::string& url);
// IsOpenableUrl, with a warning naming the link when it is refused: every platform's OpenURL starts here.
bool CheckOpenableUrl(const std::string& url);
// A stored device identifier is 32 hexadecimal digits; anything else is made anew.
bool IsDeviceId(const std::string& text);

}  // namespace sky

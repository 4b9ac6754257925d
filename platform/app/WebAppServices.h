// What the game asks of the device, in a browser: links open in a new tab, the device identifier is kept in the
// page's local storage, reachability is the browser's own online flag, and quitting stops the frame loop (a page
// cannot close itself).
#pragma once

#include "platform/app/AppServices.h"

namespace sky {

class WebAppServices : public IAppServices {
 public:
  bool OpenURL(const std::string& url) override;
  std::string deviceUniqueIdentifier() override;
  std::string version() override;
  std::string platformName() override { return "WebGL"; }
  NetworkReachability internetReachability() override;
  std::chrono::system_clock::time_point Now() override { return std::chrono::system_clock::now(); }
  void Quit() override { quit_ = true; }
  bool quitRequested() const override { return quit_; }

 private:
  std::string deviceId_;
  bool quit_ = false;
};

}  // namespace sky

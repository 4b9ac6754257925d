// The local gaming-platform server as tests use it: the real program on a free loopback port, with a data
// folder and development keys of its own (removed afterwards), and tokens signed with those keys. A test
// that includes this links sky_platformserver and defines SKY_PLATFORM_SERVER_BIN (see tests/platform_server).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "services/platform/DevKeys.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/ServiceProcess.h"

namespace sky::test {

class LocalPlatform {
 public:
  static constexpr const char* kGameKey = "skyvane-local-dev-key";
  static constexpr const char* kGameId = "skyvane";
  static constexpr const char* kReadyMarker = "platform server listening on ";

  // Starts the server; `extraArgs` adds options such as {"--audience", "urn:x"}.
  bool Start(const std::vector<std::string>& extraArgs = {}) {
    std::string error;
    keys_ = platformserver::DevKeys::OpenOrCreate((dir_.path() / "keys").string(), error);
    if (!keys_) {
      ADD_FAILURE() << error;
      return false;
    }
    std::vector<std::string> argv = {SKY_PLATFORM_SERVER_BIN, "--port", "0", "--data", dir_.path().string(),
                                     "--dev-keys", (dir_.path() / "keys").string()};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    if (!process_.Start(argv, kReadyMarker)) {
      ADD_FAILURE() << "the platform server did not start:\n" << process_.output();
      return false;
    }
    return true;
  }
  void Stop() { process_.Stop(); }

  // "http://127.0.0.1:<port>"
  const std::string& url() const { return process_.address(); }
  std::string Api(const std::string& path) const { return url() + "/api/" + path; }
  std::string Token(const std::string& subject, const std::string& name, int64_t ttlSeconds = 600) const {
    return keys_->PlayerToken(subject, name, ttlSeconds);
  }
  const platformserver::DevKeys& keys() const { return *keys_; }
  std::string output() { return process_.output(); }
  bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return process_.WaitForOutput(text, timeout);
  }
  const TempDir& folder() const { return dir_; }

 private:
  TempDir dir_;
  std::unique_ptr<platformserver::DevKeys> keys_;
  ServiceProcess process_;
};

}  // namespace sky::test

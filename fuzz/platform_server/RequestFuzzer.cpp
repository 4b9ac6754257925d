/*
 * Turns each input into one HTTP request and dispatches it directly to an in-process platform
 * server. The server is built once and shared, so what one request stores in its in-memory
 * database is there for later inputs. Bytes that don't parse end the run early; both the parser's
 * result and the response status must fall in their allowed ranges, or the run aborts.
 */
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Log.h"
#include "services/platform/DevKeys.h"
#include "services/platform/PlatformServer.h"

namespace {

using namespace sky::platformserver;

// Order matters: the keys are created first, the token is made from them, and the server is then
// given the same key folder. The process id in the folder name keeps parallel fuzzers apart.
struct Fixture {
  std::unique_ptr<PlatformServer> server;
  std::string token;

  Fixture() {
    sky::Log::SetConsole(false);
    const std::filesystem::path keys =
        std::filesystem::temp_directory_path() / ("skyvane-fuzz-keys-" + std::to_string(::getpid()));
    std::string error;
    auto dev = DevKeys::OpenOrCreate(keys.string(), error);
    if (!dev) std::abort();
    token = dev->PlayerToken("p1", "Pilot", 3600);
    PlatformConfig config;
    config.database = ":memory:";
    config.devKeysFolder = keys.string();
    config.games.push_back({"skyvane", "key", "Skyvane", "", {}, "xp", "coins"});
    config.avatarStats.push_back({"ZOLI", 1, 2, 3, 4});
    server = std::make_unique<PlatformServer>(std::move(config));
    if (!server->Prepare(error)) std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture fixture;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  // "@TOKEN@" stands for a genuine token, so mutations reach the calls behind the login check.
  for (size_t at; (at = bytes.find("@TOKEN@")) != std::string::npos;) bytes.replace(at, 7, fixture.token);
  sky::httpd::ServerOptions options;
  options.maxBodyBytes = 64 * 1024;
  options.maxHeaderBytes = 16 * 1024;
  sky::httpd::Request request;
  const int parsed = sky::httpd::ParseRequestBytes(bytes, options, request);
  // Zero means a request to dispatch. Otherwise -1 or 400 to 599 is accepted: 413 passes, 200
  // aborts.
  if (parsed != 0) {
    if (parsed != -1 && (parsed < 400 || parsed > 599)) std::abort();
    return 0;
  }
  const sky::httpd::Response response = fixture.server->http().Dispatch(request);
  if (response.status < 200 || response.status > 599) std::abort();
  return 0;
}

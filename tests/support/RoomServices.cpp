/*
 * Launches the Node room server, the echo tool and Redis through ServiceProcess and works out
 * where each can be reached. The constructors do not report failure themselves: a failed start
 * leaves the url, port or flag unset, so ok() has to be checked first.
 */
#include "tests/support/RoomServices.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>

namespace sky::test {

std::string RoomsDir() { return std::string(SKY_SOURCE_DIR) + "/services/rooms"; }
std::string RoomsNode() { return RoomsDir() + "/node_modules/.bin/node"; }

RoomServer::RoomServer(const std::string& redis, const std::vector<std::string>& launcher) {
  // Quiet: nothing reads its log while a test runs.
  std::vector<std::string> argv = {"env", "SKYVANE_ROOMS_QUIET=1"};
  // The launcher sits between env and node: env sets the variable, then runs the launcher, which
  // runs the server.
  argv.insert(argv.end(), launcher.begin(), launcher.end());
  argv.insert(argv.end(), {RoomsNode(), RoomsDir() + "/server.mjs", "--port", "0"});
  if (!redis.empty()) {
    argv.push_back("--redis");
    argv.push_back(redis);
  }
  if (!process_.Start(argv, "rooms: listening on ")) return;
  // Keeps the text before the first space; with no space, find gives npos and the whole address
  // stays.
  const std::string address = process_.address().substr(0, process_.address().find(' '));
  if (!address.empty()) url_ = "http://" + address;
}

EchoServer::EchoServer() {
  if (!process_.Start({RoomsNode(), RoomsDir() + "/tools/ws-echo.mjs", "0"}, "echo: listening on ")) return;
  const std::string& address = process_.address();
  const size_t colon = address.rfind(':');
  if (colon != std::string::npos) port_ = address.substr(colon + 1);
}

RedisServer::RedisServer() {
  char pattern[] = "/tmp/skyvane-redis-XXXXXX";
  if (!mkdtemp(pattern)) return;
  dir_ = pattern;
  socket_ = dir_ + "/redis.sock";
  if (!process_.Start({"redis-server", "--port", "0", "--unixsocket", socket_, "--save", "", "--appendonly", "no",
                       "--dir", dir_},
                      "accept connections")) {  // "Ready to…" before Redis 7, "…now ready to… at" since
    return;
  }
  struct stat st;
  // Up to 500 looks 10 ms apart, so about 5 s for the socket file to appear.
  for (int i = 0; i < 500 && !ok_; ++i) {
    ok_ = stat(socket_.c_str(), &st) == 0;
    if (!ok_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

RedisServer::~RedisServer() {
  // Redis must be gone before its folder is deleted; left to the process_ member, the stop would
  // come after this body.
  process_.Stop();
  if (!dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
}

}  // namespace sky::test

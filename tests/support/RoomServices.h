// The room server and Redis as tests and benchmarks start them: a room server on a free loopback port
// (optionally sharing rooms through a Redis server), and Redis on a private unix socket saving nothing.
#pragma once

#include <string>
#include <vector>

#include "tests/support/ServiceProcess.h"

namespace sky::test {

// The room server folder of this checkout, and the Node.js installed beside it.
std::string RoomsDir();
std::string RoomsNode();

class RoomServer {
 public:
  // `redis`: a Redis socket path or address to share rooms across processes. `launcher`: a command the server
  // runs under (such as {"taskset", "-c", "3"} to pin it for a load figure).
  explicit RoomServer(const std::string& redis = "", const std::vector<std::string>& launcher = {});
  bool ok() const { return !url_.empty(); }
  // "http://127.0.0.1:PORT"
  const std::string& url() const { return url_; }
  ServiceProcess& process() { return process_; }

 private:
  ServiceProcess process_;
  std::string url_;
};

// The bare WebSocket echo of services/rooms/tools (the same socket library as the room server), on a free
// loopback port: the yardstick for relay latency.
class EchoServer {
 public:
  EchoServer();
  bool ok() const { return !port_.empty(); }
  const std::string& port() const { return port_; }

 private:
  ServiceProcess process_;
  std::string port_;
};

class RedisServer {
 public:
  RedisServer();
  ~RedisServer();
  bool ok() const { return ok_; }
  const std::string& socket() const { return socket_; }

 private:
  ServiceProcess process_;
  std::string dir_;
  std::string socket_;
  bool ok_ = false;
};

}  // namespace sky::test

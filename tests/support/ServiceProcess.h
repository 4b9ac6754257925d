// Child processes that tests and benchmarks start on this machine: the room server (on any free loopback
// port, optionally sharing a Redis server), Redis itself (on a private unix socket), and small Node scripts.
// Each is stopped by its own process id when its holder goes; nothing here looks for processes by name.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace sky::test {

class ServiceProcess {
 public:
  ServiceProcess() = default;
  ~ServiceProcess() { Stop(); }
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  // Starts `argv` with its standard output read here (standard error goes to ours). False when it cannot start.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {});
  // Reads output lines until one holds `marker` (returned whole) or `timeoutSeconds` pass (empty).
  std::string WaitForLine(const std::string& marker, double timeoutSeconds);
  // Every line read so far.
  const std::vector<std::string>& lines() const { return lines_; }
  // Reads what has arrived without waiting.
  void Drain();
  bool running();
  // SIGTERM, then SIGKILL after a grace period; waits for the process.
  void Stop(double graceSeconds = 2);
  // Ends it at once, as a crash would.
  void Kill();
  pid_t pid() const { return pid_; }

 private:
  bool ReadSome(double timeoutSeconds);
  pid_t pid_ = -1;
  int out_ = -1;
  std::string partial_;
  std::vector<std::string> lines_;
};

// The room server folder of this checkout, and its Node.js.
std::string RoomsDir();
std::string RoomsNode();

// A room server on a free loopback port. `redis` is a Redis socket path or URL to share rooms across processes.
class RoomServer {
 public:
  explicit RoomServer(const std::string& redis = "");
  bool ok() const { return !url_.empty(); }
  // "http://127.0.0.1:PORT"
  const std::string& url() const { return url_; }
  ServiceProcess& process() { return process_; }

 private:
  ServiceProcess process_;
  std::string url_;
};

// A Redis server on a unix socket in a folder of its own, saving nothing.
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

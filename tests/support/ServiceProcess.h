// A service the tests start themselves (the identity provider, other Node or C++ servers): spawned with its
// arguments, ready once it prints a line that names its address, stopped by its own PID when the test ends.
// Every wait is bounded.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace sky::test {

class ServiceProcess {
 public:
  ServiceProcess() = default;
  ~ServiceProcess();
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  // Runs `argv` (argv[0] looked up on PATH) and waits until a line of its standard output contains
  // `readyMarker`; the rest of that line (trimmed) becomes address(). An empty marker takes the first line
  // (a tool that prints one answer and exits). Its output goes on being read into
  // output() until it stops. False when it exits or stays silent past `timeout`.
  bool Start(const std::vector<std::string>& argv, const std::string& readyMarker,
             std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // SIGTERM, then SIGKILL after a second. Safe to call twice.
  void Stop();
  // SIGKILL at once, as a crash would end it.
  void Kill();
  // Waits until the output holds `text`, or `timeout` passes (false).
  bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout);

  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  const std::string& address() const { return address_; }
  // Everything the process has written to standard output and standard error so far.
  std::string output();

 private:
  void Drain(int waitMs);
  pid_t pid_ = -1;
  int out_ = -1;
  std::string address_;
  std::string output_;
};

// The identity provider of services/identity on a free loopback port; address() is its issuer.
// `extraArgs` adds options such as {"--access-token-ttl", "5"}.
bool StartIdentityProvider(ServiceProcess& process, const std::vector<std::string>& extraArgs = {});

}  // namespace sky::test

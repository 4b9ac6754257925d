// The loopback end of a native login (RFC 8252 section 7.3): a listener on 127.0.0.1 with a port the system
// picks, which waits for the browser to come back to /oauth2redirect with the provider's answer, shows the
// player a short page, and hands the query's parameters over. Other requests (a favicon) get 404.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>

namespace sky::login {

class LoopbackRedirect {
 public:
  LoopbackRedirect() = default;
  ~LoopbackRedirect();
  LoopbackRedirect(const LoopbackRedirect&) = delete;
  LoopbackRedirect& operator=(const LoopbackRedirect&) = delete;

  // Binds 127.0.0.1 on a free port. False (with `error`) when no socket can be had.
  bool Open(std::string& error);
  uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port><path>"
  std::string RedirectUri(const std::string& path) const;

  enum class Outcome { Answered, TimedOut, Cancelled, Failed };
  // Waits for the browser's request on `path`. `cancel` is checked every tenth of a second.
  Outcome Wait(const std::string& path, std::chrono::milliseconds timeout, const std::atomic<bool>& cancel,
               std::map<std::string, std::string>& query);
  void Close();

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// Splits "a=1&b=2" into decoded pairs; a repeated name keeps its first value.
std::map<std::string, std::string> ParseQuery(const std::string& query);

}  // namespace sky::login

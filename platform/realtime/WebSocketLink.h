// One WebSocket connection to the room server (Boost.Beast). The socket lives on a network thread; the game
// side sends from the main thread and collects what arrived with Poll, once a frame, so every callback the
// game sees runs on the main thread. Each incoming frame carries its arrival time, taken on the network
// thread, which is what the network clock needs. Buffers are recycled, so a steady stream of frames does not
// reach the heap.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sky {

// The thread that runs socket work for any number of links (one per client by default; benchmarks share
// one across many links).
class NetworkThread {
 public:
  NetworkThread();
  ~NetworkThread();
  NetworkThread(const NetworkThread&) = delete;
  NetworkThread& operator=(const NetworkThread&) = delete;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// Seconds on the machine's steady clock, the clock every arrival and send stamp uses.
double SteadySeconds();

struct LinkEvent {
  enum class Kind { Opened, Message, Closed };
  Kind kind = Kind::Message;
  std::string data;
  double arrival = 0;
  // Closed: the WebSocket close code (1006 when the connection broke without one) and its reason or error.
  int closeCode = 0;
  std::string reason;
  // Closed: nobody listens at the address (the server is not running).
  bool refused = false;

  // The end of a link, stamped now: every link ends with exactly one.
  static LinkEvent ClosedNow(int code, std::string reason, bool refused) {
    LinkEvent e;
    e.kind = Kind::Closed;
    e.arrival = SteadySeconds();
    e.closeCode = code;
    e.reason = std::move(reason);
    e.refused = refused;
    return e;
  }
};

// Bytes of frames written and read, counted on the network thread; a client shares one among its links.
struct LinkTraffic {
  std::atomic<uint64_t> sent{0};
  std::atomic<uint64_t> received{0};
};

// A string from `spare` (emptied, its buffer kept) for the next message, or a new one when none is left:
// steady traffic reuses the buffers the client hands back.
inline std::string TakeSpare(std::vector<std::string>& spare) {
  if (spare.empty()) return {};
  std::string s = std::move(spare.back());
  spare.pop_back();
  s.clear();
  return s;
}

struct LinkOptions {
  double connectTimeoutSeconds = 5;
  // A connection that hears nothing for this long is closed; the server pings every 3 s.
  double idleTimeoutSeconds = 10;
  size_t maxMessageBytes = 256 * 1024;
  std::shared_ptr<LinkTraffic> traffic;
};

class WebSocketLink {
 public:
  explicit WebSocketLink(std::shared_ptr<NetworkThread> thread = nullptr, LinkOptions options = {});
  // Drops the connection without waiting for it.
  ~WebSocketLink();
  WebSocketLink(const WebSocketLink&) = delete;
  WebSocketLink& operator=(const WebSocketLink&) = delete;

  // Connects to ws://host:port/target. Opened or Closed follows through Poll.
  void Open(const std::string& host, const std::string& port, const std::string& target);
  // Queues one binary frame. With `stampTime` the frame's last 8 bytes get the send time (big-endian f64)
  // just before it is written.
  void Send(std::string_view frame, bool stampTime = false);
  // Closes with a close frame; Closed follows.
  void Close(int code = 1000);
  // Drops the connection at once, as a network failure would.
  void Abort();
  // Moves what arrived since the last call into `out` (replacing its contents). Returns the count.
  size_t Poll(std::vector<LinkEvent>& out);

  struct Impl;

 private:
  std::shared_ptr<NetworkThread> thread_;
  std::shared_ptr<Impl> impl_;
};

}  // namespace sky

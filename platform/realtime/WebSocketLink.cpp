/*
 * Runs a WebSocket client on a network thread and hands its events to the polling side through a
 * mutex-guarded inbox. Public calls copy their arguments and post a handler to the io_context, so
 * the socket, the state flags and the write queue need no lock. Opening chains resolve, connect
 * and handshake; then a read loop fills the inbox while Flush drains outgoing frames in batches.
 * Errors and closes end in Finish. Asynchronous handlers hold a shared_ptr to the Impl, which
 * keeps its buffers alive while an operation uses them.
 */
#include "platform/realtime/WebSocketLink.h"

#include <utility>  // before Asio: Boost 1.74 with g++ 12 in C++20 misses it otherwise

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace sky {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// The steady clock's epoch is arbitrary, so only differences between readings from the same
// machine mean anything.
double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct NetworkThread::Impl {
  asio::io_context io{1};
  // Keeps run() from returning while no link has work. It is built from `io`, so it must stay
  // declared after it.
  asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
  std::thread thread;
};

NetworkThread::NetworkThread() : impl_(std::make_unique<Impl>()) {
  impl_->thread = std::thread([io = &impl_->io] { io->run(); });
}

NetworkThread::~NetworkThread() {
  impl_->work.reset();
  impl_->io.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

struct WebSocketLink::Impl : std::enable_shared_from_this<WebSocketLink::Impl> {
  struct Outgoing {
    std::string data;
    bool stamp = false;
  };

  Impl(asio::io_context& io, LinkOptions options) : io(io), resolver(io), ws(io), options(options) {}

  asio::io_context& io;
  tcp::resolver resolver;
  websocket::stream<beast::tcp_stream> ws;
  beast::flat_buffer readBuffer;
  LinkOptions options;
  std::string host;
  bool opened = false;
  // A close that was asked for but waits for queued frames; `closing` is set once the close frame
  // itself is started.
  bool closeRequested = false;
  int closeCode = 1000;
  bool closing = false;
  bool finished = false;
  bool writing = false;
  std::vector<Outgoing> writeQueue;  // network thread only
  size_t writeIndex = 0;

  // Shared with the main thread.
  std::mutex mutex;
  std::vector<LinkEvent> inbox;
  std::vector<Outgoing> pending;
  // Used buffers from both directions: Flush and Poll give them back, Push and Send take them.
  std::vector<std::string> spare;


  void Push(LinkEvent::Kind kind, std::string_view data, double arrival) {
    std::lock_guard<std::mutex> lock(mutex);
    LinkEvent e;
    e.kind = kind;
    e.data = TakeSpare(spare);
    e.data.assign(data.data(), data.size());
    e.arrival = arrival;
    inbox.push_back(std::move(e));
  }

  // The first caller decides the code and reason. Closing the socket makes outstanding operations
  // fail, and their handlers come back here through Fail, so `finished` must be set before the
  // close or a second Closed event would follow.
  void Finish(int code, std::string reason, bool refused) {
    if (finished) return;
    finished = true;
    beast::error_code ignored;
    beast::get_lowest_layer(ws).socket().close(ignored);
    std::lock_guard<std::mutex> lock(mutex);
    inbox.push_back(LinkEvent::ClosedNow(code, std::move(reason), refused));
  }

  void Fail(const beast::error_code& ec) {
    // The peer's close frame arrived, so its own code and reason are passed on. Other errors,
    // timeouts included, become 1006.
    if (ec == websocket::error::closed) {
      Finish(ws.reason().code, std::string(ws.reason().reason.c_str()), false);
    } else {
      Finish(1006, ec.message(), ec == asio::error::connection_refused);
    }
  }

  void Start(std::string hostName, std::string port, std::string target) {
    host = hostName + ":" + port;
    auto self = shared_from_this();
    resolver.async_resolve(hostName, port, [self, target](beast::error_code ec, tcp::resolver::results_type results) {
      if (ec) return self->Fail(ec);
      // An abort can run while this handler is already queued with a success; going on would open
      // a socket for a link that has reported Closed.
      if (self->finished) return;
      auto& stream = beast::get_lowest_layer(self->ws);
      stream.expires_after(std::chrono::milliseconds(static_cast<int64_t>(self->options.connectTimeoutSeconds * 1000)));
      stream.async_connect(results, [self, target](beast::error_code ec, const tcp::endpoint&) {
        if (ec) return self->Fail(ec);
        if (self->finished) return;
        beast::get_lowest_layer(self->ws).socket().set_option(tcp::no_delay(true), ec);
        // The WebSocket stream has its own timers from here on. Left armed, the connect deadline
        // would cut off a healthy connection.
        beast::get_lowest_layer(self->ws).expires_never();
        websocket::stream_base::timeout timeouts{};
        timeouts.handshake_timeout = std::chrono::milliseconds(
            static_cast<int64_t>(self->options.connectTimeoutSeconds * 1000));
        timeouts.idle_timeout =
            std::chrono::milliseconds(static_cast<int64_t>(self->options.idleTimeoutSeconds * 1000));
        // This side sends no pings, so only incoming traffic, the server's pings included, holds
        // off the idle timeout.
        timeouts.keep_alive_pings = false;
        self->ws.set_option(timeouts);
        self->ws.read_message_max(self->options.maxMessageBytes);
        self->ws.binary(true);
        self->ws.async_handshake(self->host, target, [self](beast::error_code ec) {
          if (ec) return self->Fail(ec);
          if (self->finished) return;
          // Opened is queued before the first read starts, so it precedes every message in the
          // inbox. The Flush then sends frames that were queued before the link opened.
          self->opened = true;
          self->Push(LinkEvent::Kind::Opened, {}, SteadySeconds());
          self->Read();
          self->Flush();
        });
      });
    });
  }

  void Read() {
    auto self = shared_from_this();
    ws.async_read(readBuffer, [self](beast::error_code ec, size_t) {
      const double arrival = SteadySeconds();
      if (ec) return self->Fail(ec);
      const auto data = self->readBuffer.cdata();
      if (self->options.traffic) self->options.traffic->received += data.size();
      self->Push(LinkEvent::Kind::Message, std::string_view(static_cast<const char*>(data.data()), data.size()),
                 arrival);
      // async_read appends to the buffer, so without this the next message would arrive joined to
      // this one.
      self->readBuffer.consume(self->readBuffer.size());
      self->Read();
    });
  }

  // Writes what the main thread queued, one frame at a time; a requested close follows the last of them.
  void Flush() {
    if (!opened || writing || finished || closing) return;
    // The batch is used up, so its buffers are recycled and everything pending becomes the next
    // one. After three frames, for instance, writeIndex is 3 and the lock is taken once for the
    // whole swap.
    if (writeIndex >= writeQueue.size()) {
      bool empty;
      {
        std::lock_guard<std::mutex> lock(mutex);
        for (Outgoing& done : writeQueue) spare.push_back(std::move(done.data));
        writeQueue.clear();
        writeIndex = 0;
        writeQueue.swap(pending);
        empty = writeQueue.empty();
      }
      if (empty) return CloseWhenIdle();
    }
    Outgoing& next = writeQueue[writeIndex];
    // Stamped here and not in Send, so time spent in the queue is not counted. The lowest byte
    // goes last: 1.0 (0x3FF0000000000000) ends the frame with 3F F0 and six zero bytes. A frame
    // under 8 bytes goes out unstamped.
    if (next.stamp && next.data.size() >= 8) {
      const double now = SteadySeconds();
      uint64_t bits;
      std::memcpy(&bits, &now, 8);
      for (size_t i = 0; i < 8; ++i) next.data[next.data.size() - 1 - i] = static_cast<char>((bits >> (8 * i)) & 0xff);
    }
    // While this is set, Flush returns early, so writeQueue does not change and the buffer being
    // written stays valid. The completion handler calls Flush again for whatever was queued
    // meanwhile.
    writing = true;
    auto self = shared_from_this();
    ws.async_write(asio::buffer(next.data), [self](beast::error_code ec, size_t) {
      self->writing = false;
      if (ec) return self->Fail(ec);
      if (self->options.traffic) self->options.traffic->sent += self->writeQueue[self->writeIndex].data.size();
      ++self->writeIndex;
      self->Flush();
    });
  }

  // A repeated call keeps the first code. Before the handshake is done there is no one to send a
  // close frame to, so the link ends at once and its queued frames are not sent.
  void StartClose(int code) {
    if (finished || closeRequested) return;
    closeRequested = true;
    closeCode = code;
    if (!opened) return Finish(1000, "closed before it opened", false);
    Flush();
  }

  // Only one write may be in flight, and the close frame is one.
  void CloseWhenIdle() {
    if (!closeRequested || closing || writing || finished) return;
    // From here Flush does nothing, so frames sent later stay in `pending`.
    closing = true;
    auto self = shared_from_this();
    ws.async_close(websocket::close_reason(static_cast<uint16_t>(closeCode)), [self](beast::error_code) {
      // The read loop may see the close first; Closed is reported once either way.
      self->Finish(self->closeCode, "closed by this client", false);
    });
  }

  void Drop() {
    if (finished) return;
    // Finish comes first, so the cancelled resolve finds `finished` set and reports nothing more.
    Finish(1006, "connection dropped", false);
    resolver.cancel();
  }
};

WebSocketLink::WebSocketLink(std::shared_ptr<NetworkThread> thread, LinkOptions options)
    : thread_(thread ? std::move(thread) : std::make_shared<NetworkThread>()),
      impl_(std::make_shared<Impl>(thread_->impl().io, options)) {}

WebSocketLink::~WebSocketLink() {
  // The socket belongs to the network thread; the last handler holding the state frees it there. A close
  // under way is let finish (the close handshake has its own time limit), so the server hears a clean leave.
  auto impl = impl_;
  asio::post(thread_->impl().io, [impl] {
    if (!impl->closeRequested) impl->Drop();
  });
}

void WebSocketLink::Open(const std::string& host, const std::string& port, const std::string& target) {
  auto impl = impl_;
  asio::post(thread_->impl().io, [impl, host, port, target] { impl->Start(host, port, target); });
}

// Frames sent before the link opens wait in `pending`. One Flush may take several of them, and the
// other posted calls then find nothing to do.
void WebSocketLink::Send(std::string_view frame, bool stampTime) {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Impl::Outgoing out;
    out.data = TakeSpare(impl_->spare);
    out.data.assign(frame.data(), frame.size());
    out.stamp = stampTime;
    impl_->pending.push_back(std::move(out));
  }
  auto impl = impl_;
  asio::post(thread_->impl().io, [impl] { impl->Flush(); });
}

void WebSocketLink::Close(int code) {
  auto impl = impl_;
  asio::post(thread_->impl().io, [impl, code] { impl->StartClose(code); });
}

void WebSocketLink::Abort() {
  auto impl = impl_;
  asio::post(thread_->impl().io, [impl] { impl->Drop(); });
}

// Pass the same vector each time: the strings of the last batch go back to `spare`, and the swap
// lets the two vectors trade storage. Views into the earlier events' data are invalid after this
// call.
size_t WebSocketLink::Poll(std::vector<LinkEvent>& out) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  for (LinkEvent& e : out) {
    if (e.data.capacity() > 0) impl_->spare.push_back(std::move(e.data));
  }
  out.clear();
  out.swap(impl_->inbox);
  return out.size();
}

}  // namespace sky

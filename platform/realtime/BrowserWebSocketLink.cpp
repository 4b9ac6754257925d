// The browser build's WebSocketLink: the page's own WebSocket (emscripten/websocket.h) behind the same class.
// The browser runs the socket; its events arrive from the page's event loop between frames and are queued
// for Poll with their arrival times, so the realtime client above sees what the desktop's network thread gives.
//
// What the browser does not show: it answers the server's pings itself and never reports them, so there is no
// idle time-out here (the browser's own connection checks close a dead link); and a connection that fails
// before it opens is reported as refused, since a page cannot tell a refusal from other failures.
#include <emscripten.h>
#include <emscripten/websocket.h>

#include <cstring>
#include <unordered_map>

#include <fmt/format.h>

#include "platform/realtime/WebSocketLink.h"

namespace sky {

double SteadySeconds() { return emscripten_get_now() / 1000.0; }

struct NetworkThread::Impl {};

NetworkThread::NetworkThread() : impl_(std::make_unique<Impl>()) {}
NetworkThread::~NetworkThread() = default;

struct WebSocketLink::Impl {
  explicit Impl(LinkOptions options) : options(options) {}

  LinkOptions options;
  EMSCRIPTEN_WEBSOCKET_T socket = 0;
  bool opened = false;
  bool finished = false;
  double openedAt = 0;
  std::vector<LinkEvent> inbox;
  std::vector<std::string> spare;

  // Sockets by id: the page may still report on a socket whose link is gone, and then nobody listens.
  static std::unordered_map<EMSCRIPTEN_WEBSOCKET_T, Impl*>& Live() {
    static std::unordered_map<EMSCRIPTEN_WEBSOCKET_T, Impl*> live;
    return live;
  }
  static Impl* Find(EMSCRIPTEN_WEBSOCKET_T socket) {
    auto it = Live().find(socket);
    return it == Live().end() ? nullptr : it->second;
  }


  void Push(LinkEvent::Kind kind, std::string_view data) {
    LinkEvent e;
    e.kind = kind;
    e.data = TakeSpare(spare);
    e.data.assign(data.data(), data.size());
    e.arrival = SteadySeconds();
    inbox.push_back(std::move(e));
  }

  void Finish(int code, std::string reason, bool refused) {
    if (finished) return;
    finished = true;
    inbox.push_back(LinkEvent::ClosedNow(code, std::move(reason), refused));
    Release();
  }

  // Forgets the page's socket, closing it first when it is still open.
  void Release() {
    if (socket == 0) return;
    Live().erase(socket);
    unsigned short state = 0;
    if (emscripten_websocket_get_ready_state(socket, &state) == EMSCRIPTEN_RESULT_SUCCESS && state <= 1)
      emscripten_websocket_close(socket, 1000, "");
    emscripten_websocket_delete(socket);
    socket = 0;
  }

  static EM_BOOL OnOpen(int, const EmscriptenWebSocketOpenEvent* e, void*) {
    if (Impl* self = Find(e->socket)) {
      self->opened = true;
      self->Push(LinkEvent::Kind::Opened, {});
    }
    return EM_TRUE;
  }

  static EM_BOOL OnMessage(int, const EmscriptenWebSocketMessageEvent* e, void*) {
    Impl* self = Find(e->socket);
    if (self == nullptr) return EM_TRUE;
    if (e->numBytes > self->options.maxMessageBytes) {
      // As the desktop's reader does: a frame past the limit ends the connection.
      self->Finish(1009, fmt::format("message of {} bytes is larger than {}", e->numBytes, self->options.maxMessageBytes),
                   false);
      return EM_TRUE;
    }
    self->Push(LinkEvent::Kind::Message,
               std::string_view(reinterpret_cast<const char*>(e->data), e->isText ? std::strlen(
                                    reinterpret_cast<const char*>(e->data)) : e->numBytes));
    return EM_TRUE;
  }

  static EM_BOOL OnClose(int, const EmscriptenWebSocketCloseEvent* e, void*) {
    if (Impl* self = Find(e->socket)) {
      const bool refused = !self->opened;
      std::string reason = e->reason;
      if (reason.empty()) reason = refused ? "connection refused" : (e->wasClean ? "closed" : "connection dropped");
      self->Finish(e->code != 0 ? e->code : 1006, std::move(reason), refused);
    }
    return EM_TRUE;
  }
};

WebSocketLink::WebSocketLink(std::shared_ptr<NetworkThread> thread, LinkOptions options)
    : thread_(std::move(thread)), impl_(std::make_shared<Impl>(options)) {}

WebSocketLink::~WebSocketLink() { impl_->Release(); }

void WebSocketLink::Open(const std::string& host, const std::string& port, const std::string& target) {
  Impl& impl = *impl_;
  if (impl.socket != 0 || impl.finished) return;
  // IPv6 literals need their brackets in a URL.
  const std::string hostPart = host.find(':') != std::string::npos ? fmt::format("[{}]", host) : host;
  const std::string url =
      fmt::format("ws://{}:{}{}{}", hostPart, port, target.empty() || target.front() != '/' ? "/" : "", target);
  EmscriptenWebSocketCreateAttributes attrs;
  emscripten_websocket_init_create_attributes(&attrs);
  attrs.url = url.c_str();
  attrs.protocols = nullptr;
  attrs.createOnMainThread = EM_TRUE;
  const EMSCRIPTEN_WEBSOCKET_T socket = emscripten_websocket_new(&attrs);
  if (socket <= 0) {
    impl.Finish(1006, fmt::format("the browser refused to open {}", url), true);
    return;
  }
  impl.socket = socket;
  impl.openedAt = SteadySeconds();
  Impl::Live()[socket] = &impl;
  emscripten_websocket_set_onopen_callback(socket, nullptr, &Impl::OnOpen);
  emscripten_websocket_set_onmessage_callback(socket, nullptr, &Impl::OnMessage);
  emscripten_websocket_set_onclose_callback(socket, nullptr, &Impl::OnClose);
}

void WebSocketLink::Send(std::string_view frame, bool stampTime) {
  Impl& impl = *impl_;
  if (!impl.opened || impl.finished || impl.socket == 0) return;
  std::string data = TakeSpare(impl.spare);
  data.assign(frame.data(), frame.size());
  if (stampTime && data.size() >= 8) {
    const double now = SteadySeconds();
    uint64_t bits;
    std::memcpy(&bits, &now, 8);
    for (size_t i = 0; i < 8; ++i) data[data.size() - 1 - i] = static_cast<char>((bits >> (8 * i)) & 0xff);
  }
  // The browser copies the bytes into its own send buffer at once.
  if (emscripten_websocket_send_binary(impl.socket, data.data(), static_cast<uint32_t>(data.size())) !=
      EMSCRIPTEN_RESULT_SUCCESS)
    impl.Finish(1006, "the browser could not send on the connection", false);
  impl.spare.push_back(std::move(data));
}

void WebSocketLink::Close(int code) {
  Impl& impl = *impl_;
  if (impl.finished) return;
  if (!impl.opened) {
    impl.Finish(1000, "closed before it opened", false);
    return;
  }
  // The close handshake runs in the browser; Closed follows from its close event.
  emscripten_websocket_close(impl.socket, static_cast<unsigned short>(code), "");
}

void WebSocketLink::Abort() { impl_->Finish(1006, "connection dropped", false); }

size_t WebSocketLink::Poll(std::vector<LinkEvent>& out) {
  Impl& impl = *impl_;
  if (!impl.opened && !impl.finished && impl.socket != 0 &&
      SteadySeconds() - impl.openedAt > impl.options.connectTimeoutSeconds)
    impl.Finish(1006, "connect timed out", false);
  for (LinkEvent& e : out) {
    if (e.data.capacity() > 0) impl.spare.push_back(std::move(e.data));
  }
  out.clear();
  out.swap(impl.inbox);
  return out.size();
}

}  // namespace sky

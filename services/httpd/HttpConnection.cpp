// The server's network side: an Asio acceptor and one session per connection. Beast parses each request; the
// checks it leaves to the application (a target that is a path, no folded header lines, no transfer coding
// but chunked) are made here, and every refusal is an answer with a clear status, never a silent close.
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <optional>
#include <thread>

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "services/httpd/HttpServer.h"

namespace sky::httpd {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr std::string_view kHeadEnd = "\r\n\r\n";
constexpr size_t kReadChunk = 16 * 1024;

// Looks at each CR and LF together with its neighbours, so "a\r\nb" passes, while "a\nb", "a\rb"
// and "a\r\n b" are caught. A CR as the very last byte counts as bare, so the caller must pass
// text that ends on a whole CRLF.
bool IsFoldedOrBare(std::string_view head) {
  // A line that starts with a blank continues the previous one (obsolete folding); a bare LF or CR inside
  // the head is a request smuggling classic. Both are refused rather than guessed at.
  for (size_t i = 0; i < head.size(); ++i) {
    char c = head[i];
    if (c == '\n' && (i == 0 || head[i - 1] != '\r')) return true;
    if (c == '\r' && (i + 1 >= head.size() || head[i + 1] != '\n')) return true;
    if (c == '\n' && i + 1 < head.size() && (head[i + 1] == ' ' || head[i + 1] == '\t')) return true;
  }
  return false;
}

// Maps the parser's limit and coding errors to their own statuses; every other error, malformed
// syntax included, becomes 400.
int StatusForParseError(const beast::error_code& ec) {
  if (ec == bhttp::error::header_limit) return 431;
  if (ec == bhttp::error::body_limit) return 413;
  if (ec == bhttp::error::bad_transfer_encoding) return 501;
  return 400;
}

// Trims blanks, then compares without regard to case. " Chunked " passes; "gzip, chunked" has 13
// characters left after trimming and fails on length alone.
bool IsChunkedOnly(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  if (value.size() != 7) return false;
  for (size_t i = 0; i < 7; ++i) {
    if (std::tolower(static_cast<unsigned char>(value[i])) != "chunked"[i]) return false;
  }
  return true;
}

using RequestParser = bhttp::request_parser<bhttp::string_body>;

// The rules every request head meets, whoever read its bytes: no folded or bare line breaks, a parse by Beast
// within the limits, a path as the target, HTTP/1.0 or 1.1, and no transfer coding but chunked. 0 when the
// head is good, otherwise the status of the refusal.
int ParseHead(std::string_view head, const ServerOptions& options, RequestParser& parser) {
  // The head ends with the blank line found by the caller, so it has at least four bytes and the
  // subtraction cannot wrap. What remains still ends on the CRLF of the last header line.
  if (IsFoldedOrBare(head.substr(0, head.size() - 2))) return 400;
  parser.header_limit(static_cast<uint32_t>(std::min<size_t>(options.maxHeaderBytes, UINT32_MAX)));
  parser.body_limit(options.maxBodyBytes);
  beast::error_code ec;
  parser.put(asio::buffer(head.data(), head.size()), ec);
  // need_more is no failure here: only the head was handed over, and a body may still follow.
  if (ec && ec != bhttp::error::need_more) return StatusForParseError(ec);
  if (!parser.is_header_done()) return 400;
  const auto& message = parser.get();
  const beast::string_view target = message.target();
  if (target.empty() || target.front() != '/' || (message.version() != 10 && message.version() != 11)) return 400;
  if (auto te = message.find(bhttp::field::transfer_encoding); te != message.end()) {
    if (!IsChunkedOnly(std::string_view(te->value().data(), te->value().size()))) return 501;
  }
  return 0;
}

void FillRequest(RequestParser& parser, Request& out) {
  auto& message = parser.get();
  out = Request();
  out.method = std::string(message.method_string());
  out.target = std::string(message.target());
  // "/a?b=1" gives q = 2, path "/a" and query "b=1". Without a '?', q is npos, so substr takes the
  // whole target as the path and the query stays empty.
  const size_t q = out.target.find('?');
  out.path = out.target.substr(0, q);
  out.query = q == std::string::npos ? std::string() : out.target.substr(q + 1);
  for (const auto& field : message) out.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  // The body is moved out, so the parser's message no longer holds it; take what else is needed
  // and drop the parser afterwards.
  out.body = std::move(message.body());
  out.http10 = message.version() == 10;
}

}  // namespace

int ParseRequestBytes(std::string_view bytes, const ServerOptions& options, Request& out) {
  const size_t end = bytes.find(kHeadEnd);
  // Without a blank line the head is incomplete: -1 while it could still fit, 431 once the bytes
  // exceed the header limit.
  if (end == std::string_view::npos) return bytes.size() > options.maxHeaderBytes ? 431 : -1;
  const size_t headBytes = end + kHeadEnd.size();
  RequestParser parser;
  if (int status = ParseHead(bytes.substr(0, headBytes), options, parser)) return status;
  if (!parser.is_done()) {
    beast::error_code ec;
    std::string_view body = bytes.substr(headBytes);
    // One put may take only part of the input, such as a single piece of a chunked body, so the
    // used bytes are cut off and the rest offered again. Leaving on need_more or on no progress
    // keeps the loop finite. Bytes after the end of the request are ignored.
    while (!parser.is_done() && !body.empty()) {
      const size_t used = parser.put(asio::buffer(body.data(), body.size()), ec);
      if (ec == bhttp::error::need_more) break;
      if (ec) return StatusForParseError(ec);
      if (used == 0) break;
      body.remove_prefix(used);
    }
    if (!parser.is_done()) {
      // Telling the parser that no more input comes turns a half-received body into an error,
      // which is reported as -1, not as a refusal.
      parser.put_eof(ec);
      if (ec || !parser.is_done()) return -1;
    }
  }
  FillRequest(parser, out);
  return 0;
}

// What lives from Start to Stop. The acceptor is constructed on io, so io must be declared before
// it; connections is raised and lowered by the sessions and read by Accept.
struct Server::Impl {
  explicit Impl(Server& s) : server(s), acceptor(io) {}
  Server& server;
  asio::io_context io;
  tcp::acceptor acceptor;
  std::vector<std::thread> threads;
  std::atomic<int> connections{0};
};

namespace {

// One client connection, serving its requests one after another: ReadHead, OnHead, ReadBody,
// Serve, Answer, WriteHead, WriteBody, Finished, then ReadHead again. Each step starts one
// asynchronous operation whose handler holds a shared_ptr to the session, so the object lives
// exactly as long as something is pending and its destructor then lowers the connection count. The
// handlers run on the strand given by Accept, so the fields need no lock.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(Server& server, std::atomic<int>& connections, tcp::socket socket)
      : server_(server), connections_(connections), stream_(std::move(socket)), timer_(stream_.get_executor()) {
    ++connections_;
  }
  ~Session() { --connections_; }

  // Separate from the constructor because shared_from_this needs a shared_ptr that already owns
  // the session.
  void Begin() { ReadHead(true); }

 private:
  void ReadHead(bool fresh) {
    std::string_view data(static_cast<const char*>(buffer_.data().data()), buffer_.size());
    // The buffer is searched before reading, since a client may send its next request together
    // with the previous one; waiting for new bytes would then stall.
    if (size_t end = data.find(kHeadEnd); end != std::string_view::npos) {
      OnHead(end + kHeadEnd.size());
      return;
    }
    if (buffer_.size() > server_.options().maxHeaderBytes) {
      Refuse(431);
      return;
    }
    // Waiting for a new request is the idle time; once it has begun it must arrive within the request time.
    stream_.expires_after(fresh && buffer_.size() == 0 ? server_.options().idleTimeout
                                                        : server_.options().requestTimeout);
    stream_.async_read_some(buffer_.prepare(kReadChunk),
                            [self = shared_from_this()](beast::error_code ec, size_t n) {
                              self->buffer_.commit(n);
                              if (ec) {
                                self->Close();
                                return;
                              }
                              self->ReadHead(false);
                            });
  }

  void OnHead(size_t headBytes) {
    // This view points into buffer_, so the head is consumed only after ParseHead has copied the
    // fields into the parser.
    std::string_view head(static_cast<const char*>(buffer_.data().data()), headBytes);
    // A Beast parser handles a single message, so each request gets a new one.
    parser_.emplace();
    if (int status = ParseHead(head, server_.options(), *parser_)) {
      Refuse(status);
      return;
    }
    buffer_.consume(headBytes);
    const auto& message = parser_->get();
    auto expect = message.find(bhttp::field::expect);
    // The interim answer goes out only while a body is still awaited; without it such a client may
    // hold the body back. The text is static because async_write refers to the bytes and does not
    // copy them.
    if (expect != message.end() && beast::iequals(expect->value(), "100-continue") && !parser_->is_done()) {
      static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      stream_.expires_after(server_.options().requestTimeout);
      asio::async_write(stream_, asio::buffer(kContinue.data(), kContinue.size()),
                        [self = shared_from_this()](beast::error_code ec, size_t) {
                          if (ec) return self->Close();
                          self->ReadBody();
                        });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    // A request without a body is complete after its head. Otherwise the read first uses what
    // buffer_ already holds and leaves any bytes beyond the body for the next request.
    if (parser_->is_done()) {
      Serve();
      return;
    }
    stream_.expires_after(server_.options().requestTimeout);
    bhttp::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
      // With these codes the connection has ended or timed out, so there is no one to answer.
      // Other errors become a status, for example body_limit becomes 413.
      if (ec == bhttp::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted ||
          ec == asio::error::eof || ec == asio::error::connection_reset) {
        self->Close();
        return;
      }
      if (ec) {
        self->Refuse(StatusForParseError(ec));
        return;
      }
      self->Serve();
    });
  }

  void Serve() {
    // keep_alive is read from the parser's message, so this must come before the reset below.
    close_ = !parser_->get().keep_alive();
    FillRequest(*parser_, request_);
    parser_.reset();

    response_ = server_.Dispatch(request_);
    // Recorded before the first byte is sent, so a client that has received its answer finds the
    // request in the log.
    server_.Record(request_, response_.status);
    Answer(response_.delay + server_.extraDelay());
  }

  // A request that cannot be served: a short answer with its status, then the connection closes.
  void Refuse(int status) {
    // Only Serve fills request_ and Finished empties it, so a refusal is logged with an empty
    // method and path: RequestCount() includes it, a count for a real path does not.
    server_.Record(request_, status);
    response_ = Response::Text(status, fmt::format("{}\n", ReasonPhrase(status)));
    // Bytes of the refused request may still lie in buffer_, so where a next request would start
    // is unknown.
    close_ = true;
    request_.method.clear();
    Answer(std::chrono::milliseconds(0));
  }

  void Answer(std::chrono::milliseconds delay) {
    head_ = fmt::format("HTTP/1.1 {} {}\r\n", response_.status, ReasonPhrase(response_.status));
    for (const auto& [name, value] : response_.headers) {
      // These two are written below from the real body size and close_; a second, differing value
      // would confuse the client about where the answer ends.
      if (beast::iequals(name, "Content-Length") || beast::iequals(name, "Connection")) continue;
      // A handler's header with a line break would split the answer; such a header is left out.
      if (name.find_first_of("\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) continue;
      head_ += fmt::format("{}: {}\r\n", name, value);
    }
    head_ += fmt::format("Content-Length: {}\r\nConnection: {}\r\n\r\n", response_.body.size(),
                         close_ ? "close" : "keep-alive");
    offset_ = 0;
    if (delay.count() <= 0) {
      WriteHead();
      return;
    }
    timer_.expires_after(delay);
    timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec) return self->Close();
      self->WriteHead();
    });
  }

  void WriteHead() {
    stream_.expires_after(server_.options().requestTimeout);
    asio::async_write(stream_, asio::buffer(head_), [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->Close();
      // A HEAD answer keeps the Content-Length of the full body but sends none of it: with the
      // offset at the end, WriteBody finishes at once.
      if (self->request_.method == "HEAD") self->offset_ = self->response_.body.size();
      self->WriteBody();
    });
  }

  void WriteBody() {
    const std::string& body = response_.body;
    if (offset_ >= body.size()) {
      Finished();
      return;
    }
    // A body of 10 bytes with paceBytes 4 goes out as 4, 4 and 2; with paceBytes 0 the whole rest
    // is one piece.
    const size_t piece = response_.paceBytes > 0 ? std::min(response_.paceBytes, body.size() - offset_)
                                                 : body.size() - offset_;
    stream_.expires_after(server_.options().requestTimeout);
    asio::async_write(stream_, asio::buffer(body.data() + offset_, piece),
                      [self = shared_from_this(), piece](beast::error_code ec, size_t) {
                        if (ec) return self->Close();
                        self->offset_ += piece;
                        // The pause falls between pieces only, so the last one is followed by
                        // Finished without a wait.
                        if (self->offset_ < self->response_.body.size() && self->response_.pacePause.count() > 0) {
                          self->timer_.expires_after(self->response_.pacePause);
                          self->timer_.async_wait([self](beast::error_code waitError) {
                            if (waitError) return self->Close();
                            self->WriteBody();
                          });
                          return;
                        }
                        self->WriteBody();
                      });
  }

  void Finished() {
    if (close_) {
      Close();
      return;
    }
    // Clearing both keeps the old method, path and body from leaking into the log or answer of the
    // next request; buffer_ is kept, as it may hold that request's first bytes.
    response_ = Response();
    request_ = Request();
    ReadHead(true);
  }

  void Close() {
    // The peer may already be gone, so errors from shutdown and close do not matter.
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
  }

  Server& server_;
  std::atomic<int>& connections_;
  beast::tcp_stream stream_;
  asio::steady_timer timer_;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  Request request_;
  Response response_;
  std::string head_;
  size_t offset_ = 0;
  bool close_ = false;
};

// Keeps one accept pending and starts the next from its handler, also after a failed accept. The
// strand made for each socket keeps two threads from running one session's handlers at the same
// time.
void Accept(Server::Impl* impl) {
  impl->acceptor.async_accept(asio::make_strand(impl->io), [impl](beast::error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || !impl->acceptor.is_open()) return;
    if (!ec) {
      // With the default limit of 256, the 257th simultaneous connection is closed without an
      // answer, before a Session exists to count it.
      if (impl->connections.load() >= impl->server.options().maxConnections) {
        Log::Warning("httpd: too many connections; one refused");
        beast::error_code ignored;
        socket.close(ignored);
      } else {
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        // The temporary shared_ptr is gone after this line; the handler that Begin leaves pending
        // keeps the session alive.
        std::make_shared<Session>(impl->server, impl->connections, std::move(socket))->Begin();
      }
    }
    Accept(impl);
  });
}
}  // namespace

Server::Server(ServerOptions options) : options_(options) {}

Server::~Server() { Stop(); }

bool Server::Start(uint16_t port) {
  if (running_) return true;
  impl_ = std::make_unique<Impl>(*this);
  beast::error_code ec;
  const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
  impl_->acceptor.open(endpoint.protocol(), ec);
  // Each step runs only if the one before succeeded, so ec still holds the first failure when it
  // is logged.
  if (!ec) impl_->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) impl_->acceptor.bind(endpoint, ec);
  if (!ec) impl_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    Log::Error(fmt::format("httpd: cannot listen on 127.0.0.1:{}: {}", port, ec.message()));
    impl_.reset();
    return false;
  }
  // Asks the socket for its port, because with port 0 the system has chosen one.
  port_ = impl_->acceptor.local_endpoint().port();
  // An accept must be pending before the threads start, since run() returns at once when there is
  // no work.
  Accept(impl_.get());
  running_ = true;
  const int threads = std::max(1, options_.threads);
  for (int i = 0; i < threads; ++i) {
    impl_->threads.emplace_back([io = &impl_->io] {
      // A handler's escape is caught in Dispatch; anything else thrown here would be a bug of ours, and must
      // not end the process of a test or a service.
      for (;;) {
        try {
          io->run();
          return;
        } catch (const std::exception& e) {
          Log::Error(fmt::format("httpd: connection failed: {}", e.what()));
        }
      }
    });
  }
  return true;
}

// Call this from outside the server's threads: a handler that called it would join its own thread.
// A handler already running is waited for, not interrupted. The threads are joined before impl_
// goes because they use its io.
void Server::Stop() {
  if (!impl_) return;
  // Stopping the loop abandons delayed answers and open connections at once; destroying it closes them.
  impl_->io.stop();
  for (std::thread& t : impl_->threads) t.join();
  impl_.reset();
  running_ = false;
}

}  // namespace sky::httpd

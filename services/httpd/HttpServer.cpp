#include "services/httpd/HttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "services/httpd/StaticFiles.h"

namespace sky::httpd {

namespace {

// How often blocked reads and writes look at the stop flag.
constexpr int kPollSliceMs = 50;

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool IsTokenChar(char c) {
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

bool IsToken(std::string_view s) {
  if (s.empty()) return false;
  return std::all_of(s.begin(), s.end(), IsTokenChar);
}

bool ParseSize(std::string_view s, size_t& out) {
  if (s.empty() || s.size() > 18) return false;
  size_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<size_t>(c - '0');
  }
  out = v;
  return true;
}

bool ParseHexSize(std::string_view s, size_t& out) {
  if (s.empty() || s.size() > 15) return false;
  size_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * 16 + static_cast<size_t>(d);
  }
  out = v;
  return true;
}

const char* ReasonPhrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

enum class ReadOutcome { Ok, Closed, Bad };

// Reads and parses one request from a connection; `pending` carries bytes that arrived past the previous one.
class RequestReader {
 public:
  RequestReader(int fd, std::string& pending, const ServerOptions& options, const std::atomic<bool>& stopping)
      : fd_(fd), pending_(pending), options_(options), stopping_(stopping) {}

  int errorStatus = 400;

  ReadOutcome Read(Request& request) {
    size_t headerEnd;
    bool first = true;
    while ((headerEnd = pending_.find("\r\n\r\n")) == std::string::npos) {
      if (pending_.size() > options_.maxHeaderBytes) return Fail(431);
      // A connection that never starts a new request is simply closed after the idle time.
      auto got = Fill(first && pending_.empty() ? options_.idleTimeout : std::chrono::milliseconds(10000));
      first = false;
      if (got != ReadOutcome::Ok) return pending_.empty() ? ReadOutcome::Closed : got;
    }
    if (headerEnd > options_.maxHeaderBytes) return Fail(431);
    std::string_view head(pending_.data(), headerEnd);
    if (!ParseHead(head, request)) return Fail(400);
    pending_.erase(0, headerEnd + 4);

    if (const std::string* expect = FindHeader(request.headers, "Expect")) {
      if (EqualsNoCase(*expect, "100-continue")) {
        static constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
        if (!SendAll(kContinue, sizeof(kContinue) - 1)) return ReadOutcome::Closed;
      }
    }

    const std::string* transfer = FindHeader(request.headers, "Transfer-Encoding");
    if (transfer != nullptr) {
      if (!EqualsNoCase(Trim(*transfer), "chunked")) return Fail(501);
      return ReadChunked(request.body);
    }
    size_t length = 0;
    if (const std::string* cl = FindHeader(request.headers, "Content-Length")) {
      if (!ParseSize(Trim(*cl), length)) return Fail(400);
    }
    if (length > options_.maxBodyBytes) return Fail(413);
    while (pending_.size() < length) {
      if (Fill(std::chrono::milliseconds(10000)) != ReadOutcome::Ok) return ReadOutcome::Closed;
    }
    request.body.assign(pending_, 0, length);
    pending_.erase(0, length);
    return ReadOutcome::Ok;
  }

  bool SendAll(const char* data, size_t size) {
    size_t sent = 0;
    while (sent < size) {
      if (stopping_) return false;
      pollfd p{fd_, POLLOUT, 0};
      int r = ::poll(&p, 1, kPollSliceMs);
      if (r < 0 && errno != EINTR) return false;
      if (r <= 0) continue;
      ssize_t n = ::send(fd_, data + sent, size - sent, MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return false;
      }
      sent += static_cast<size_t>(n);
    }
    return true;
  }

 private:
  ReadOutcome Fail(int status) {
    errorStatus = status;
    return ReadOutcome::Bad;
  }

  ReadOutcome Fill(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[16 * 1024];
    while (!stopping_) {
      if (std::chrono::steady_clock::now() >= deadline) return ReadOutcome::Closed;
      pollfd p{fd_, POLLIN, 0};
      int r = ::poll(&p, 1, kPollSliceMs);
      if (r < 0 && errno != EINTR) return ReadOutcome::Closed;
      if (r <= 0) continue;
      ssize_t n = ::recv(fd_, buffer, sizeof(buffer), 0);
      if (n == 0) return ReadOutcome::Closed;
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return ReadOutcome::Closed;
      }
      pending_.append(buffer, static_cast<size_t>(n));
      return ReadOutcome::Ok;
    }
    return ReadOutcome::Closed;
  }

  bool ReadLine(std::string& line) {
    size_t end;
    while ((end = pending_.find("\r\n")) == std::string::npos) {
      if (pending_.size() > options_.maxHeaderBytes) return false;
      if (Fill(std::chrono::milliseconds(10000)) != ReadOutcome::Ok) return false;
    }
    line.assign(pending_, 0, end);
    pending_.erase(0, end + 2);
    return true;
  }

  ReadOutcome ReadChunked(std::string& body) {
    std::string line;
    for (;;) {
      if (!ReadLine(line)) return Fail(400);
      std::string_view sizeText = line;
      if (size_t semi = sizeText.find(';'); semi != std::string_view::npos) sizeText = sizeText.substr(0, semi);
      size_t chunk = 0;
      if (!ParseHexSize(Trim(sizeText), chunk)) return Fail(400);
      if (chunk == 0) break;
      if (body.size() + chunk > options_.maxBodyBytes) return Fail(413);
      while (pending_.size() < chunk + 2) {
        if (Fill(std::chrono::milliseconds(10000)) != ReadOutcome::Ok) return ReadOutcome::Closed;
      }
      if (pending_.compare(chunk, 2, "\r\n") != 0) return Fail(400);
      body.append(pending_, 0, chunk);
      pending_.erase(0, chunk + 2);
    }
    // Trailer fields end with an empty line.
    do {
      if (!ReadLine(line)) return Fail(400);
    } while (!line.empty());
    return ReadOutcome::Ok;
  }

  static bool ParseHead(std::string_view head, Request& request) {
    size_t lineEnd = head.find("\r\n");
    std::string_view requestLine = head.substr(0, lineEnd);
    size_t sp1 = requestLine.find(' ');
    size_t sp2 = requestLine.rfind(' ');
    if (sp1 == std::string_view::npos || sp2 == sp1) return false;
    std::string_view method = requestLine.substr(0, sp1);
    std::string_view target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    std::string_view version = requestLine.substr(sp2 + 1);
    if (!IsToken(method) || target.empty() || target.front() != '/') return false;
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return false;
    for (char c : target) {
      if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    }
    request.method = std::string(method);
    request.target = std::string(target);
    size_t q = target.find('?');
    request.path = std::string(target.substr(0, q));
    request.query = q == std::string_view::npos ? std::string() : std::string(target.substr(q + 1));
    request.http10 = version == "HTTP/1.0";

    size_t pos = lineEnd == std::string_view::npos ? head.size() : lineEnd + 2;
    int count = 0;
    while (pos < head.size()) {
      size_t end = head.find("\r\n", pos);
      if (end == std::string_view::npos) end = head.size();
      std::string_view line = head.substr(pos, end - pos);
      pos = end + 2;
      if (++count > 100) return false;
      size_t colon = line.find(':');
      if (colon == std::string_view::npos) return false;
      std::string_view name = line.substr(0, colon);
      if (!IsToken(name)) return false;  // also rejects obsolete line folding
      std::string_view value = Trim(line.substr(colon + 1));
      for (char c : value) {
        if (c == '\0' || c == '\r' || c == '\n') return false;
      }
      request.headers.emplace_back(std::string(name), std::string(value));
    }
    return true;
  }

  int fd_;
  std::string& pending_;
  const ServerOptions& options_;
  const std::atomic<bool>& stopping_;
};

bool WantsClose(const Request& request) {
  const std::string* connection = FindHeader(request.headers, "Connection");
  if (connection != nullptr && EqualsNoCase(Trim(*connection), "close")) return true;
  if (request.http10 && (connection == nullptr || !EqualsNoCase(Trim(*connection), "keep-alive"))) return true;
  return false;
}

}  // namespace

const std::string* FindHeader(const HeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (EqualsNoCase(key, name)) return &value;
  }
  return nullptr;
}

std::string Request::Header(std::string_view name) const {
  const std::string* v = FindHeader(headers, name);
  return v ? *v : std::string();
}

Response Response::Text(int status, std::string body, std::string contentType) {
  Response r;
  r.status = status;
  r.body = std::move(body);
  r.headers.emplace_back("Content-Type", std::move(contentType));
  return r;
}

Response Response::Json(int status, std::string body) { return Text(status, std::move(body), "application/json"); }

Server::Server(ServerOptions options) : options_(options) {}

Server::~Server() { Stop(); }

void Server::Route(std::string method, std::string path, Handler handler) {
  if (running_) {
    Log::Error(fmt::format("httpd: route {} {} added while running; ignored", method, path));
    return;
  }
  RouteEntry entry;
  entry.method = std::move(method);
  if (path.size() >= 2 && path.compare(path.size() - 2, 2, "/*") == 0) {
    entry.prefix = true;
    path.pop_back();
  }
  entry.path = std::move(path);
  entry.handler = std::move(handler);
  routes_.push_back(std::move(entry));
}

void Server::ServeStatic(std::string urlPrefix, std::filesystem::path folder) {
  if (urlPrefix.empty() || urlPrefix.back() != '/') urlPrefix.push_back('/');
  size_t prefixLength = urlPrefix.size();
  Route("*", urlPrefix + "*", [folder = std::move(folder), prefixLength](const Request& request) {
    if (request.method != "GET" && request.method != "HEAD") return Response::Text(405, "method not allowed\n");
    StaticLookup found = ResolveStaticPath(folder, std::string_view(request.path).substr(prefixLength));
    if (found.status != 200) return Response::Text(found.status, fmt::format("{}\n", ReasonPhrase(found.status)));
    std::ifstream in(found.file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in && !in.eof()) return Response::Text(500, "read failed\n");
    return Response::Text(200, bytes.str(), ContentTypeFor(found.file));
  });
}

bool Server::Start(uint16_t port) {
  if (running_) return true;
  stopping_ = false;
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) {
    Log::Error(fmt::format("httpd: socket failed: {}", std::strerror(errno)));
    return false;
  }
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(listenFd_, 64) != 0) {
    Log::Error(fmt::format("httpd: cannot listen on 127.0.0.1:{}: {}", port, std::strerror(errno)));
    ::close(listenFd_);
    listenFd_ = -1;
    return false;
  }
  socklen_t length = sizeof(address);
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    Log::Error(fmt::format("httpd: pipe failed: {}", std::strerror(errno)));
    ::close(listenFd_);
    listenFd_ = -1;
    return false;
  }
  running_ = true;
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void Server::Stop() {
  if (!running_) return;
  {
    std::lock_guard<std::mutex> lock(stopMutex_);
    stopping_ = true;
  }
  stopSignal_.notify_all();
  char byte = 1;
  [[maybe_unused]] ssize_t ignored = ::write(wakePipe_[1], &byte, 1);
  if (acceptThread_.joinable()) acceptThread_.join();
  {
    std::lock_guard<std::mutex> lock(connectionsMutex_);
    for (auto& c : connections_) ::shutdown(c->fd, SHUT_RDWR);
  }
  for (auto& c : connections_) {
    if (c->thread.joinable()) c->thread.join();
    ::close(c->fd);
  }
  connections_.clear();
  ::close(listenFd_);
  ::close(wakePipe_[0]);
  ::close(wakePipe_[1]);
  listenFd_ = wakePipe_[0] = wakePipe_[1] = -1;
  running_ = false;
}

std::string Server::BaseUrl() const { return fmt::format("http://127.0.0.1:{}", port_); }

std::vector<RequestRecord> Server::RequestLog() const {
  std::lock_guard<std::mutex> lock(logMutex_);
  return std::vector<RequestRecord>(log_.begin(), log_.end());
}

int Server::RequestCount() const {
  std::lock_guard<std::mutex> lock(logMutex_);
  return static_cast<int>(log_.size());
}

int Server::RequestCount(std::string_view path) const {
  std::lock_guard<std::mutex> lock(logMutex_);
  return static_cast<int>(std::count_if(log_.begin(), log_.end(), [&](const RequestRecord& r) { return r.path == path; }));
}

void Server::ClearLog() {
  std::lock_guard<std::mutex> lock(logMutex_);
  log_.clear();
}

void Server::ReapFinished() {
  std::lock_guard<std::mutex> lock(connectionsMutex_);
  for (auto it = connections_.begin(); it != connections_.end();) {
    if ((*it)->finished) {
      (*it)->thread.join();
      ::close((*it)->fd);
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
}

void Server::AcceptLoop() {
  while (!stopping_) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    int r = ::poll(fds, 2, 200);
    ReapFinished();
    if (r < 0 && errno != EINTR) break;
    if (r <= 0 || (fds[1].revents & POLLIN)) continue;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    std::lock_guard<std::mutex> lock(connectionsMutex_);
    if (static_cast<int>(connections_.size()) >= options_.maxConnections) {
      Log::Warning("httpd: too many connections; one refused");
      ::close(fd);
      continue;
    }
    auto connection = std::make_unique<Connection>();
    connection->fd = fd;
    Connection* raw = connection.get();
    connections_.push_back(std::move(connection));
    raw->thread = std::thread([this, raw] { ServeConnection(raw); });
  }
}

bool Server::Wait(std::chrono::milliseconds duration) {
  if (duration.count() <= 0) return !stopping_;
  std::unique_lock<std::mutex> lock(stopMutex_);
  return !stopSignal_.wait_for(lock, duration, [this] { return stopping_.load(); });
}

Response Server::Dispatch(const Request& request) {
  for (const RouteEntry& route : routes_) {
    if (route.method != "*" && route.method != request.method) continue;
    bool match = route.prefix ? request.path.compare(0, route.path.size(), route.path) == 0 : request.path == route.path;
    if (!match) continue;
    // A handler's exception would end the connection thread and with it the process.
    try {
      return route.handler(request);
    } catch (const std::exception& e) {
      Log::Error(fmt::format("httpd: handler for {} {} failed: {}", request.method, request.path, e.what()));
    } catch (...) {
      Log::Error(fmt::format("httpd: handler for {} {} failed", request.method, request.path));
    }
    return Response::Text(500, "Internal Server Error\n");
  }
  return Response::Text(404, "Not Found\n");
}

void Server::ServeConnection(Connection* connection) {
  std::string pending;
  for (;;) {
    Request request;
    RequestReader reader(connection->fd, pending, options_, stopping_);
    ReadOutcome outcome = reader.Read(request);
    if (outcome == ReadOutcome::Closed) break;

    Response response;
    bool close = true;
    if (outcome == ReadOutcome::Bad) {
      response = Response::Text(reader.errorStatus, fmt::format("{}\n", ReasonPhrase(reader.errorStatus)));
    } else {
      response = Dispatch(request);
      close = WantsClose(request);
    }
    {
      std::lock_guard<std::mutex> lock(logMutex_);
      log_.push_back({request.method, request.path, response.status});
      if (log_.size() > options_.maxLogRecords) log_.pop_front();
    }
    if (!Wait(response.delay + std::chrono::milliseconds(extraDelayMs_.load()))) break;

    std::string head = fmt::format("HTTP/1.1 {} {}\r\n", response.status, ReasonPhrase(response.status));
    for (const auto& [name, value] : response.headers) {
      if (EqualsNoCase(name, "Content-Length") || EqualsNoCase(name, "Connection")) continue;
      head += fmt::format("{}: {}\r\n", name, value);
    }
    head += fmt::format("Content-Length: {}\r\nConnection: {}\r\n\r\n", response.body.size(), close ? "close" : "keep-alive");
    if (!reader.SendAll(head.data(), head.size())) break;
    if (request.method != "HEAD") {
      size_t piece = response.paceBytes > 0 ? response.paceBytes : response.body.size();
      bool ok = true;
      for (size_t offset = 0; offset < response.body.size() && ok; offset += piece) {
        if (offset > 0 && !Wait(response.pacePause)) ok = false;
        size_t n = std::min(piece, response.body.size() - offset);
        ok = ok && reader.SendAll(response.body.data() + offset, n);
      }
      if (!ok) break;
    }
    if (close) break;
  }
  ::shutdown(connection->fd, SHUT_RDWR);
  connection->finished = true;
}

}  // namespace sky::httpd

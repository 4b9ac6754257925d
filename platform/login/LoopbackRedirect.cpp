/*
 * Runs a small one-purpose HTTP listener that catches the browser's return from a login. Open must
 * come first, since RedirectUri needs the port it obtains; Wait then accepts clients one after
 * another on the calling thread. It answers each readable request and ends with the first GET on
 * the expected path, whose decoded query it hands back. The listening socket stays open after Wait
 * until Close, another Open or the destructor.
 */
#include "platform/login/LoopbackRedirect.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/login/Pkce.h"

namespace sky::login {

namespace {

// Checked after each read, so a head may pass this by up to one 2048-byte buffer before it is
// refused.
constexpr size_t kMaxRequestBytes = 16 * 1024;

constexpr const char* kDonePage =
    "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Skyvane</title></head>"
    "<body style=\"font-family:sans-serif;background:#0d1b2a;color:#e0e6ed;text-align:center;padding-top:80px\">"
    "<h1>Skyvane</h1><p id=\"game-done\">You can close this window and go back to the game.</p></body></html>";

void SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed connection
    // into an error return instead of a SIGPIPE that would end the process. A failure is dropped:
    // the page is only a courtesy.
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += size_t(n);
  }
}

// The length is that of the body in bytes, and "Connection: close" matches Wait closing the socket
// right after.
void Reply(int fd, int status, const char* reason, const std::string& body) {
  SendAll(fd, std::string("HTTP/1.1 ") + std::to_string(status) + " " + reason +
                  "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                  "Referrer-Policy: no-referrer\r\nConnection: close\r\nContent-Length: " +
                  std::to_string(body.size()) + "\r\n\r\n" + body);
}

// Reads up to the end of the request's head; false when the peer is too slow, too big or gone.
bool ReadHead(int fd, std::string& head) {
  char buffer[2048];
  // Fifty rounds of at most 100 ms give a silent peer about five seconds. Wait looks at cancel and
  // the deadline only between clients, so this bounds how long one client can hold it up.
  // Searching the whole head finds an end mark split over two reads.
  for (int rounds = 0; rounds < 50 && head.find("\r\n\r\n") == std::string::npos; ++rounds) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    head.append(buffer, size_t(n));
    if (head.size() > kMaxRequestBytes) return false;
  }
  return head.find("\r\n\r\n") != std::string::npos;
}

}  // namespace

LoopbackRedirect::~LoopbackRedirect() { Close(); }

bool LoopbackRedirect::Open(std::string& error) {
  // Opening again drops an earlier listener, and with it the old port.
  Close();
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    error = std::string("no socket: ") + std::strerror(errno);
    return false;
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port; getsockname below reads back which one it was.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 8) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    // The text is made before Close, which could overwrite errno.
    error = std::string("cannot listen on 127.0.0.1: ") + std::strerror(errno);
    Close();
    return false;
  }
  port_ = ntohs(addr.sin_port);
  return true;
}

// Valid only after a successful Open; before that the port in the address is 0.
std::string LoopbackRedirect::RedirectUri(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

LoopbackRedirect::Outcome LoopbackRedirect::Wait(const std::string& path, std::chrono::milliseconds timeout,
                                                 const std::atomic<bool>& cancel,
                                                 std::map<std::string, std::string>& query) {
  if (fd_ < 0) return Outcome::Failed;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (cancel.load()) return Outcome::Cancelled;
    pollfd p{fd_, POLLIN, 0};
    // Waiting in 100 ms slices keeps cancel and the deadline responsive.
    const int ready = ::poll(&p, 1, 100);
    // An interrupted poll is no failure; it falls through to the next line and tries again.
    if (ready < 0 && errno != EINTR) return Outcome::Failed;
    if (ready <= 0) continue;
    const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    // The client may have gone between poll and accept, so this one is skipped.
    if (client < 0) continue;
    std::string head;
    bool answered = false;
    if (ReadHead(client, head)) {
      // "GET /oauth2redirect?code=...&state=... HTTP/1.1"
      const size_t lineEnd = head.find("\r\n");
      const std::string line = head.substr(0, lineEnd);
      const size_t sp1 = line.find(' ');
      // First and last space enclose the target: in "GET /x?code=1 HTTP/1.1" they are at 3 and 13,
      // giving the 9 characters "/x?code=1". With fewer than two spaces the target is empty and
      // gets the 404.
      const size_t sp2 = line.rfind(' ');
      const std::string method = line.substr(0, sp1);
      const std::string target = sp1 != std::string::npos && sp2 > sp1 ? line.substr(sp1 + 1, sp2 - sp1 - 1) : "";
      const size_t q = target.find('?');
      const std::string targetPath = target.substr(0, q);
      // The path is compared as sent, without decoding, so `path` must match it literally.
      if (method == "GET" && targetPath == path) {
        query = ParseQuery(q == std::string::npos ? std::string() : target.substr(q + 1));
        Reply(client, 200, "OK", kDonePage);
        answered = true;
      } else {
        Reply(client, 404, "Not Found", "<!DOCTYPE html><title>Not found</title>");
      }
    }
    ::close(client);
    // A stray or unreadable request does not end the wait; the loop goes on to the next client.
    if (answered) return Outcome::Answered;
  }
  return Outcome::TimedOut;
}

void LoopbackRedirect::Close() {
  if (fd_ >= 0) ::close(fd_);
  // Resetting the handle makes a second Close do nothing, so the destructor may follow an explicit
  // one.
  fd_ = -1;
  port_ = 0;
}

std::map<std::string, std::string> ParseQuery(const std::string& query) {
  std::map<std::string, std::string> out;
  size_t start = 0;
  // An empty query takes one round with an empty pair, which is skipped, as are the gaps in
  // "a=1&&b=2".
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(start, end - start);
    if (!pair.empty()) {
      // Splitting comes before decoding, so an encoded "&" or "=" stays part of its value. Only
      // the first "=" counts: "a=b=c" gives "b=c", and a bare "a" gives an empty value.
      const size_t eq = pair.find('=');
      std::string name = UrlDecode(pair.substr(0, eq));
      std::string value = eq == std::string::npos ? std::string() : UrlDecode(pair.substr(eq + 1));
      out.emplace(std::move(name), std::move(value));
    }
    start = end + 1;
  }
  return out;
}

}  // namespace sky::login

/*
 * Holds the part of the server that knows nothing of sockets: the route table, the choice of
 * handler and the request log. Route and ServeStatic fill routes_ before the server runs; Dispatch
 * then reads it from several threads without a lock, which works because Route refuses changes
 * while running_ is set. The log is written during service as well, so its methods all take
 * logMutex_.
 */
#include "services/httpd/HttpServer.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "services/httpd/StaticFiles.h"

namespace sky::httpd {

namespace {
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The casts matter: tolower is undefined for negative values, which a plain char above 127 can
    // have.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}
}  // namespace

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
    case 415: return "Unsupported Media Type";
    case 422: return "Unprocessable Content";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    // Any other code a handler picks still gets a phrase, so the status line stays complete.
    default: return "Status";
  }
}

// Returns the first match when a name occurs twice. The pointer refers into the list and is good
// only until the list changes.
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
  // Registered for any method so that a POST here gets 405 and does not fall through to 404. With
  // the prefix "/static/" the length is 8, and "/static/a.css" leaves "a.css"; the route has
  // already matched, so the path is never shorter than that.
  Route("*", urlPrefix + "*", [folder = std::move(folder), prefixLength](const Request& request) {
    if (request.method != "GET" && request.method != "HEAD") return Response::Text(405, "method not allowed\n");
    StaticLookup found = ResolveStaticPath(folder, std::string_view(request.path).substr(prefixLength));
    if (found.status != 200) return Response::Text(found.status, fmt::format("{}\n", ReasonPhrase(found.status)));
    std::ifstream in(found.file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // A file that could not be opened has its fail bit set without end-of-file, which gives 500;
    // an empty file passes and gives an empty 200.
    if (!in && !in.eof()) return Response::Text(500, "read failed\n");
    return Response::Text(200, bytes.str(), ContentTypeFor(found.file));
  });
}

std::string Server::BaseUrl() const { return fmt::format("http://127.0.0.1:{}", port_); }

Response Server::Dispatch(const Request& request) const {
  for (const RouteEntry& route : routes_) {
    // A route with another method is skipped, so a known path asked with the wrong method ends in
    // 404, unless a later route takes it.
    if (route.method != "*" && route.method != request.method) continue;
    bool match = route.prefix ? request.path.compare(0, route.path.size(), route.path) == 0 : request.path == route.path;
    if (!match) continue;
    // A handler's exception must not reach the connection's thread, and with it the process.
    try {
      return route.handler(request);
    } catch (const std::exception& e) {
      Log::Error(fmt::format("httpd: handler for {} {} failed: {}", request.method, request.path, e.what()));
    } catch (...) {
      Log::Error(fmt::format("httpd: handler for {} {} failed", request.method, request.path));
    }
    // The first match is final: when its handler throws, later routes are not tried.
    return Response::Text(500, "Internal Server Error\n");
  }
  return Response::Text(404, "Not Found\n");
}

void Server::Record(const Request& request, int status) {
  std::lock_guard<std::mutex> lock(logMutex_);
  log_.push_back({request.method, request.path, status});
  // One record in, at most one out, so the size never exceeds maxLogRecords.
  if (log_.size() > options_.maxLogRecords) log_.pop_front();
}

std::vector<RequestRecord> Server::RequestLog() const {
  std::lock_guard<std::mutex> lock(logMutex_);
  return std::vector<RequestRecord>(log_.begin(), log_.end());
}

// Counts the records still kept, so it stops rising at maxLogRecords and drops to 0 after
// ClearLog.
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

}  // namespace sky::httpd

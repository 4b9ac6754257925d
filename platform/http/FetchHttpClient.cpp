// The browser build's HttpClient: the same interface and outcomes as the desktop's libcurl client, over
// emscripten's fetch (the page's XMLHttpRequest). Transfers run in the browser; their callbacks only record
// what happened, and every progress and completion callback the game sees runs from Pump, once a frame.
// file: URLs read the page's virtual file system (the content packed with the game). The browser follows
// redirects and checks certificates itself; headers it keeps for itself (User-Agent) are never sent.
#include <emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/http/FileUrl.h"
#include "platform/http/HttpClient.h"

namespace sky {

namespace {

enum Outcome : int { kRunning = 0, kDone = 1, kFailed = 2, kTimedOut = 3, kTooLarge = 4 };

bool IsBrowserOwnedHeader(std::string_view name) {
  // The browser refuses these (with a console error) and sets them itself.
  for (std::string_view owned : {"user-agent", "content-length", "host", "connection", "accept-encoding", "cookie",
                                 "origin", "referer"}) {
    if (name.size() == owned.size() && StartsWithNoCase(name, owned)) return true;
  }
  return false;
}

}  // namespace

// What one browser transfer holds while it runs: the header strings the fetch points into, and what its
// callbacks have seen. Owned by the request (its headerList_ slot) from Start to Release.
struct HttpTransferHooks {
  struct Transfer {
    HttpRequest* request = nullptr;
    std::vector<std::string> headerText;
    std::vector<const char*> headers;
    int outcome = kRunning;
    double lastActivityMs = 0;
  };

  static Transfer* Of(emscripten_fetch_t* fetch) { return static_cast<Transfer*>(fetch->userData); }

  static void Success(emscripten_fetch_t* fetch) {
    Transfer* t = Of(fetch);
    HttpRequest& r = *t->request;
    r.responseCode_ = fetch->status;
    if (fetch->numBytes > r.maxResponseBytes_) {
      t->outcome = kTooLarge;
      return;
    }
    r.response_.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
    ReadHeaders(fetch, r);
    t->outcome = kDone;
  }

  static void Error(emscripten_fetch_t* fetch) {
    Transfer* t = Of(fetch);
    HttpRequest& r = *t->request;
    r.responseCode_ = fetch->status;
    r.statusLine_ = fetch->status != 0 ? fmt::format("HTTP/1.1 {} {}", fetch->status, fetch->statusText) : "";
    if (fetch->status != 0) {
      // An error status still has a body (the server's reason), as the desktop's client keeps it.
      if (fetch->data != nullptr && fetch->numBytes <= r.maxResponseBytes_)
        r.response_.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
      ReadHeaders(fetch, r);
    }
    if (t->outcome == kRunning) t->outcome = kFailed;
  }

  static void Progress(emscripten_fetch_t* fetch) {
    Transfer* t = Of(fetch);
    HttpRequest& r = *t->request;
    t->lastActivityMs = emscripten_get_now();
    if (fetch->totalBytes > 0) r.expectedBytes_ = fetch->totalBytes;
    r.receivedBytes_ = fetch->dataOffset + fetch->numBytes;
    if (r.expectedBytes_ > r.maxResponseBytes_ || r.receivedBytes_ > r.maxResponseBytes_) t->outcome = kTooLarge;
  }

  static void ReadHeaders(emscripten_fetch_t* fetch, HttpRequest& r) {
    r.responseHeaders_.clear();
    const size_t length = emscripten_fetch_get_response_headers_length(fetch);
    if (length == 0) return;
    std::string text(length + 1, '\0');
    emscripten_fetch_get_response_headers(fetch, text.data(), text.size());
    text.resize(length);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
      const size_t colon = line.find(':');
      if (colon == std::string::npos || colon == 0) continue;
      size_t start = colon + 1;
      while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
      r.responseHeaders_.emplace_back(line.substr(0, colon), line.substr(start));
    }
  }

  static Transfer* Held(HttpRequest& r) { return static_cast<Transfer*>(r.headerList_); }
};

using Transfer = HttpTransferHooks::Transfer;

HttpClient::HttpClient(HttpClientOptions options) : options_(std::move(options)) {}

HttpClient::~HttpClient() {
  AbandonActive();
}

bool HttpClient::Start(HttpRequest& r, std::string& error) {
  const bool file = IsFileUrl(r.url_);
  if (!file && !IsHttpUrl(r.url_)) {
    error = "Unsupported URL";
    return false;
  }
  auto transfer = std::make_unique<Transfer>();
  transfer->request = &r;
  transfer->lastActivityMs = emscripten_get_now();
  r.client_ = this;
  r.sent_ = true;

  if (file) {
    // The packed content answers at once; the completion still comes from the next Pump.
    const std::string path = FileUrlPath(r.url_);
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in) {
      std::snprintf(r.errorBuffer_, sizeof r.errorBuffer_, "Couldn't open file %s", path.c_str());
      transfer->outcome = kFailed;
    } else {
      std::ostringstream body;
      body << in.rdbuf();
      r.response_ = std::move(body).str();
      transfer->outcome = r.response_.size() > r.maxResponseBytes_ ? kTooLarge : kDone;
    }
    r.headerList_ = transfer.release();
    return true;
  }

  for (const auto& [name, value] : r.requestHeaders_) {
    if (IsBrowserOwnedHeader(name)) continue;
    transfer->headerText.push_back(name);
    transfer->headerText.push_back(value);
  }
  for (const std::string& text : transfer->headerText) transfer->headers.push_back(text.c_str());
  transfer->headers.push_back(nullptr);

  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::snprintf(attr.requestMethod, sizeof attr.requestMethod, "%s", r.method_.c_str());
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.userData = transfer.get();
  attr.onsuccess = &HttpTransferHooks::Success;
  attr.onerror = &HttpTransferHooks::Error;
  attr.onprogress = &HttpTransferHooks::Progress;
  attr.requestHeaders = transfer->headers.data();
  if (r.timeoutSeconds_ > 0) attr.timeoutMSecs = static_cast<unsigned long>(r.timeoutSeconds_ * 1000.0);
  const bool sendsBody = (r.hasBody_ || r.method_ == "POST") && r.method_ != "GET" && r.method_ != "HEAD";
  if (sendsBody) {
    // The body stays in the request, which outlives the transfer.
    attr.requestData = r.body_.data();
    attr.requestDataSize = r.body_.size();
  }
  Transfer* held = transfer.release();
  r.headerList_ = held;
  emscripten_fetch_t* fetch = emscripten_fetch(&attr, r.url_.c_str());
  if (fetch == nullptr) {
    Release(r);
    error = "Cannot start request";
    return false;
  }
  r.easy_ = fetch;
  return true;
}

void HttpClient::Release(HttpRequest& r) {
  if (r.easy_ != nullptr) {
    // Closing a transfer that still runs aborts it; its callbacks are not called after this.
    emscripten_fetch_close(static_cast<emscripten_fetch_t*>(r.easy_));
    r.easy_ = nullptr;
  }
  delete HttpTransferHooks::Held(r);
  r.headerList_ = nullptr;
  r.client_ = nullptr;
}

void HttpClient::Finish(Entry& entry, int outcome) {
  HttpRequest& r = *entry.request;
  std::string detail = r.errorBuffer_[0] != '\0' ? std::string(r.errorBuffer_) : std::string();
  Release(r);
  if (r.abortRequested_) {
    r.result_ = HttpResult::ConnectionError;
    r.error_ = "Request aborted";
    return;
  }
  switch (outcome) {
    case kDone:
      SetAnswered(r);
      return;
    case kTooLarge:
      r.response_.clear();
      r.result_ = HttpResult::DataProcessingError;
      r.error_ = fmt::format("Response larger than {} bytes", r.maxResponseBytes_);
      return;
    case kTimedOut:
      r.result_ = HttpResult::ConnectionError;
      r.error_ = "Request timeout";
      return;
    default:
      if (IsHttpUrl(r.url_) && r.responseCode_ >= 400) {
        SetErrorStatus(r);
        return;
      }
      // No answer: refused, unreachable, refused by the browser's cross-origin rules, or a file that is missing.
      r.result_ = HttpResult::ConnectionError;
      r.error_ = detail.empty() ? "Couldn't connect to server" : detail;
      return;
  }
}

void HttpClient::Advance() {
  const double now = emscripten_get_now();
  const double stallMs = static_cast<double>(options_.stallTimeoutSeconds) * 1000.0;
  for (size_t i = 0; i < active_.size();) {
    HttpRequest& r = *active_[i].request;
    Transfer* t = HttpTransferHooks::Held(r);
    int outcome = t != nullptr ? t->outcome : kFailed;
    if (r.abortRequested_) outcome = kFailed;
    // The browser's own time-out covers a whole request only when one is set; a transfer that hears nothing
    // for the stall time fails here, as the desktop's does.
    if (outcome == kRunning && t != nullptr && stallMs > 0 && now - t->lastActivityMs > stallMs) outcome = kTimedOut;
    if (outcome != kRunning) {
      MoveToFinished(i, outcome);
    } else {
      ++i;
    }
  }
}

// A page cannot block: transfers advance between animation frames, whatever the caller waits for.
void HttpClient::WaitForActivity(int) {}

}  // namespace sky

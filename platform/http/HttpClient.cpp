/*
 * Carries requests over libcurl's multi interface. Start sets up one easy handle for a request and
 * adds it to multi_; Advance then lets curl_multi_perform move the transfers, while the hooks
 * write headers, body and sizes into the request. A transfer that ended or was aborted goes
 * through MoveToFinished to Finish, which turns the CURLcode into the request's result and gives
 * the handle back through Release. Between Start and Release the request must stay alive at the
 * same address, because libcurl holds pointers into it.
 */
#include "platform/http/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/http/FileUrl.h"

namespace sky {

namespace {

bool IsSupportedUrl(std::string_view url) { return IsHttpUrl(url) || IsFileUrl(url); }

// Header names compare without regard to case, so a caller's "content-type" counts as
// "Content-Type". The size test comes first because std::equal is given no end for the second
// range.
bool HasHeader(const HttpHeaders& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(), [&](const auto& h) {
    return h.first.size() == name.size() &&
           std::equal(name.begin(), name.end(), h.first.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
  });
}

}  // namespace

// Callbacks that libcurl calls from inside curl_multi_perform (so on the main thread, within Pump). They only
// record data; game callbacks run later in Pump, once libcurl has returned.
struct HttpTransferHooks {
  static size_t Body(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<HttpRequest*>(user);
    size_t bytes = size * count;
    // Checked before the append, so a chunk that would pass the limit is not stored at all: with a
    // limit of 100 and 90 bytes held, 20 more make 110 and stop the transfer. overflowed_ lets
    // Finish tell this from other write errors.
    if (r->response_.size() + bytes > r->maxResponseBytes_) {
      r->overflowed_ = true;
      return 0;  // makes libcurl stop with CURLE_WRITE_ERROR
    }
    r->response_.append(data, bytes);
    // The view points into libcurl's buffer and holds only during this call; an observer that
    // needs the bytes later must copy them.
    if (r->bodyObserver_) r->bodyObserver_(std::string_view(data, bytes));
    return bytes;
  }

  static size_t Header(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<HttpRequest*>(user);
    size_t bytes = size * count;
    std::string_view line(data, bytes);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.substr(0, 5) == "HTTP/") {
      // A new status line: an interim answer (100 Continue) or a redirect came before; keep only the last.
      r->responseHeaders_.clear();
      r->statusLine_ = std::string(line);
      return bytes;
    }
    size_t colon = line.find(':');
    // The blank line that ends the headers has no colon and is skipped here. The full count is
    // still returned, as anything less would make libcurl fail the transfer.
    if (colon == std::string_view::npos || colon == 0) return bytes;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    r->responseHeaders_.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    return bytes;
  }

  static int Progress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t) {
    auto* r = static_cast<HttpRequest*>(user);
    if (dlTotal > 0) {
      r->expectedBytes_ = static_cast<uint64_t>(dlTotal);
      // Reserving the announced size once spares the body repeated reallocation. An announced size
      // above the limit reserves nothing, so a header alone cannot claim that memory.
      if (r->response_.capacity() < r->expectedBytes_ && r->expectedBytes_ <= r->maxResponseBytes_) {
        r->response_.reserve(r->expectedBytes_);
      }
    }
    // A nonzero return makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK.
    return r->abortRequested_ ? 1 : 0;
  }
};

HttpClient::HttpClient(HttpClientOptions options) : options_(std::move(options)) {
  // The library's global setup is for the whole process, so it runs once however many clients are
  // made.
  static std::once_flag globalInit;
  std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  multi_ = curl_multi_init();
  if (multi_ == nullptr) Log::Error("HTTP: curl_multi_init failed; requests will fail");
}

HttpClient::~HttpClient() {
  // Must come before the cleanup: it releases each active request, which takes its easy handle off
  // multi_ while multi_ still exists.
  AbandonActive();
  if (multi_ != nullptr) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

bool HttpClient::Start(HttpRequest& r, std::string& error) {
  if (multi_ == nullptr) {
    error = "HTTP client unavailable";
    return false;
  }
  if (!IsSupportedUrl(r.url_)) {
    error = "Unsupported URL";
    return false;
  }
  CURL* easy = curl_easy_init();
  if (easy == nullptr) {
    error = "Cannot create request";
    return false;
  }
  r.easy_ = easy;
  r.client_ = this;
  r.sent_ = true;
  // Finish takes an empty buffer to mean that libcurl left no detail, so text from before must not
  // remain.
  r.errorBuffer_[0] = '\0';

  curl_easy_setopt(easy, CURLOPT_URL, r.url_.c_str());
  // Advance reads this pointer back to find which entry a finished handle belongs to.
  curl_easy_setopt(easy, CURLOPT_PRIVATE, &r);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, r.errorBuffer_);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
  // A server may redirect to another web address, never to a local file.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(options_.maxRedirects));
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options_.caBundlePath.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, options_.caBundlePath.c_str());
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, options_.connectTimeoutMs);
  // Together with the next option: a transfer slower than one byte a second for the whole stall
  // time ends with CURLE_OPERATION_TIMEDOUT.
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, options_.stallTimeoutSeconds);
  // Seconds become milliseconds, so 2.5 gives 2500; zero or less sets no total limit.
  if (r.timeoutSeconds_ > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeoutSeconds_ * 1000.0));
  curl_easy_setopt(easy, CURLOPT_USERAGENT, options_.userAgent.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpTransferHooks::Body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &r);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpTransferHooks::Header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &r);
  // libcurl leaves the progress callback uncalled by default; without this, neither expectedBytes_
  // nor an abort during a transfer would get through.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &HttpTransferHooks::Progress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &r);

  if (r.method_ == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (r.method_ == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else {
    // POST needs no name here because setting the post fields below selects it. For another
    // method, such as PUT, this replaces only the verb that libcurl writes.
    if (r.method_ != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, r.method_.c_str());
  }
  bool sendsBody = r.hasBody_ || r.method_ == "POST";
  if (sendsBody && r.method_ != "GET" && r.method_ != "HEAD") {
    // The explicit size lets the body hold zero bytes. libcurl does not copy the data, so body_
    // must not change until Release.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body_.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.body_.data());
  }

  curl_slist* list = nullptr;
  for (const auto& [name, value] : r.requestHeaders_) {
    // "Name;" is libcurl's way to send a header with an empty value ("Name:" would delete it).
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    list = curl_slist_append(list, line.c_str());
  }
  // libcurl would label a raw body as a urlencoded form; the caller's body has no type unless they give one.
  if (sendsBody && !HasHeader(r.requestHeaders_, "Content-Type")) list = curl_slist_append(list, "Content-Type:");
  // Stored before the handle is added, so that Release frees the list on failure too. libcurl uses
  // the list in place, so it has to last as long as the handle.
  r.headerList_ = list;
  if (list != nullptr) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

  if (curl_multi_add_handle(static_cast<CURLM*>(multi_), easy) != CURLM_OK) {
    Release(r);
    error = "Cannot start request";
    return false;
  }
  return true;
}

// The handle leaves multi_ before it is cleaned up, and the header list it points to is freed
// last. The null checks let a repeated call pass without freeing anything twice.
void HttpClient::Release(HttpRequest& r) {
  if (r.easy_ != nullptr) {
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(r.easy_));
    curl_easy_cleanup(static_cast<CURL*>(r.easy_));
    r.easy_ = nullptr;
  }
  if (r.headerList_ != nullptr) {
    curl_slist_free_all(static_cast<curl_slist*>(r.headerList_));
    r.headerList_ = nullptr;
  }
  r.client_ = nullptr;
}

// Reads the status and error text while the handle still exists, then releases it and settles the
// result. The order of the tests matters: an abort wins over whatever code the transfer ended
// with.
void HttpClient::Finish(Entry& entry, int curlCode) {
  HttpRequest& r = *entry.request;
  auto code = static_cast<CURLcode>(curlCode);
  if (r.easy_ != nullptr) {
    long status = 0;
    curl_easy_getinfo(static_cast<CURL*>(r.easy_), CURLINFO_RESPONSE_CODE, &status);
    r.responseCode_ = status;
  }
  std::string detail = r.errorBuffer_[0] != '\0' ? std::string(r.errorBuffer_) : std::string(curl_easy_strerror(code));
  Release(r);

  if (r.abortRequested_) {
    r.result_ = HttpResult::ConnectionError;
    r.error_ = "Request aborted";
    return;
  }
  if (code == CURLE_OK) {
    // libcurl reports a 404 as CURLE_OK, since it delivered an answer, so error statuses are
    // sorted out here.
    if (IsHttpUrl(r.url_) && r.responseCode_ >= 400) {
      SetErrorStatus(r);
      return;
    }
    SetAnswered(r);
    return;
  }
  // Tested before the switch because an overflow arrives as CURLE_WRITE_ERROR and would otherwise
  // get libcurl's general text.
  if (r.overflowed_) {
    r.result_ = HttpResult::DataProcessingError;
    r.error_ = fmt::format("Response larger than {} bytes", r.maxResponseBytes_);
    return;
  }
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      r.result_ = HttpResult::ConnectionError;
      r.error_ = "Request timeout";
      return;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_PARTIAL_FILE:
      r.result_ = HttpResult::ProtocolError;
      break;
    case CURLE_WRITE_ERROR:
      r.result_ = HttpResult::DataProcessingError;
      break;
    default:
      // Refused, unresolved, unreachable, reset, TLS and certificate failures, unreadable files.
      r.result_ = HttpResult::ConnectionError;
      break;
  }
  r.error_ = detail;
}

void HttpClient::WaitForActivity(int timeoutMs) {
  if (active_.empty() || multi_ == nullptr) return;
  curl_multi_poll(static_cast<CURLM*>(multi_), nullptr, 0, timeoutMs, nullptr);
}

void HttpClient::Advance() {
  for (size_t i = 0; i < active_.size();) {
    if (active_[i].request->abortRequested_) {
      // This erases entry i and the next one slides into its place, so i moves on only when an
      // entry is kept.
      MoveToFinished(i, CURLE_ABORTED_BY_CALLBACK);
    } else {
      ++i;
    }
  }

  if (!active_.empty()) {
    CURLM* multi = static_cast<CURLM*>(multi_);
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      HttpRequest* done = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &done);
      // Copied now because MoveToFinished releases the easy handle, after which `message` may no
      // longer be read.
      CURLcode code = message->data.result;
      for (size_t i = 0; i < active_.size(); ++i) {
        if (active_[i].request.get() == done) {
          MoveToFinished(i, code);
          break;
        }
      }
    }
  }
}

}  // namespace sky

#include "platform/http/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include <fmt/format.h>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/http/HttpPumpSystem.h"

namespace sky {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

bool IsHttpUrl(std::string_view url) { return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://"); }

bool IsSupportedUrl(std::string_view url) { return IsHttpUrl(url) || StartsWithNoCase(url, "file://"); }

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
    if (r->response_.size() + bytes > r->maxResponseBytes_) {
      r->overflowed_ = true;
      return 0;  // makes libcurl stop with CURLE_WRITE_ERROR
    }
    r->response_.append(data, bytes);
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
      if (r->response_.capacity() < r->expectedBytes_ && r->expectedBytes_ <= r->maxResponseBytes_) {
        r->response_.reserve(r->expectedBytes_);
      }
    }
    return r->abortRequested_ ? 1 : 0;
  }
};

HttpClient::HttpClient(HttpClientOptions options) : options_(std::move(options)) {
  static std::once_flag globalInit;
  std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  multi_ = curl_multi_init();
  if (multi_ == nullptr) Log::Error("HTTP: curl_multi_init failed; requests will fail");
}

HttpClient::~HttpClient() {
  for (Entry& e : active_) {
    e.request->result_ = HttpResult::ConnectionError;
    e.request->error_ = "HTTP client shut down";
    Release(*e.request);
  }
  active_.clear();
  if (multi_ != nullptr) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

HttpClient& HttpClient::Shared() {
  static HttpClient client;
  return client;
}

void HttpClient::Send(std::shared_ptr<HttpRequest> request, Completion onDone) {
  SendFrom(std::move(request), std::move(onDone), Engine::CurrentId());
}

void HttpClient::SendShared(std::shared_ptr<HttpRequest> request, Completion onDone) {
  SendFrom(std::move(request), std::move(onDone), 0);
}

void HttpClient::SendFrom(std::shared_ptr<HttpRequest> request, Completion onDone, uint64_t engine) {
  if (!request) {
    Log::Error("HTTP: Send without a request");
    return;
  }
  if (this == &Shared() && Engine::HasCurrent()) Engine::Current().GetOrAddSystem<HttpPumpSystem>();
  std::string error;
  if (request->isDone()) {
    // Aborted before it was sent: report that outcome as usual.
  } else if (request->sent_) {
    // The first send still owns the request and its callback; this one is dropped.
    Log::Error(fmt::format("HTTP: request for {} was sent twice; the second send is refused", request->url()));
    return;
  } else if (!Start(*request, error)) {
    Log::Error(fmt::format("HTTP: cannot send {}: {}", request->url(), error));
    request->result_ = HttpResult::ConnectionError;
    request->error_ = error;
    request->sent_ = true;
  } else {
    active_.push_back({std::move(request), std::move(onDone), engine});
    return;
  }
  rejected_.push_back({std::move(request), std::move(onDone), engine});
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
  r.errorBuffer_[0] = '\0';

  curl_easy_setopt(easy, CURLOPT_URL, r.url_.c_str());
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
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, options_.stallTimeoutSeconds);
  if (r.timeoutSeconds_ > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeoutSeconds_ * 1000.0));
  curl_easy_setopt(easy, CURLOPT_USERAGENT, options_.userAgent.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpTransferHooks::Body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &r);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpTransferHooks::Header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &r);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &HttpTransferHooks::Progress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &r);

  if (r.method_ == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (r.method_ == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else {
    if (r.method_ != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, r.method_.c_str());
  }
  bool sendsBody = r.hasBody_ || r.method_ == "POST";
  if (sendsBody && r.method_ != "GET" && r.method_ != "HEAD") {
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
  r.headerList_ = list;
  if (list != nullptr) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

  if (curl_multi_add_handle(static_cast<CURLM*>(multi_), easy) != CURLM_OK) {
    Release(r);
    error = "Cannot start request";
    return false;
  }
  return true;
}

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
    if (IsHttpUrl(r.url_) && r.responseCode_ >= 400) {
      r.result_ = HttpResult::ProtocolError;
      r.error_ = r.statusLine_.empty() ? fmt::format("HTTP/1.1 {}", r.responseCode_) : r.statusLine_;
      return;
    }
    r.expectedBytes_ = r.response_.size();
    r.result_ = HttpResult::Success;
    if (r.processor_) {
      std::string error;
      if (!r.processor_(r, error)) {
        r.result_ = HttpResult::DataProcessingError;
        r.error_ = error.empty() ? "Response could not be processed" : error;
      }
    }
    return;
  }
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

void HttpClient::MoveToFinished(size_t index, int curlCode) {
  Finish(active_[index], curlCode);
  finished_.push_back(std::move(active_[index]));
  active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(index));
}

void HttpClient::WaitForActivity(int timeoutMs) {
  if (active_.empty() || multi_ == nullptr) return;
  curl_multi_poll(static_cast<CURLM*>(multi_), nullptr, 0, timeoutMs, nullptr);
}

void HttpClient::Pump() {
  if (active_.empty() && rejected_.empty() && finished_.empty()) return;
  if (pumping_) {
    Log::Error("HTTP: Pump called from inside a request callback; ignored");
    return;
  }
  pumping_ = true;

  for (Entry& e : rejected_) finished_.push_back(std::move(e));
  rejected_.clear();

  for (size_t i = 0; i < active_.size();) {
    if (active_[i].request->abortRequested_) {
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
      CURLcode code = message->data.result;
      for (size_t i = 0; i < active_.size(); ++i) {
        if (active_[i].request.get() == done) {
          MoveToFinished(i, code);
          break;
        }
      }
    }
  }

  const uint64_t here = Engine::CurrentId();
  // Callbacks may send new requests (appended to active_) or abort others (only flagged), so walk by index.
  for (size_t i = 0; i < active_.size(); ++i) {
    if (active_[i].engine != 0 && active_[i].engine != here) continue;
    HttpRequest* r = active_[i].request.get();
    float progress = r->downloadProgress();
    if (r->onProgress_ && progress > r->reportedProgress_) {
      r->reportedProgress_ = progress;
      auto keep = active_[i].request;
      r->onProgress_(*r, progress);
    }
  }

  reporting_.swap(finished_);
  for (Entry& e : reporting_) {
    if (!e.request) continue;
    if (e.engine != 0 && e.engine != here) {
      // Another engine's request: it hears of it when it pumps. One that has ended hears nothing.
      if (Engine::IsLive(e.engine)) finished_.push_back(std::move(e));
      continue;
    }
    HttpRequest& r = *e.request;
    if (r.result_ == HttpResult::Success && r.onProgress_ && r.reportedProgress_ < 1.0f) {
      r.reportedProgress_ = 1.0f;
      r.onProgress_(r, 1.0f);
    }
    if (e.onDone) e.onDone(r);
  }
  reporting_.clear();
  pumping_ = false;
}

}  // namespace sky

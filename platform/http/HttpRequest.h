// One web request: what to send (method, URL, headers, body, limits) and, once an HttpClient has run it,
// what came back (outcome, status, headers, body bytes, error text, progress). A request is sent once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sky {

class HttpClient;
class HttpForm;
struct HttpTransferHooks;

// The outcome of a request; callers treat anything but Success as failure.
enum class HttpResult : int32_t {
  InProgress = 0,
  Success = 1,
  ConnectionError = 2,     // no answer: refused, unreachable, timed out, aborted, certificate rejected
  ProtocolError = 3,       // an answer with an HTTP error status, or a malformed answer
  DataProcessingError = 4  // an answer the response processor refused (bad bundle, too large, ...)
};

const char* HttpResultName(HttpResult result);

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

class HttpRequest {
 public:
  // Runs once, when the request has finished successfully and before its completion callback; returning
  // false turns the outcome into DataProcessingError with `error` as the error text.
  using Processor = std::function<bool(HttpRequest& request, std::string& error)>;
  using ProgressCallback = std::function<void(HttpRequest& request, float progress)>;
  // Sees each piece of the body as it arrives (inside HttpClient::Pump), for work that can go along with the
  // transfer instead of over the whole body at the end (a digest, say).
  using BodyObserver = std::function<void(std::string_view piece)>;

  static std::shared_ptr<HttpRequest> Create(std::string url, std::string method = "GET");

  HttpRequest(std::string url, std::string method);
  ~HttpRequest();
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  // --- before sending ---
  // Replaces a header of the same name (names compare case-insensitively), keeping its place; otherwise
  // appends. Names must be tokens and values may not hold CR, LF or NUL: a bad pair is logged and dropped.
  bool SetRequestHeader(std::string_view name, std::string_view value);
  void SetBody(std::string bytes);
  void SetBody(const std::vector<uint8_t>& bytes);
  // Sets the body and the form's Content-Type.
  void SetForm(const HttpForm& form);
  // Whole-request time-out in seconds; 0 leaves only the client's stall guard.
  void SetTimeoutSeconds(double seconds) { timeoutSeconds_ = seconds; }
  // The response body may not exceed this many bytes (the transfer stops with DataProcessingError).
  void SetMaxResponseBytes(uint64_t bytes) { maxResponseBytes_ = bytes; }
  void SetProcessor(Processor processor) { processor_ = std::move(processor); }
  void SetBodyObserver(BodyObserver observer) { bodyObserver_ = std::move(observer); }
  // Called from HttpClient::Pump whenever the download fraction has grown.
  void SetOnProgress(ProgressCallback callback) { onProgress_ = std::move(callback); }

  // Stops the request. Its completion callback runs on the next Pump with ConnectionError, "Request aborted".
  void Abort();

  // --- what to send ---
  const std::string& url() const { return url_; }
  const std::string& method() const { return method_; }
  const HttpHeaders& requestHeaders() const { return requestHeaders_; }
  const std::string& body() const { return body_; }
  bool hasBody() const { return hasBody_; }
  double timeoutSeconds() const { return timeoutSeconds_; }

  // --- outcome ---
  bool isDone() const { return result_ != HttpResult::InProgress; }
  bool wasSent() const { return sent_; }
  HttpResult result() const { return result_; }
  // The HTTP status; 0 when there was no HTTP answer (connection errors, file: URLs).
  long responseCode() const { return responseCode_; }
  const std::string& error() const { return error_; }
  // Fraction of the body received: 0..1 while the size is known, 0 while it is not, 1 once done.
  float downloadProgress() const;
  uint64_t downloadedBytes() const { return response_.size(); }
  const std::string& text() const { return response_; }
  const std::string& data() const { return response_; }
  // Moves the body out (for large downloads that the caller keeps).
  std::string TakeData() { return std::move(response_); }
  const HttpHeaders& responseHeaders() const { return responseHeaders_; }
  // Empty when absent.
  std::string GetResponseHeader(std::string_view name) const;

 private:
  friend class HttpClient;
  friend struct HttpTransferHooks;

  std::string url_;
  std::string method_;
  HttpHeaders requestHeaders_;
  std::string body_;
  bool hasBody_ = false;
  double timeoutSeconds_ = 0;
  uint64_t maxResponseBytes_ = 512ull * 1024 * 1024;
  Processor processor_;
  BodyObserver bodyObserver_;
  ProgressCallback onProgress_;

  // Filled by HttpClient.
  HttpClient* client_ = nullptr;
  void* easy_ = nullptr;
  void* headerList_ = nullptr;
  char errorBuffer_[256] = {};
  std::string statusLine_;
  bool sent_ = false;
  bool abortRequested_ = false;
  bool overflowed_ = false;
  HttpResult result_ = HttpResult::InProgress;
  long responseCode_ = 0;
  std::string error_;
  std::string response_;
  HttpHeaders responseHeaders_;
  uint64_t expectedBytes_ = 0;  // from the transfer, 0 while unknown
  // Bytes a transfer has received while it holds the body elsewhere until the end (the browser's fetch).
  uint64_t receivedBytes_ = 0;
  float reportedProgress_ = 0;
};

}  // namespace sky

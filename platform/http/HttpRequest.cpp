/*
 * Keeps the state of one web request on both sides of sending. The header and body setters work
 * until sent_ is set and afterwards only log, while the readers compute from the result, headers
 * and byte counts that HttpClient fills in as a friend. No transfer happens here: Abort either
 * settles an unsent request or raises a flag for the client.
 */
#include "platform/http/HttpRequest.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/http/HttpForm.h"

namespace sky {

namespace {
// The size check comes first because std::equal takes no end for b and would read past a shorter
// one. The casts keep tolower defined for bytes above 127.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// "X-Id" passes, while "X Id", "X:" and an empty name fail.
bool IsHeaderName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = std::isalnum(static_cast<unsigned char>(c)) || (c != '\0' && std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos);
    if (!ok) return false;
  }
  return true;
}
}  // namespace

const char* HttpResultName(HttpResult result) {
  switch (result) {
    case HttpResult::InProgress: return "InProgress";
    case HttpResult::Success: return "Success";
    case HttpResult::ConnectionError: return "ConnectionError";
    case HttpResult::ProtocolError: return "ProtocolError";
    case HttpResult::DataProcessingError: return "DataProcessingError";
  }
  return "Unknown";
}

std::shared_ptr<HttpRequest> HttpRequest::Create(std::string url, std::string method) {
  return std::make_shared<HttpRequest>(std::move(url), std::move(method));
}

HttpRequest::HttpRequest(std::string url, std::string method) : url_(std::move(url)), method_(std::move(method)) {}

HttpRequest::~HttpRequest() = default;

bool HttpRequest::SetRequestHeader(std::string_view name, std::string_view value) {
  // A line break in a header would let a caller's data start a header or a request of its own.
  bool valueOk = value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
  if (!IsHeaderName(name) || !valueOk) {
    Log::Error(fmt::format("HTTP: refused request header \"{}\" for {}", name, url_));
    return false;
  }
  if (sent_) {
    Log::Error(fmt::format("HTTP: header \"{}\" set after {} was sent; ignored", name, url_));
    return false;
  }
  // Only the value is overwritten: setting "content-type" after "Content-Type" keeps the first
  // spelling.
  for (auto& [key, current] : requestHeaders_) {
    if (EqualsNoCase(key, name)) {
      current = std::string(value);
      return true;
    }
  }
  requestHeaders_.emplace_back(std::string(name), std::string(value));
  return true;
}

void HttpRequest::SetBody(std::string bytes) {
  // libcurl reads the body in place while the request is in flight.
  if (sent_) {
    Log::Error(fmt::format("HTTP: body set after {} was sent; ignored", url_));
    return;
  }
  body_ = std::move(bytes);
  hasBody_ = true;
}

void HttpRequest::SetBody(const std::vector<uint8_t>& bytes) { SetBody(std::string(bytes.begin(), bytes.end())); }

// Body and header come from the same form because a multipart body can only be split with the
// boundary it was written with.
void HttpRequest::SetForm(const HttpForm& form) {
  SetBody(form.Encode());
  SetRequestHeader("Content-Type", form.ContentType());
}

// A finished request keeps its outcome. An unsent one is finished on the spot; a sent one stays
// InProgress until the client acts on the flag.
void HttpRequest::Abort() {
  if (isDone()) return;
  if (!sent_) {
    result_ = HttpResult::ConnectionError;
    error_ = "Request aborted";
    return;
  }
  abortRequested_ = true;
}

float HttpRequest::downloadProgress() const {
  if (isDone()) return 1.0f;
  if (expectedBytes_ == 0) return 0.0f;
  // response_ stays empty while a transfer holds the body elsewhere, so the larger count is used:
  // 300 of 1200 bytes gives 0.25.
  const uint64_t received = std::max<uint64_t>(response_.size(), receivedBytes_);
  return std::min(1.0f, static_cast<float>(static_cast<double>(received) / static_cast<double>(expectedBytes_)));
}

std::string HttpRequest::GetResponseHeader(std::string_view name) const {
  // If a name occurs more than once, the first value is returned.
  for (const auto& [key, value] : responseHeaders_) {
    if (EqualsNoCase(key, name)) return value;
  }
  return {};
}

}  // namespace sky

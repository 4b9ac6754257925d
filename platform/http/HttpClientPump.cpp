// The parts of the HTTP client that every transport shares: sending, and the once-a-frame Pump that reports
// progress and completions. The transports (libcurl's on the desktop, the browser's fetch in a page) supply
// Start, Release, Finish and Advance.
#include <fmt/format.h>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/http/HttpClient.h"
#include "platform/http/HttpPumpSystem.h"

namespace sky {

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

void HttpClient::AbandonActive() {
  for (Entry& e : active_) {
    e.request->result_ = HttpResult::ConnectionError;
    e.request->error_ = "HTTP client shut down";
    Release(*e.request);
  }
  active_.clear();
}

void HttpClient::MoveToFinished(size_t index, int outcome) {
  Finish(active_[index], outcome);
  finished_.push_back(std::move(active_[index]));
  active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(index));
}

void HttpClient::SetAnswered(HttpRequest& r) {
  r.expectedBytes_ = r.response_.size();
  r.result_ = HttpResult::Success;
  if (r.processor_) {
    std::string error;
    if (!r.processor_(r, error)) {
      r.result_ = HttpResult::DataProcessingError;
      r.error_ = error.empty() ? "Response could not be processed" : error;
    }
  }
}

void HttpClient::SetErrorStatus(HttpRequest& r) {
  r.result_ = HttpResult::ProtocolError;
  r.error_ = r.statusLine_.empty() ? fmt::format("HTTP/1.1 {}", r.responseCode_) : r.statusLine_;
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

  Advance();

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

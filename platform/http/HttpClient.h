// The game's HTTP client: libcurl's multi interface on the desktop (the browser's fetch in a page), driven by
// Pump() once a frame on the main thread. Transfers advance only inside Pump, and every progress and completion
// callback runs from it, so game code never sees another thread. http, https and file URLs share the one path
// (file: serves installed content). Certificates are always checked; a private CA bundle can be added for our
// own dev hosts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/http/HttpRequest.h"

namespace sky {

struct HttpClientOptions {
  long connectTimeoutMs = 15000;
  // A transfer that receives nothing for this long fails as a time-out; requests have no total limit unless
  // they set one, so big downloads on slow links still finish.
  long stallTimeoutSeconds = 60;
  int maxRedirects = 8;
  // A PEM bundle to trust instead of the system's certificate store (our own dev hosts); empty for the system's.
  std::string caBundlePath;
  std::string userAgent = "Skyvane/0.1";
};

class HttpClient {
 public:
  using Completion = std::function<void(HttpRequest& request)>;

  explicit HttpClient(HttpClientOptions options = {});
  // Requests still in flight are stopped without calling their callbacks (their owners may be gone).
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The client the engine pumps each frame.
  static HttpClient& Shared();

  // Starts `request`. `onDone` runs from a later Pump once the request is done, whatever the outcome — also
  // when it could not start (bad URL), so a caller always hears back exactly once. Sending a request that is
  // already in flight is refused with a log line; the first send keeps its callback.
  // `onDone` runs while the engine that sent the request pumps (never in another engine), and not at all once
  // that engine has ended.
  void Send(std::shared_ptr<HttpRequest> request, Completion onDone);
  // The same for work that belongs to no engine in particular (a download shared by several engines' asks):
  // `onDone` runs in whichever engine pumps next.
  void SendShared(std::shared_ptr<HttpRequest> request, Completion onDone);
  // Advances transfers, then reports progress and completions. Costs nothing when no request is in flight.
  void Pump();
  // Blocks until a transfer in flight has something to do, or `timeoutMs` passes: for a headless loop (a
  // benchmark, a tool) with nothing else to do between pumps. Returns at once when nothing is in flight.
  void WaitForActivity(int timeoutMs);

  size_t inFlight() const { return active_.size(); }
  bool idle() const { return active_.empty() && rejected_.empty() && finished_.empty(); }

 private:
  struct Entry {
    std::shared_ptr<HttpRequest> request;
    Completion onDone;
    // The engine that sent it (Engine::id): its callbacks run while that engine pumps, or not at all once it
    // has ended. 0 for a request sent with no engine running.
    uint64_t engine = 0;
  };

  void SendFrom(std::shared_ptr<HttpRequest> request, Completion onDone, uint64_t engine);
  // Stops every request in flight as the client goes, without calling back.
  void AbandonActive();
  bool Start(HttpRequest& request, std::string& error);
  void Finish(Entry& entry, int outcome);
  void Release(HttpRequest& request);
  // `outcome` is the transport's own code (a CURLcode on the desktop).
  void MoveToFinished(size_t index, int outcome);
  // The outcomes every transport reports alike: an answer the request's processor may still refuse, and an
  // HTTP error status (kept with its body).
  static void SetAnswered(HttpRequest& request);
  static void SetErrorStatus(HttpRequest& request);
  // The transport's part of Pump: moves the transfers that have ended (or were aborted) to finished_.
  void Advance();

  HttpClientOptions options_;
  void* multi_ = nullptr;
  std::vector<Entry> active_;
  std::vector<Entry> rejected_;  // never started; reported on the next Pump
  // Reused each Pump so a steady frame does not allocate.
  std::vector<Entry> finished_;
  std::vector<Entry> reporting_;
  bool pumping_ = false;
};

}  // namespace sky

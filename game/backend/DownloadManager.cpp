/*
 * Shares a fixed number of slots among downloads. StartDownload ties the content's OnReqComplete
 * to ReleaseSlot, then begins it or puts it at the back of the waiting line. When a transfer ends,
 * the content's routine calls ReleaseSlot, which removes it and begins the one at the front.
 */
#include "game/backend/DownloadManager.h"

#include <algorithm>

#include <fmt/format.h>

namespace skyvane {

void DownloadManager::Awake() {
  if (DownloadManager* existing = Current(); existing && existing != this) {
    sky::DestroyImmediate(gameObject());
    return;
  }
  SetInstance(this);
  sky::DontDestroyOnLoad(gameObject());
  // With no slot nothing would ever start.
  if (queueBufferSize < 1) {
    sky::Log::Warning(fmt::format("DownloadManager: a queue of {} slots cannot download; it keeps one", queueBufferSize));
  }
}

void DownloadManager::StartDownload(std::shared_ptr<DownloadContent> content) {
  if (!content) return;
  sky::Ref<DownloadManager> self(this);
  // Replaces any OnReqComplete the caller had set. The queue is looked up again at the call, so a
  // queue that is gone is skipped.
  content->OnReqComplete = [self](DownloadContent& done) {
    if (DownloadManager* queue = self.Get()) queue->ReleaseSlot(done);
  };
  if (OnGoingRequests() < Slots()) {
    Begin(content);
  } else {
    pendingRequests.push_back(std::move(content));
  }
}

void DownloadManager::Begin(const std::shared_ptr<DownloadContent>& content) {
  // Listed before its routine starts, so ReleaseSlot finds the entry however soon the routine
  // ends.
  onGoingRequest.push_back(content);
  StartCoroutine(content->StartDownload(content));
}

void DownloadManager::ReleaseSlot(DownloadContent& content) {
  auto it = std::find_if(onGoingRequest.begin(), onGoingRequest.end(),
                         [&](const std::shared_ptr<DownloadContent>& c) { return c.get() == &content; });
  // Held here until the end of this call: the routine that called us still runs inside it.
  std::shared_ptr<DownloadContent> finished;
  if (it != onGoingRequest.end()) {
    finished = *it;
    onGoingRequest.erase(it);
  }
  // With 10 slots full and 3 waiting, one release leaves 9 in flight, so one waiting download
  // begins: 10 in flight, 2 waiting.
  if (pendingRequests.empty() || OnGoingRequests() >= Slots()) return;
  std::shared_ptr<DownloadContent> next = std::move(pendingRequests.front());
  pendingRequests.pop_front();
  Begin(next);
  sky::Log::Info(kAddedFromPending);
}

}  // namespace skyvane

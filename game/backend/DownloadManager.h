// The avatar content queue: at most `queueBufferSize` downloads in flight, the rest waiting first in first
// out; a download's slot goes to the next waiting one as soon as its transfer ends, before its result is
// handled. One per run of the program, kept across scene loads; a later one removes its own object.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "game/backend/DownloadContent.h"
#include "game/core/SingletonComponent.h"

namespace skyvane {

class DownloadManager : public SingletonComponent<DownloadManager> {
 public:
  std::deque<std::shared_ptr<DownloadContent>> pendingRequests;
  std::vector<std::shared_ptr<DownloadContent>> onGoingRequest;
  int32_t queueBufferSize = 10;

  int32_t OnGoingRequests() const { return static_cast<int32_t>(onGoingRequest.size()); }
  int32_t PendingRequests() const { return static_cast<int32_t>(pendingRequests.size()); }

  // Starts `content` now if a slot is free, otherwise queues it.
  void StartDownload(std::shared_ptr<DownloadContent> content);

  void Awake() override;
  void Fields(sky::FieldVisitor& v) override { v("queueBufferSize", queueBufferSize); }

  static constexpr const char* kAddedFromPending = "Added from pending";

 protected:
  friend struct sky::ComponentAccess;
  DownloadManager() = default;

 private:
  void Begin(const std::shared_ptr<DownloadContent>& content);
  void ReleaseSlot(DownloadContent& content);
  int32_t Slots() const { return queueBufferSize > 0 ? queueBufferSize : 1; }
};

}  // namespace skyvane

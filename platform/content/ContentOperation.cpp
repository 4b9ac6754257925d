#include "platform/content/ContentOperation.h"

namespace sky {

const char* AsyncOperationStatusName(AsyncOperationStatus status) {
  switch (status) {
    case AsyncOperationStatus::None: return "None";
    case AsyncOperationStatus::Succeeded: return "Succeeded";
    case AsyncOperationStatus::Failed: return "Failed";
  }
  return "Unknown";
}

void ContentOperation::OnCompleted(Callback callback) {
  if (!callback || released_) return;
  if (IsDone() && callbacksRun_) {
    callback(*this);
    return;
  }
  callbacks_.push_back(std::move(callback));
}

void ContentOperation::Release() {
  released_ = true;
  callbacks_.clear();
}

void ContentOperation::Complete(AsyncOperationStatus status, std::string error, int sceneHandle) {
  if (IsDone()) return;
  status_ = status;
  error_ = std::move(error);
  sceneHandle_ = sceneHandle;
  percent_ = 1.0f;
}

bool ContentOperation::RunCallbacks() {
  if (!IsDone() || callbacksRun_) return false;
  callbacksRun_ = true;
  // A callback may add another callback or release the handle; take the list first.
  std::vector<Callback> callbacks;
  callbacks.swap(callbacks_);
  for (Callback& c : callbacks) {
    if (released_) break;
    c(*this);
  }
  return true;
}

}  // namespace sky

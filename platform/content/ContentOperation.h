// The handle of an asynchronous content operation (catalogue load, dependency download, scene load), polled
// each frame: how far it is, whether it is done, how it ended, and a completion callback.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Scene.h"

namespace sky {

enum class AsyncOperationStatus : int32_t { None = 0, Succeeded = 1, Failed = 2 };

const char* AsyncOperationStatusName(AsyncOperationStatus status);

class ContentOperation {
 public:
  using Callback = std::function<void(ContentOperation& operation)>;

  explicit ContentOperation(std::string key) : key_(std::move(key)) {}

  // 0..1; 1 once done (also when it failed).
  float PercentComplete() const { return IsDone() ? 1.0f : percent_; }
  bool IsDone() const { return status_ != AsyncOperationStatus::None; }
  AsyncOperationStatus Status() const { return status_; }
  const std::string& Error() const { return error_; }
  const std::string& key() const { return key_; }
  // For scene loads: the loaded scene (invalid when none).
  int sceneHandle() const { return sceneHandle_; }
  Scene scene() const { return Scene(sceneHandle_); }

  // Runs once, from the content pump in the frame the operation completes; at once if it has completed.
  void OnCompleted(Callback callback);
  // The caller is done with the handle: unfinished work that nobody else waits for stops, and callbacks that
  // have not run yet never will. Downloaded files stay cached.
  void Release();
  bool released() const { return released_; }

  // Used by the content catalogue.
  void SetPercent(float percent) { percent_ = percent; }
  void Complete(AsyncOperationStatus status, std::string error, int sceneHandle = 0);
  // Runs the callbacks of a completed operation; returns false when there was nothing to run.
  bool RunCallbacks();

 private:
  std::string key_;
  float percent_ = 0;
  AsyncOperationStatus status_ = AsyncOperationStatus::None;
  std::string error_;
  int sceneHandle_ = 0;
  bool released_ = false;
  bool callbacksRun_ = false;
  std::vector<Callback> callbacks_;
};

using ContentOperationPtr = std::shared_ptr<ContentOperation>;

}  // namespace sky

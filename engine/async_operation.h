// An asynchronous operation the main thread can wait on: a web request, a bundle or scene load.
// Progress and completion change on the main thread only (workers hand their results over through
// MainThread or their own per-frame pump).
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace eng {

class AsyncOperation : public std::enable_shared_from_this<AsyncOperation> {
 public:
  virtual ~AsyncOperation() = default;

  bool isDone() const { return done_; }
  float progress() const { return progress_; }
  int priority = 0;

  // Scene loads: while false, the load stops at progress 0.9 and does not activate.
  bool allowSceneActivation() const { return allowActivation_; }
  void SetAllowSceneActivation(bool allow) { allowActivation_ = allow; }

  // Runs on the main thread when the operation completes (at once when it already has).
  void OnCompleted(std::function<void(AsyncOperation&)> callback);

  // For the operation's owner.
  void SetProgress(float p) { progress_ = p; }
  void Finish();

 private:
  bool done_ = false;
  bool allowActivation_ = true;
  float progress_ = 0;
  std::vector<std::function<void(AsyncOperation&)>> callbacks_;
};

}  // namespace eng

#include "engine/async_operation.h"

#include <exception>
#include <string>

#include "engine/log.h"

namespace eng {

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> callback) {
  if (done_) {
    callback(*this);
    return;
  }
  callbacks_.push_back(std::move(callback));
}

void AsyncOperation::Finish() {
  if (done_) return;
  done_ = true;
  progress_ = 1.0f;
  auto keep = shared_from_this();
  auto callbacks = std::move(callbacks_);
  callbacks_.clear();
  for (auto& cb : callbacks) {
    try {
      cb(*this);
    } catch (const std::exception& e) {
      Log::Error(std::string("async operation callback failed: ") + e.what());
    }
  }
}

}  // namespace eng

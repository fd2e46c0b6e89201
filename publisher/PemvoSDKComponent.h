// The scene component on which the publisher SDK runs (the SDK's PemvoComponentBase: its start and
// per-frame steps run the SDK's work). Its first frame releases the hub's pending start callback
// (installed by GameManager.InitPemvoSDK as `startCallback`), and each frame it runs at most one
// action queued with RunInMainThread, oldest first.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "sdk/publisher/PemvoComponentBase.h"

namespace app {

class PemvoSDKComponent : public pemvo::PemvoComponentBase {
 public:
  std::string_view TypeName() const override { return "PemvoSDKComponent"; }

  void Awake() override;
  void Start() override;
  void Update() override;

  // Any thread: queues `a` to run on the main thread (one queued action per frame).
  void RunInMainThread(std::function<void()> a);
  size_t QueuedActions() const;

  // Called at the end of the first frame: the hub's pending SDK start callback, if any.
  std::function<void()> startCallback;

  // The SDK component the hub added (the newest live one), or none.
  static std::shared_ptr<PemvoSDKComponent> Current();

 private:
  eng::Routine ReleaseStartCallback();

  mutable std::mutex m_lock;
  std::deque<std::function<void()>> m_q;
};

}  // namespace app

// The scene component on which the publisher SDK runs.
//
// MINIMAL STAND-IN: the publisher SDK integration replaces this class (with the SDK's component
// base class and its start and per-frame steps). What it keeps is what the start-up needs: its
// first frame releases the hub's pending start callback, and it runs at most one queued action
// per frame.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "engine/object.h"

namespace app {

class PemvoSDKComponent : public eng::Behaviour {
 public:
  PemvoSDKComponent() { SetFrameCallbacks(eng::kCallUpdate); }
  std::string_view TypeName() const override { return "PemvoSDKComponent"; }

  void Start() override;
  void Update() override;

  // Any thread: queues `a` to run on the main thread (one queued action per frame).
  void RunInMainThread(std::function<void()> a);

 private:
  eng::Routine ReleaseStartCallback();

  std::mutex m_lock;
  std::deque<std::function<void()>> m_q;
};

}  // namespace app

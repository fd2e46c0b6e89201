#include "publisher/PemvoSDKComponent.h"

#include "shell/GameManager.h"
#include "engine/log.h"

namespace app {

void PemvoSDKComponent::Start() {
  eng::Log::Info("PemvoSDKComponent Start");
  StartCoroutine(ReleaseStartCallback());
}

eng::Routine PemvoSDKComponent::ReleaseStartCallback() {
  co_await eng::WaitForEndOfFrame{};
  // A copy: the callback may re-arm the hub's field.
  if (auto callback = GameManager::Instance()->sInitDelegate) callback();
}

void PemvoSDKComponent::Update() {
  std::function<void()> action;
  {
    std::lock_guard l(m_lock);
    if (m_q.empty()) return;
    action = std::move(m_q.front());
    m_q.pop_front();
  }
  if (action) action();  // outside the lock
}

void PemvoSDKComponent::RunInMainThread(std::function<void()> a) {
  std::lock_guard l(m_lock);
  m_q.push_back(std::move(a));
}

}  // namespace app

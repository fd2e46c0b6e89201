#include "publisher/PemvoSDKComponent.h"

#include "engine/log.h"

namespace app {
namespace {
std::weak_ptr<PemvoSDKComponent> gCurrent;
}

std::shared_ptr<PemvoSDKComponent> PemvoSDKComponent::Current() {
  auto c = gCurrent.lock();
  return eng::IsNull(c) ? nullptr : c;
}

void PemvoSDKComponent::Awake() {
  gCurrent = std::static_pointer_cast<PemvoSDKComponent>(shared_from_this());
  PemvoComponentBase::Awake();
}

void PemvoSDKComponent::Start() {
  PemvoComponentBase::Start();
  eng::Log::Info("PemvoSDKComponent Start");
  StartCoroutine(ReleaseStartCallback());
}

eng::Routine PemvoSDKComponent::ReleaseStartCallback() {
  co_await eng::WaitForEndOfFrame{};
  // A copy: the callback may re-arm the hub's field.
  if (auto callback = startCallback) callback();
}

void PemvoSDKComponent::Update() {
  PemvoComponentBase::Update();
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

size_t PemvoSDKComponent::QueuedActions() const {
  std::lock_guard l(m_lock);
  return m_q.size();
}

}  // namespace app

#include "device/DeviceInteract.h"

#include <exception>

#include "core/GameEvent.h"
#include "engine/log.h"

namespace device {
namespace {
std::mutex gInstanceLock;
std::weak_ptr<DeviceInteract> gInstance;
}  // namespace

DeviceInteract::~DeviceInteract() = default;

std::shared_ptr<DeviceInteract> DeviceInteract::Instance() {
  std::lock_guard lock(gInstanceLock);
  auto p = gInstance.lock();
  return eng::IsNull(p) ? nullptr : p;
}

void DeviceInteract::Awake() {
  std::lock_guard lock(gInstanceLock);
  auto current = gInstance.lock();
  if (eng::IsNull(current)) gInstance = std::static_pointer_cast<DeviceInteract>(shared_from_this());
}

void DeviceInteract::OnDestroy() { sdk_delegate = nullptr; }

void DeviceInteract::RegisterDelegate(SDK_Delegate d) { sdk_delegate = std::move(d); }

void DeviceInteract::RunInMainThread(Action a) {
  if (!a) return;
  std::lock_guard lock(queueLock_);
  queue.push_back(std::move(a));
}

size_t DeviceInteract::QueuedActions() const {
  std::lock_guard lock(queueLock_);
  return queue.size();
}

void DeviceInteract::Update() {
  Action action;
  {
    std::lock_guard lock(queueLock_);
    if (queue.empty()) return;
    action = std::move(queue.front());
    queue.pop_front();
  }
  action();  // outside the lock; a throw is logged by the frame loop
}

void DeviceInteract::Callback(SdkType code, const std::string& text) {
  if (!sdk_delegate) return;  // nobody registered: dropped
  auto d = sdk_delegate;      // the callback may replace itself
  d(static_cast<int32_t>(code), text);
}

void DeviceInteract::LowMem(const std::string& text) {
  app::GameEvent::SendEvent(app::GameEventType::G_LowMem, {eng::Value(text)});
}
void DeviceInteract::AppPause(const std::string& text) {
  app::GameEvent::SendEvent(app::GameEventType::G_AppPause, {eng::Value(text)});
}
void DeviceInteract::AppResume(const std::string& text) {
  app::GameEvent::SendEvent(app::GameEventType::G_AppResume, {eng::Value(text)});
}

bool DeviceInteract::OnMessage(std::string_view method, const eng::Value& arg) {
  using Handler = void (DeviceInteract::*)(const std::string&);
  static constexpr std::pair<std::string_view, Handler> kHandlers[] = {
      {"SwitchAccountSuccess", &DeviceInteract::SwitchAccountSuccess},
      {"BindAccountSuccess", &DeviceInteract::BindAccountSuccess},
      {"LoginSuccess", &DeviceInteract::LoginSuccess},
      {"LoginFail", &DeviceInteract::LoginFail},
      {"LogoutSuccess", &DeviceInteract::LogoutSuccess},
      {"SwitchSuccess", &DeviceInteract::SwitchSuccess},
      {"CustomFunction", &DeviceInteract::CustomFunction},
      {"LowMem", &DeviceInteract::LowMem},
      {"AppPause", &DeviceInteract::AppPause},
      {"AppResume", &DeviceInteract::AppResume},
  };
  for (const auto& [name, handler] : kHandlers) {
    if (name == method) {
      (this->*handler)(arg.AsText());
      return true;
    }
  }
  return false;
}

}  // namespace device

// The receiving end of the device bridge, a component on the hub object "GameManager".
//
// The Android side reports later results as messages to "GameManager" (delivered by the engine on
// the main thread, see engine/android): the account results go to the callback the scripts
// registered (code and text), the memory and pause notices become bus events. DeviceInteract also
// runs work handed over from other threads: RunInMainThread queues an action from any thread, and
// each frame runs at most one, oldest first.
//
// Instance is the first DeviceInteract created (while it lives; a later one takes over only when
// it is gone).
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "device/SdkType.h"
#include "engine/object.h"

namespace device {

class DeviceInteract : public eng::Behaviour {
 public:
  using SDK_Delegate = std::function<void(int32_t code, std::string result)>;
  using Action = std::function<void()>;

  DeviceInteract() { SetFrameCallbacks(eng::kCallUpdate); }
  ~DeviceInteract() override;
  std::string_view TypeName() const override { return "DeviceInteract"; }

  static std::shared_ptr<DeviceInteract> Instance();

  // Replaces the stored callback (none clears it).
  void RegisterDelegate(SDK_Delegate sdk_delegate);
  // Any thread: queues `a` for the main thread.
  void RunInMainThread(Action a);
  size_t QueuedActions() const;

  // The Android side's messages (one text argument each).
  void SwitchAccountSuccess(const std::string& text) { Callback(SdkType::switchAccountSuccess, text); }
  void BindAccountSuccess(const std::string& text) { Callback(SdkType::bindAccountSuccess, text); }
  void LoginSuccess(const std::string& text) { Callback(SdkType::loginSuccess, text); }
  void LoginFail(const std::string& text) { Callback(SdkType::loginFail, text); }
  void LogoutSuccess(const std::string& text) { Callback(SdkType::logoutSuccess, text); }
  void SwitchSuccess(const std::string& text) { Callback(SdkType::switchSuccess, text); }
  void CustomFunction(const std::string& text) { Callback(SdkType::custonFunction, text); }
  void LowMem(const std::string& text);
  void AppPause(const std::string& text);
  void AppResume(const std::string& text);

  SDK_Delegate sdk_delegate;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  bool OnMessage(std::string_view method, const eng::Value& arg) override;

 private:
  void Callback(SdkType code, const std::string& text);

  mutable std::mutex queueLock_;
  std::deque<Action> queue;
};

}  // namespace device

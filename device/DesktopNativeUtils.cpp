#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "device/DesktopActivity.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/main_thread.h"

namespace device {
namespace {

using eng::Value;
using eng::ValueArray;

struct TokenState {
  std::mutex mutex;
  std::condition_variable idle;
  bool succeed = true;
  std::string token = "desktop-google-account-token";
  int running = 0;
  std::vector<std::string> toasts;
};

TokenState& State() {
  static TokenState* s = new TokenState();  // answers may arrive while the process ends
  return *s;
}

// Answers a token request from a thread of its own, as the Android side does.
Value FetchToken(const ValueArray& args) {
  auto proxy = args.empty() ? nullptr : std::dynamic_pointer_cast<eng::android::JavaObject>(args[0].AsObject());
  if (!proxy) {
    eng::Log::Error("AndroidJavaException: fetchGoogleToken needs a GoogleAccountTokenListener");
    return {};
  }
  bool succeed;
  std::string token;
  {
    std::lock_guard lock(State().mutex);
    succeed = State().succeed;
    token = State().token;
    ++State().running;
  }
  std::thread([proxy, succeed, token] {
    proxy->Invoke("onComplete", {Value(succeed), Value(token)});
    std::lock_guard lock(State().mutex);
    --State().running;
    State().idle.notify_all();
  }).detach();
  return {};
}

}  // namespace

void DesktopNativeUtils::InstallIfMissing() {
  eng::android::JavaRuntime::RegisterClassIfMissing(kClassName, [] {
    eng::android::JavaClassDef def;
    def.staticMethods["showToast"] = [](const ValueArray& args) {
      const std::string text = args.empty() ? std::string() : args[0].AsText();
      {
        std::lock_guard lock(State().mutex);
        State().toasts.push_back(text);
      }
      eng::Log::Info("[toast] " + text);
      auto show = [text] {
        if (DesktopNativeUtils::toastShown) DesktopNativeUtils::toastShown(text);
      };
      if (eng::MainThread::IsMainThread()) show();
      else eng::MainThread::Post(show);
      return Value();
    };
    def.staticMethods["openBrowser"] = [](const ValueArray& args) {
      eng::Application::OpenURL(args.empty() ? std::string() : args[0].AsText());
      return Value();
    };
    def.staticMethods["fetchGoogleToken"] = &FetchToken;
    def.staticMethods["fetchGoogleTokenLegacy"] = &FetchToken;
    return def;
  });
}

void DesktopNativeUtils::SetTokenAnswer(bool succeed, std::string token) {
  std::lock_guard lock(State().mutex);
  State().succeed = succeed;
  State().token = std::move(token);
}

bool DesktopNativeUtils::WaitIdle(int ms) {
  std::unique_lock lock(State().mutex);
  return State().idle.wait_for(lock, std::chrono::milliseconds(ms), [] { return State().running == 0; });
}

std::vector<std::string> DesktopNativeUtils::toasts() {
  std::lock_guard lock(State().mutex);
  return State().toasts;
}

void DesktopNativeUtils::ResetForTests() {
  std::lock_guard lock(State().mutex);
  State().succeed = true;
  State().token = "desktop-google-account-token";
  State().toasts.clear();
}

}  // namespace device

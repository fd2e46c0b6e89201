#include "device/DesktopActivity.h"

#include <chrono>
#include <fstream>
#include <sstream>

#include "device/Util.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/system_info.h"

namespace device {
namespace {

using eng::Value;

// The scene object the Android side sends its messages to.
constexpr const char* kHubObject = "GameManager";
using eng::ValueArray;

std::string Arg(const ValueArray& args, size_t i) { return i < args.size() ? args[i].AsText() : std::string(); }

// A figure of /proc/meminfo in MB, or -1.
int64_t MemInfoMb(const std::string& key) {
  std::ifstream in("/proc/meminfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + ":", 0) != 0) continue;
    std::istringstream s(line.substr(key.size() + 1));
    int64_t kb = -1;
    s >> kb;
    return kb < 0 ? -1 : kb / 1024;
  }
  return -1;
}

std::string Render(const std::string& method, const ValueArray& args) {
  std::string out = method + "(";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) out += ", ";
    out += args[i].type() == Value::Type::Text ? args[i].AsText() : args[i].ToString();
  }
  return out + ")";
}

}  // namespace

DesktopActivity::DesktopActivity() : JavaObject(kClassName) {
  auto define = [this](std::string name, std::function<Value(DesktopActivity&, const ValueArray&)> fn) {
    DefineMethod(name, [this, name, fn](const ValueArray& args) {
      Record(name, args);
      return fn(*this, args);
    });
  };
  define("SDK_GetPlatformType", [](DesktopActivity& a, const ValueArray&) { return Value(a.script().platformType); });
  define("SDK_GetVersionName", [](DesktopActivity&, const ValueArray&) { return Value(eng::Application::version()); });
  define("SDK_Init", [](DesktopActivity&, const ValueArray&) { return Value(); });
  define("SDK_Login", [](DesktopActivity& a, const ValueArray&) {
    const Script s = a.script();
    if (s.loginSucceeds) a.Later("LoginSuccess", s.loginResult);
    else a.Later("LoginFail", s.loginFailure);
    return Value();
  });
  define("SDK_Logout", [](DesktopActivity& a, const ValueArray&) {
    a.Later("LogoutSuccess", "{}");
    return Value();
  });
  define("SDK_SwitchAccount", [](DesktopActivity& a, const ValueArray&) {
    a.Later("SwitchAccountSuccess", a.script().loginResult);
    return Value();
  });
  define("SDK_CustomFunction", [](DesktopActivity& a, const ValueArray& args) {
    const int64_t type = args.empty() ? 0 : args[0].AsInt();
    a.Later("CustomFunction", R"({"type":)" + std::to_string(type) + R"(,"result":"ok"})");
    return Value();
  });
  for (const char* quiet : {"SDK_EnterGame", "SDK_CreateRole", "SDK_ExitGame", "SDK_LevelUp"})
    define(quiet, [](DesktopActivity&, const ValueArray&) { return Value(); });
  define("SDK_CopyToClipboard", [](DesktopActivity&, const ValueArray& args) {
    eng::Clipboard::SetText(Arg(args, 0));
    return Value();
  });
  define("SDK_GetMacAddress", [](DesktopActivity&, const ValueArray&) {
    return Value(eng::SystemInfo::deviceUniqueIdentifier());
  });
  define("ReadConfig", [](DesktopActivity&, const ValueArray& args) {
    auto bytes = Util::GetFileBytes(Arg(args, 0));
    return Value(bytes ? std::string(bytes->begin(), bytes->end()) : std::string());
  });
  define("SDK_GetBoardHeight", [](DesktopActivity& a, const ValueArray&) { return Value(a.script().boardHeight); });
  define("SDK_GetBoardActive", [](DesktopActivity& a, const ValueArray&) { return Value(a.script().boardActive); });
  for (const char* analytics : {"AppFlyerSignUp", "FireBaseSignUp", "FireBaseGameEvent"}) {
    define(analytics, [name = std::string(analytics)](DesktopActivity&, const ValueArray& args) {
      eng::Log::Info("[desktop activity] " + Render(name, args));
      return Value();
    });
  }
  define("SDKAndroidSymLow", [](DesktopActivity& a, const ValueArray&) { return Value(a.script().symLow); });
  define("SDKGetNotch", [](DesktopActivity& a, const ValueArray&) { return Value(a.script().notch); });
  define("SDK_NativeShare", [](DesktopActivity&, const ValueArray& args) {
    eng::Log::Info("[desktop activity] share: " + Arg(args, 0));
    return Value();
  });
  define("getAvailMemory", [](DesktopActivity& a, const ValueArray&) {
    const int64_t set = a.script().availMemory;
    return Value(set >= 0 ? set : MemInfoMb("MemAvailable"));
  });
  define("getTotalMemory", [](DesktopActivity& a, const ValueArray&) {
    const int64_t set = a.script().totalMemory;
    return Value(set >= 0 ? set : MemInfoMb("MemTotal"));
  });
}

DesktopActivity::~DesktopActivity() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

std::shared_ptr<DesktopActivity> DesktopActivity::InstallIfMissing() {
  auto current = eng::android::JavaRuntime::CurrentActivity();
  if (!current) {
    current = std::make_shared<DesktopActivity>();
    eng::android::JavaRuntime::SetCurrentActivity(current);
  }
  return std::dynamic_pointer_cast<DesktopActivity>(current);
}

std::shared_ptr<DesktopActivity> DesktopActivity::Current() {
  return std::dynamic_pointer_cast<DesktopActivity>(eng::android::JavaRuntime::CurrentActivity());
}

void DesktopActivity::SetScript(const Script& s) {
  std::lock_guard lock(mutex_);
  script_ = s;
}

DesktopActivity::Script DesktopActivity::script() const {
  std::lock_guard lock(mutex_);
  return script_;
}

std::vector<std::string> DesktopActivity::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void DesktopActivity::Record(const std::string& method, const ValueArray& args) {
  std::lock_guard lock(mutex_);
  calls_.push_back(Render(method, args));
}

void DesktopActivity::Later(std::string message, std::string text) {
  std::lock_guard lock(mutex_);
  answers_.emplace_back(std::move(message), std::move(text));
  if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
  wake_.notify_one();
}

void DesktopActivity::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !answers_.empty(); });
    if (stopping_) return;
    auto [message, text] = std::move(answers_.front());
    answers_.pop_front();
    busy_ = true;
    lock.unlock();
    eng::android::SendMessage(std::string(kHubObject), message, text);
    lock.lock();
    busy_ = false;
    if (answers_.empty()) idle_.notify_all();
  }
}

bool DesktopActivity::WaitIdle(int ms) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return answers_.empty() && !busy_; });
}

void DesktopActivity::SendLowMemory(const std::string& text) {
  eng::android::SendMessage(std::string(kHubObject), "LowMem", text);
}
void DesktopActivity::SendPause(const std::string& text) {
  eng::android::SendMessage(std::string(kHubObject), "AppPause", text);
}
void DesktopActivity::SendResume(const std::string& text) {
  eng::android::SendMessage(std::string(kHubObject), "AppResume", text);
}

}  // namespace device

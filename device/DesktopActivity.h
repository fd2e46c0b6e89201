// The desktop's stand-in for the app's Android activity: the object that the engine's player class
// gives as "currentActivity", answering MobileDevice_Android's calls by method name as the
// Android layer would.
//
// - Clipboard (eng::Clipboard), keyboard height and visibility, screen notch, memory figures (MB,
//   from /proc/meminfo unless set), share sheet and analytics helpers (recorded and logged).
// - Account operations (SDK_Init, SDK_Login, SDK_Logout, SDK_SwitchAccount, SDK_CustomFunction)
//   answer later from a worker thread of their own, as messages to the scene object "GameManager"
//   (eng::android::SendMessage, delivered on the main thread): "LoginSuccess"/"LoginFail",
//   "LogoutSuccess", "SwitchAccountSuccess", "CustomFunction".
// - Tests (and the player) script it: the answers, the login outcome, and device notices
//   (low memory, pause and resume) sent the same way.
//
// Thread-safe: the Java side may be called from any thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/android/android_bridge.h"

namespace device {

class DesktopActivity final : public eng::android::JavaObject {
 public:
  static constexpr const char* kClassName = "app.shell.DesktopActivity";

  DesktopActivity();
  ~DesktopActivity() override;

  // Sets a DesktopActivity as the current activity unless one is set. Returns the current one
  // when it is a DesktopActivity.
  static std::shared_ptr<DesktopActivity> InstallIfMissing();
  static std::shared_ptr<DesktopActivity> Current();

  // ---- scripting ----
  struct Script {
    int32_t platformType = 2;
    int32_t boardHeight = 0;
    bool boardActive = false;
    bool symLow = false;
    std::string notch = "0,0,0,0";
    int64_t availMemory = -1;  // -1: read /proc/meminfo
    int64_t totalMemory = -1;
    bool loginSucceeds = true;
    std::string loginResult = R"({"uid":"desktop-guest"})";
    std::string loginFailure = R"({"code":-1,"msg":"login refused"})";
  };
  void SetScript(const Script& s);
  Script script() const;

  // Every method called so far, with its arguments rendered ("SDK_Login({})").
  std::vector<std::string> calls() const;
  // Blocks until the worker has sent every answer queued so far; false after `ms`.
  bool WaitIdle(int ms = 5000);

  // Sends a device notice to "GameManager" as the Android side would.
  void SendLowMemory(const std::string& text);
  void SendPause(const std::string& text);
  void SendResume(const std::string& text);

 private:
  void Record(const std::string& method, const eng::ValueArray& args);
  // Queues an answer for the worker thread.
  void Later(std::string message, std::string text);
  void Work();

  mutable std::mutex mutex_;
  std::condition_variable wake_, idle_;
  Script script_;
  std::vector<std::string> calls_;
  std::deque<std::pair<std::string, std::string>> answers_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread worker_;
};

// The publisher SDK's native-utilities class of its Android layer, on the desktop: "showToast"
// (a log line, and the prompt of the UI layer once that layer set `toastShown`), "openBrowser" (eng::Application::OpenURL: printed, opened only where a handler is
// installed), "fetchGoogleToken"/"fetchGoogleTokenLegacy" (a listener proxy answered with
// onComplete(succeed, token) from a thread of its own). Registered by name when missing.
class DesktopNativeUtils {
 public:
  static constexpr const char* kClassName = "com.pemvo.sdk.bridge.PemvoNativeUtils";
  static constexpr const char* kTokenListener = "com.pemvo.sdk.bridge.PemvoNativeUtils$GoogleAccountTokenListener";

  static void InstallIfMissing();
  // The answer of the token calls (tests): succeed flag and token.
  static void SetTokenAnswer(bool succeed, std::string token);
  // Blocks until every token answer started so far was delivered to its proxy; false after `ms`.
  static bool WaitIdle(int ms = 5000);
  static std::vector<std::string> toasts();
  static void ResetForTests();

  // Shows a toast's text on screen; set by the layer that draws the prompt (the hub sets the UI
  // shell's SysPrompt), none until then. Called on the main thread: a toast asked for on another
  // thread is handed to the main thread first. Set and cleared on the main thread.
  static inline std::function<void(const std::string& text)> toastShown;
};

}  // namespace device

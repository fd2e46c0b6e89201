// Application values of the platform: platform id, version, folders, frame rate, screen sleep,
// URL opening, quitting and network reachability. Every value is settable, so tests (and the
// desktop player) can stand in for any platform.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace eng {

enum class RuntimePlatform {
  OSXEditor,
  OSXPlayer,
  WindowsPlayer,
  WindowsEditor,
  IPhonePlayer,
  Android,
  WebGLPlayer,
  LinuxPlayer,
};

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

const char* RuntimePlatformName(RuntimePlatform p);
bool IsMobilePlatform(RuntimePlatform p);
bool IsEditorPlatform(RuntimePlatform p);

class Application {
 public:
  static RuntimePlatform platform();
  static void SetPlatform(RuntimePlatform p);
  static bool isMobilePlatform() { return IsMobilePlatform(platform()); }
  static bool isEditor() { return IsEditorPlatform(platform()); }

  static std::string version();
  static void SetVersion(std::string v);

  // The app's own data inside its installation, the writable per-app folder, the packaged content.
  static std::string dataPath();
  static void SetDataPath(std::string p);
  static std::string persistentDataPath();
  static void SetPersistentDataPath(std::string p);
  static std::string streamingAssetsPath();  // defaults to dataPath() + "/StreamingAssets"
  static void SetStreamingAssetsPath(std::string p);

  static int targetFrameRate();
  static void SetTargetFrameRate(int fps);

  static bool neverSleep();
  static void SetNeverSleep(bool on);

  static NetworkReachability internetReachability();
  static void SetInternetReachability(NetworkReachability r);

  // Desktop: records the URL (OpenedUrls) and logs it; a handler may be installed instead.
  static void OpenURL(const std::string& url);
  static std::vector<std::string> OpenedUrls();
  static void SetOpenUrlHandler(std::function<void(const std::string&)> handler);

  static void Quit(int exitCode = 0);
  static bool quitRequested();
  static int exitCode();

  // Back to the values of a fresh process (tests).
  static void ResetForTests();
};

}  // namespace eng

#include "engine/application.h"

#include <mutex>

#include "engine/log.h"

namespace eng {
namespace {

struct AppState {
  RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
  std::string version = "1.0.0";
  std::string dataPath = ".";
  std::string persistentDataPath = "./persistent";
  std::string streamingAssetsPath;
  int targetFrameRate = -1;
  bool neverSleep = false;
  NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
  std::vector<std::string> openedUrls;
  std::function<void(const std::string&)> openUrlHandler;
  bool quit = false;
  int exitCode = 0;
};

std::mutex gMutex;  // reachability is read from socket threads; everything else is main thread
AppState& S() {
  static AppState s;
  return s;
}

}  // namespace

const char* RuntimePlatformName(RuntimePlatform p) {
  switch (p) {
    case RuntimePlatform::OSXEditor: return "OSXEditor";
    case RuntimePlatform::OSXPlayer: return "OSXPlayer";
    case RuntimePlatform::WindowsPlayer: return "WindowsPlayer";
    case RuntimePlatform::WindowsEditor: return "WindowsEditor";
    case RuntimePlatform::IPhonePlayer: return "IPhonePlayer";
    case RuntimePlatform::Android: return "Android";
    case RuntimePlatform::WebGLPlayer: return "WebGLPlayer";
    case RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
  }
  return "Unknown";
}

bool IsMobilePlatform(RuntimePlatform p) { return p == RuntimePlatform::IPhonePlayer || p == RuntimePlatform::Android; }
bool IsEditorPlatform(RuntimePlatform p) { return p == RuntimePlatform::OSXEditor || p == RuntimePlatform::WindowsEditor; }

RuntimePlatform Application::platform() { std::lock_guard l(gMutex); return S().platform; }
void Application::SetPlatform(RuntimePlatform p) { std::lock_guard l(gMutex); S().platform = p; }
std::string Application::version() { std::lock_guard l(gMutex); return S().version; }
void Application::SetVersion(std::string v) { std::lock_guard l(gMutex); S().version = std::move(v); }
std::string Application::dataPath() { std::lock_guard l(gMutex); return S().dataPath; }
void Application::SetDataPath(std::string p) { std::lock_guard l(gMutex); S().dataPath = std::move(p); }
std::string Application::persistentDataPath() { std::lock_guard l(gMutex); return S().persistentDataPath; }
void Application::SetPersistentDataPath(std::string p) { std::lock_guard l(gMutex); S().persistentDataPath = std::move(p); }
std::string Application::streamingAssetsPath() {
  std::lock_guard l(gMutex);
  return S().streamingAssetsPath.empty() ? S().dataPath + "/StreamingAssets" : S().streamingAssetsPath;
}
void Application::SetStreamingAssetsPath(std::string p) { std::lock_guard l(gMutex); S().streamingAssetsPath = std::move(p); }
int Application::targetFrameRate() { std::lock_guard l(gMutex); return S().targetFrameRate; }
void Application::SetTargetFrameRate(int fps) { std::lock_guard l(gMutex); S().targetFrameRate = fps; }
bool Application::neverSleep() { std::lock_guard l(gMutex); return S().neverSleep; }
void Application::SetNeverSleep(bool on) { std::lock_guard l(gMutex); S().neverSleep = on; }
NetworkReachability Application::internetReachability() { std::lock_guard l(gMutex); return S().reachability; }
void Application::SetInternetReachability(NetworkReachability r) { std::lock_guard l(gMutex); S().reachability = r; }

void Application::OpenURL(const std::string& url) {
  std::function<void(const std::string&)> handler;
  {
    std::lock_guard l(gMutex);
    S().openedUrls.push_back(url);
    handler = S().openUrlHandler;
  }
  Log::Info("OpenURL: " + url);
  if (handler) handler(url);
}
std::vector<std::string> Application::OpenedUrls() { std::lock_guard l(gMutex); return S().openedUrls; }
void Application::SetOpenUrlHandler(std::function<void(const std::string&)> h) { std::lock_guard l(gMutex); S().openUrlHandler = std::move(h); }

void Application::Quit(int exitCode) {
  std::lock_guard l(gMutex);
  S().quit = true;
  S().exitCode = exitCode;
}
bool Application::quitRequested() { std::lock_guard l(gMutex); return S().quit; }
int Application::exitCode() { std::lock_guard l(gMutex); return S().exitCode; }

void Application::ResetForTests() {
  std::lock_guard l(gMutex);
  S() = AppState{};
}

}  // namespace eng

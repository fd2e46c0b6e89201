#include "core/AppConfig.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "core/Utf16.h"
#include "engine/log.h"
#include "engine/text.h"

namespace app {
namespace {

using eng::Application;
using eng::RuntimePlatform;

template <size_t N>
bool SetChars(std::array<char16_t, N>& target, std::string_view utf8) {
  const std::u16string u = Utf8ToUtf16(utf8);
  if (u.size() != N) return false;
  std::copy(u.begin(), u.end(), target.begin());
  return true;
}

}  // namespace

std::string AppConfig::DataPath() {
  const std::string n = eng::AsciiLower(AppName);
  const RuntimePlatform p = Application::platform();
  if (!eng::IsMobilePlatform(p)) {
    if (DebugMode) return "c:/" + n + "/";
    if (p == RuntimePlatform::OSXEditor) {
      const std::string data = Application::dataPath();
      const size_t slash = data.rfind('/');
      return (slash == std::string::npos ? std::string() : data.substr(0, slash + 1)) + n + "/";
    }
  }
  return Application::persistentDataPath() + "/" + n + "/";
}

std::string AppConfig::LuaAssetsDir() {
  if (luaAssetsDir.empty()) luaAssetsDir = DebugMode ? AppDataPath() + "/Lua/" : DataPath() + "/lua/";
  return luaAssetsDir;
}

std::string AppConfig::AppDataPath() {
  const RuntimePlatform p = Application::platform();
  std::string data = Application::dataPath();
  if (p == RuntimePlatform::WindowsPlayer || p == RuntimePlatform::WindowsEditor)
    data = eng::ReplaceAll(std::move(data), "amorvale/App/PC/amorvale_Data", "amorvale");
  return data;
}

std::string AppConfig::FrameworkRoot() { return Application::dataPath() + "/FrameWork"; }

void AppConfig::Init() {
  const RuntimePlatform p = Application::platform();
  if (eng::IsMobilePlatform(p)) {
    DebugMode = false;
    UpdateMode = true;
  } else if (p == RuntimePlatform::WindowsPlayer) {
    DebugMode = false;
    UpdateMode = false;
  }
}

std::string AppConfig::GetRelativePath() {
  if (!relative_Path.empty()) return relative_Path;
  const RuntimePlatform p = Application::platform();
  if (UpdateMode || DebugMode) {
    relative_Path = "file:///" + eng::ReplaceAll(DataPath(), "\\", "/");
  } else if (p == RuntimePlatform::WindowsPlayer || p == RuntimePlatform::WebGLPlayer) {
    relative_Path = DataPath();
  } else {
    std::error_code ec;
    const std::string cwd = std::filesystem::current_path(ec).string();
    relative_Path = "jar:file://" + eng::ReplaceAll(cwd, "\\", "/") + "/StreamingAssets/";
  }
  return relative_Path;
}

std::string AppConfig::GetStreamingAssetsTargetPathByPlatform(RuntimePlatform platform) {
  const std::string b = eng::ReplaceAll(Application::dataPath(), "/Assets", "");
  switch (platform) {
    case RuntimePlatform::OSXEditor:
    case RuntimePlatform::OSXPlayer:
    case RuntimePlatform::IPhonePlayer:
      return b + "/StreamingAssetsIOS/StreamingAssets";
    case RuntimePlatform::WindowsPlayer:
    case RuntimePlatform::WindowsEditor:
    case RuntimePlatform::WebGLPlayer:
      return b + "/StreamingAssets";
    case RuntimePlatform::Android:
      return b + "/StreamingAssetsAndroid/StreamingAssets";
    default:
      eng::Log::Info("Unspport System!");
      return {};
  }
}

std::string AppConfig::StreamingAssetsTargetPath() {
  if (streamingAssetsTargetPath.empty()) {
    streamingAssetsTargetPath = GetStreamingAssetsTargetPathByPlatform(Application::platform());
    if (streamingAssetsTargetPath.empty()) eng::Log::Info("Unspport System!");
  }
  return streamingAssetsTargetPath;
}

std::string AppConfig::WebUrl() {
  if (!webUrl.empty()) return webUrl;
  eng::Log::Info("fileUrl : ");
  switch (Application::platform()) {
    case RuntimePlatform::WindowsEditor:
    case RuntimePlatform::WindowsPlayer:
    case RuntimePlatform::WebGLPlayer:
      webUrl = "/WindowsStreamingAssets/";
      break;
    case RuntimePlatform::Android:
      webUrl = "/AndroidStreamingAssets/";
      break;
    case RuntimePlatform::IPhonePlayer:
    case RuntimePlatform::OSXEditor:
    case RuntimePlatform::OSXPlayer:
      webUrl = "/IOSStreamingAssets/";
      break;
    default:
      eng::Log::Info("Unspport System!");
      break;
  }
  return webUrl;
}

std::string AppConfig::AppContentPath() {
  const std::string data = Application::dataPath();
  switch (Application::platform()) {
    case RuntimePlatform::IPhonePlayer: return data + "/Raw/";
    case RuntimePlatform::Android: return "jar:file://" + data + "!/assets/";
    default: return data + "/StreamingAssets/";
  }
}

bool AppConfig::SetEncryptHead(std::string_view utf8) { return SetChars(EncryptHead, utf8); }
bool AppConfig::SetEncryptKey(std::string_view utf8) { return SetChars(EncryptKey, utf8); }

void AppConfig::ApplyEnvironmentOverrides() {
  if (const char* head = std::getenv("AMORVALE_ENCRYPT_HEAD"); head && *head) {
    if (!SetEncryptHead(head)) eng::Log::Warning("AMORVALE_ENCRYPT_HEAD ignored: it must have 3 characters");
  }
  if (const char* key = std::getenv("AMORVALE_ENCRYPT_KEY"); key && *key) {
    if (!SetEncryptKey(key)) eng::Log::Warning("AMORVALE_ENCRYPT_KEY ignored: it must have 16 characters");
  }
}

void AppConfig::ResetForTests() {
  DebugMode = true;
  UpdateMode = false;
  LuaBundleMode = false;
  ResBundleMode = false;
  SprotoBinMode = false;
  EncryptHead = kDefaultEncryptHead;
  EncryptKey = kDefaultEncryptKey;
  relative_Path.clear();
  luaAssetsDir.clear();
  streamingAssetsTargetPath.clear();
  webUrl.clear();
}

}  // namespace app

// The app's world from its start scene, for tests and benchmarks of the road from start-up to the
// lobby: a real dev server on loopback (hot-update content, the login-address answer and its
// switches, the publisher SDK's service with the sample data), the app package and the writable
// folder in a temporary folder, a real settings store, the script host with every binding, and the
// frame loop stepped by hand. Boot() loads the start scene (MainGame) as the player does; End()
// ends the run as a process ends (the managers destroyed, every process-wide table back to a fresh
// start), so a later Boot() is the app's next start over the same folders and store.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "content/BookResDownLoadManager.h"
#include "content/LoadConfigFiles.h"
#include "content/ManifestSignature.h"
#include "content/ResDownLoadManager.h"
#include "core/AppConfig.h"
#include "core/GameConfig.h"
#include "core/GameEvent.h"
#include "core/HttpClientSettings.h"
#include "core/PemvoSDKConfig.h"
#include "device/DeviceUtil.h"
#include "engine/android/android_bridge.h"
#include "engine/application.h"
#include "engine/assets/resources.h"
#include "engine/engine.h"
#include "engine/scene_document.h"
#include "engine/settings_store.h"
#include "engine/system_info.h"
#include "engine/web/web_request.h"
#include "host/LuaFileManager.h"
#include "host/LuaManager.h"
#include "net/NetWorkManager.h"
#include "publisher/EventCollection.h"
#include "publisher/PemvoSDKListener.h"
#include "publisher/PemvoSDKMgr.h"
#include "publisher/PemvoSDKRunningTimeConfig.h"
#include "resources/ResouseManager.h"
#include "sdk/facebook/FB.h"
#include "sdk/publisher/PemvoRuntime.h"
#include "sdk/publisher/PemvoSDKRunningTimeConfig.h"
#include "sdk/publisher/PemvoVuskybrid.h"
#include "shell/GameManager.h"
#include "shell/MainGame.h"
#include "shell/lua/ShellScriptHost.h"
#include "tests/support/source_dir.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui_probe.h"
#include "ui/CSUIManager.h"
#include "ui/Multiple.h"
#include "tools/devserver/flow_switches.h"
#include "tools/devserver/http_server.h"
#include "tools/devserver/sdk_endpoints.h"
#include "tools/pack/content_packer.h"
#include "update/MoudleManager.h"
#include "update/ResUpdateManager.h"

namespace startworld {

namespace fs = std::filesystem;

using testsupport::SourceDir;

// Drops the process-wide downloader, as the end of a process does.
struct DownloaderReset : content::ResDownLoadManager {
  static void Drop() { DestroyInstance(); }
};

// Every process-wide manager, table and setting the start-up touches, back to a fresh process.
inline void ResetProcess() {
  eng::WebRequest::AbortAll();
  pemvo::Runtime::Get().ResetForTests();
  app::GameManager::ResetForTests();
  app::PemvoSDKMgr::ResetForTests();
  app::PemvoSDKListener::ResetForTests();
  app::EventCollectionHelper::ResetForTests();
  app::ExperimentalEventCollectionHelper::ResetForTests();
  pemvo::PemvoSession::SetCurrent(nullptr);
  pemvo::PemvoImageLoaderHelper::ResetForTests();
  facebook::FB::ResetForTests();
  app::PemvoSDKConfig::ResetForTests();
  app::GameEvent::RemoveEvent(std::nullopt);
  device::DeviceUtil::ResetForTests();
  eng::android::JavaRuntime::ResetForTests();
  DownloaderReset::Drop();
  content::LoadConfigFiles::Reset();
  update::MoudleManager::ResetForTests();
  script::ResouseManager::ResetForTests();
  script::LuaFileManager::Dispose();
  script::LuaManager::CloseLuaEnv();
  net::NetWorkManager::ResetForTests();
  eng::Resources::ResetForTests();
  eng::SystemInfo::ResetForTests();
  ui::CSUIManager::ResetForTests();
  ui::SysPrompt::sysObj.reset();
  ui::Multiple::ResetForTests();
  app::AppConfig::ResetForTests();
  app::GameConfig::ResetForTests();
}

class StartWorld {
 public:
  struct Options {
    std::string version = "1.0.0";  // the app's version
    int netType = 0;                // MainGame.netType
  };

  StartWorld() : StartWorld(Options{"1.0.0", 0}) {}
  explicit StartWorld(Options o) : options_(std::move(o)) {
    fs::create_directories(root.path() / "server" / "hot" / "Android");
    fs::create_directories(root.path() / "app" / "StreamingAssets");
    storePath = (root.path() / "data" / "prefs.sqlite").string();
    devserver::HttpServer::Options so;
    so.contentDir = (root.path() / "server").string();
    so.sdkDir = SourceDir() + "/samples/sdk";
    so.threads = 16;
    started = server.Start(so);
  }
  ~StartWorld() {
    End();
    server.Stop();
  }

  fs::path served() const { return root.path() / "server" / "hot" / "Android"; }
  fs::path packaged() const { return root.path() / "app" / "StreamingAssets"; }
  fs::path writable() const { return root.path() / "data" / "amorvale"; }
  fs::path contentFolder() const { return writable() / "Android"; }
  devserver::FlowSwitches& switches() { return *server.flow(); }

  // Packs a content source for the server (and, with shipToApp, into the app package).
  bool Pack(const std::string& source, bool shipToApp, std::string* error = nullptr) {
    pack::PackOptions o;
    o.source = source;
    o.out = served().string();
    if (shipToApp) o.appContent = packaged().string();
    o.key.assign(app::AppConfig::kDefaultEncryptKey.begin(), app::AppConfig::kDefaultEncryptKey.end());
    o.head.assign(app::AppConfig::kDefaultEncryptHead.begin(), app::AppConfig::kDefaultEncryptHead.end());
    const auto r = pack::Pack(o);
    if (!r.ok && error) *error = r.error;
    return r.ok;
  }

  // The app starts: its start scene is loaded in a fresh engine.
  void Boot() {
    End();
    ResetProcess();
    eng::Application::ResetForTests();
    eng::Application::SetPlatform(eng::RuntimePlatform::Android);
    eng::Application::SetVersion(options_.version);
    eng::Application::SetDataPath((root.path() / "app").string());
    eng::Application::SetPersistentDataPath((root.path() / "data").string());
    eng::PlayerPrefs::SetStorePath(storePath);
    eng::Resources::SetRoot(SourceDir() + "/samples/app/Resources");
    app::GameConfig::SetEndpointHost(app::NetType::net_Test_In, server.baseUrl());
    pemvo::PemvoSDKRunningTimeConfig::SERVER_URL = server.baseUrl();
    pemvo::PemvoSDKRunningTimeConfig::REQUEST_TIMEOUT_MS = 3000;
    shell_lua::InstallScriptHost();
    engine = std::make_unique<eng::Engine>();
    app::RegisterAppComponents();
    scenes = eng::SceneDocumentLoader::Install(*engine);
    scenes->AddDocument("Start", R"({"objects": [{"name": "Main", "components": [{"type": "MainGame", "fields": {
        "netType": )" + std::to_string(options_.netType) + R"(, "useLuaABMode": true, "useResABMode": true}}]},)" +
                                     uiprobe::kRootObjects + "]}");
    scenes->AddDocument("Lobby", R"({"objects": [{"name": "LobbyRoot"}]})");
    bus.clear();
    for (auto t : {app::GameEventType::SDKInit_ConfigSucc, app::GameEventType::SDKInit_ConfigFailed, app::GameEventType::Weihu_finish,
                   app::GameEventType::Res_UpdateStatus, app::GameEventType::Res_EndUpdate, app::GameEventType::Res_OverUpdate}) {
      app::GameEvent::RegisterEvent("startworld", t, [this, t](const eng::ValueArray& a) {
        std::string e = std::to_string(app::ToId(t));
        if (t == app::GameEventType::Res_UpdateStatus && !a.empty()) e += ":" + std::to_string(a[0].AsInt());
        bus.push_back(e);
        if (onEvent) onEvent(e);
      });
    }
    engine->scenes().LoadScene("Start");
  }

  void End() {
    if (!engine) return;
    eng::WebRequest::AbortAll();
    engine->DestroyAll();
    engine.reset();
    ResetProcess();
    eng::PlayerPrefs::Close();
  }

  void Step() { engine->Step(1.0 / 60); }
  // Frames until `done`, at most `seconds` of real time; each frame lets `pauseMs` pass (the
  // servers and the downloader run on their own threads).
  bool RunUntil(const std::function<bool()>& done, double seconds = 30, int pauseMs = 1) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Step();
      if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    return true;
  }

  // Module 1's scripts run and its scene is up.
  bool InLobby() const { return engine && eng::GameObject::Find("LobbyRoot") != nullptr && script::LuaManager::Instance() &&
                                script::LuaManager::Instance()->GetLuaEnv(); }
  update::ResUpdateManager* flow() const { return update::ResUpdateManager::Instance(); }
  std::string Trace() {
    auto* host = script::LuaManager::Instance();
    auto r = host ? host->SafeDoString("return table.concat(FlowTrace or {}, ',')") : std::nullopt;
    return r && !r->empty() ? r->front().AsText() : std::string();
  }

  testsupport::TempDir root{"startworld"};
  std::string storePath;
  devserver::HttpServer server;
  bool started = false;
  std::unique_ptr<eng::Engine> engine;
  std::shared_ptr<eng::SceneDocumentLoader> scenes;
  // "20002", "7000:1", ... in the order they were sent.
  std::vector<std::string> bus;
  std::function<void(const std::string&)> onEvent;

 private:
  Options options_;
};

}  // namespace startworld

// The update flow's test world: a real HTTP server on loopback serving content packed by the
// content packer, the app package's content, the writable folder and a real settings store in a
// temporary folder, the frame loop stepped by hand, a real script host, and the UI shell on the
// start scene's UI roots with the sample app's dialog templates (the test presses their buttons).
//
// A "run" is one process of the app: Boot() makes a fresh engine with the hub object, the script
// host and the update flow, and calls Init; Restart() ends the run the way a process ends (the
// managers destroyed, the downloader stopped, every static table back to a fresh start) and
// boots again over the same folders and store.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/LoadConfigFiles.h"
#include "content/ManifestSignature.h"
#include "content/ResDownLoadManager.h"
#include "core/AppConfig.h"
#include "core/GameConfig.h"
#include "core/GameEvent.h"
#include "core/PemvoSDKConfig.h"
#include "engine/application.h"
#include "engine/assets/resources.h"
#include "engine/assets/sprite_atlas.h"
#include "engine/assets/sprite_atlas_manager.h"
#include "engine/engine.h"
#include "engine/scene_document.h"
#include "engine/settings_store.h"
#include "engine/web/web_request.h"
#include "host/LuaFileManager.h"
#include "host/LuaManager.h"
#include "resources/ResouseManager.h"
#include "tests/support/log_capture.h"
#include "tests/support/source_dir.h"
#include "tests/support/temp_dir.h"
#include "tools/devserver/http_server.h"
#include "tools/pack/content_packer.h"
#include "update/MoudleManager.h"
#include "update/ResUpdateManager.h"
#include "tests/support/ui_probe.h"
#include "ui/CSUIManager.h"
#include "ui/Multiple.h"
#include "ui/RegisterShellUI.h"

namespace flowtest {

namespace fs = std::filesystem;
using update::ResUpdateManager;
using State = ResUpdateManager::UpdateType;

// Drops the process-wide downloader, as the end of a process does.
struct DownloaderReset : content::ResDownLoadManager {
  static void Drop() { DestroyInstance(); }
};

inline std::string SourceDir() {
  return testsupport::SourceDir() + "/tests/update/fixtures/source";
}
// The sample app's resource folder: the UI shell's templates.
inline std::string AppResources() {
  return testsupport::SourceDir() + "/samples/app/Resources";
}

struct Dialog {
  std::string kind;  // "ok", "confirm"
  std::string msg, title, confirm, cancel;
  std::function<void()> action, cancelAction;
};

class FlowWorld {
 public:
  FlowWorld() {
    eng::Application::ResetForTests();
    app::AppConfig::ResetForTests();
    app::GameConfig::ResetForTests();
    app::PemvoSDKConfig::ResetForTests();
    eng::Application::SetPlatform(eng::RuntimePlatform::Android);
    eng::Application::SetVersion("1.0.0");
    eng::Application::SetDataPath((root.path() / "app").string());
    eng::Application::SetPersistentDataPath((root.path() / "data").string());
    fs::create_directories(root.path() / "app");
    fs::create_directories(served());
    storePath = (root.path() / "data" / "prefs.sqlite").string();
    eng::PlayerPrefs::SetStorePath(storePath);
    eng::PlayerPrefs::DeleteAll();
    eng::PlayerPrefs::Save();
    devserver::HttpServer::Options options;
    options.contentDir = (root.path() / "server").string();
    options.threads = 8;
    EXPECT_TRUE(server.Start(options));
    app::GameConfig::webAddress = server.baseUrl() + "/hot/Android/";
    ui::RegisterShellUIComponents();
    ui::Multiple::ResetForTests();
    ui::Multiple::InitValueDic();
    eng::Resources::ResetForTests();
    eng::Resources::SetRoot(AppResources());
  }

  ~FlowWorld() {
    End();
    eng::Resources::ResetForTests();
    content::ManifestSignature::ClearPublicKey();
    server.Stop();
    eng::PlayerPrefs::Close();
  }

  // The server's platform folder and the app package's content folder.
  fs::path served() const { return root.path() / "server" / "hot" / "Android"; }
  fs::path packaged() const { return root.path() / "app" / "StreamingAssets"; }
  fs::path writable() const { return root.path() / "data" / "amorvale"; }
  fs::path contentFolder() const { return writable() / "Android"; }

  // Packs `source` for the server (and, with shipToApp, into the app package).
  void Pack(const std::string& source, bool shipToApp, const std::string& signKey = {}) {
    pack::PackOptions o;
    o.source = source;
    o.out = served().string();
    if (shipToApp) o.appContent = packaged().string();
    o.key.assign(app::AppConfig::EncryptKey.begin(), app::AppConfig::EncryptKey.end());
    o.head.assign(app::AppConfig::EncryptHead.begin(), app::AppConfig::EncryptHead.end());
    o.signKey = signKey;
    const auto r = pack::Pack(o);
    ASSERT_TRUE(r.ok) << r.error;
  }

  // A copy of the fixture source that a test may edit.
  std::string EditableSource() {
    const fs::path copy = root.path() / "source";
    fs::remove_all(copy);
    fs::copy(SourceDir(), copy, fs::copy_options::recursive);
    return copy.string();
  }

  void Boot(bool init = true) {
    app::AppConfig::LuaBundleMode = true;
    app::AppConfig::ResBundleMode = true;
    eng::PlayerPrefs::SetStorePath(storePath);
    engine = std::make_unique<eng::Engine>();
    scenes = eng::SceneDocumentLoader::Install(*engine);
    scenes->AddDocument("Roots", std::string("{\"objects\": [") + uiprobe::kRootObjects + "]}");
    scenes->AddDocument("Lobby", R"({"objects": [{"name": "LobbyRoot"}]})");
    engine->scenes().LoadScene("Roots");
    app::GameEvent::RegisterEvent("test", app::GameEventType::Res_UpdateStatus,
                                  [this](const eng::ValueArray& a) { states.push_back(static_cast<int>(a.at(0).AsInt())); });
    for (auto t : {app::GameEventType::Res_UpdateProgress, app::GameEventType::Res_BeginUpdate, app::GameEventType::Res_EndUpdate,
                   app::GameEventType::Res_OverUpdate, app::GameEventType::Res_ManualRecoverDownLoad})
      app::GameEvent::RegisterEvent("test", t, [this, t](const eng::ValueArray& a) { events.push_back({app::ToId(t), a}); });
    hub = eng::GameObject::Create("GameManager");
    eng::GameObject::DontDestroyOnLoad(hub);
    hub->AddComponent<ui::CSUIManager>();
    host = hub->AddComponent<script::LuaManager>();
    ResUpdateManager::SetStartGameHook([this] {
      ++startGames;
      host->InitLuaEnv();
    });
    flow = hub->AddComponent<ResUpdateManager>().get();
    if (init) flow->Init();
  }

  // Ends the run as a process ends.
  void End() {
    if (!engine) return;
    engine->DestroyAll();
    engine.reset();
    ResUpdateManager::SetStartGameHook(nullptr);
    DownloaderReset::Drop();
    content::LoadConfigFiles::Reset();
    update::MoudleManager::ResetForTests();
    script::ResouseManager::ResetForTests();
    script::LuaFileManager::Dispose();
    script::LuaManager::CloseLuaEnv();
    app::GameEvent::RemoveEvent(std::nullopt);
    eng::WebRequest::AbortAll();
    eng::PlayerPrefs::Close();
    ui::CSUIManager::ResetForTests();
    ui::SysPrompt::sysObj.reset();
    flow = nullptr;
    host.reset();
    hub.reset();
  }

  void Restart(bool init = true) {
    End();
    states.clear();
    events.clear();
    prompts.clear();
    startGames = 0;
    Boot(init);
  }

  // Frames; the prompt's changes are recorded as they are seen after each frame.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      engine->Step(1.0 / 60);
      const std::string now = uiprobe::Prompt();
      if (now != lastPrompt_) prompts.push_back(now.empty() ? "-" : now);
      lastPrompt_ = now;
    }
  }
  // Steps until `done` or `frames` frames; false when it never held. Each frame also lets a
  // millisecond of real time pass (the downloader and the server run on their own threads; the
  // engine's clock, which the time-outs use, is the stepped one).
  bool RunUntil(const std::function<bool()>& done, int frames = 5000) {
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  bool RunUntilState(State s, int frames = 3000) {
    return RunUntil([&] { return !states.empty() && states.back() == static_cast<int>(s); }, frames);
  }
  // Module 1 is loaded and its scene is up.
  bool Loaded() const { return engine && eng::GameObject::Find("LobbyRoot") != nullptr; }

  // What the scripts traced, comma-separated.
  std::string Trace() {
    auto r = host ? host->SafeDoString("return table.concat(FlowTrace or {}, ',')") : std::nullopt;
    return r && !r->empty() ? r->front().AsText() : std::string();
  }

  std::string Stored(const std::string& key) { return eng::PlayerPrefs::GetString(key); }
  bool HasKey(const std::string& key) { return eng::PlayerPrefs::HasKey(key); }

  // The dialogs on screen, oldest first.
  std::vector<Dialog> Dialogs() const {
    std::vector<Dialog> out;
    for (const auto& d : uiprobe::Dialogs())
      out.push_back({d->data.MsgType == 1 ? "ok" : "confirm", d->data.msgKey, d->data.titleKey,
                     d->data.MsgType == 1 ? d->data.OkKey : d->data.ConfireKey, d->data.CancleKey, d->data.action,
                     d->data.cancleAction});
    return out;
  }
  // The newest dialog's button, pressed.
  void Confirm() {
    auto all = uiprobe::Dialogs();
    ASSERT_FALSE(all.empty());
    if (all.back()->data.MsgType == 1) all.back()->OKBtnClick();
    else all.back()->ConfireBtnClick();
  }
  void Cancel() {
    auto all = uiprobe::Dialogs();
    ASSERT_FALSE(all.empty());
    all.back()->CancleBtnClick();
  }
  // The screens the UI manager has open.
  std::vector<std::string> Screens() const {
    std::vector<std::string> out;
    if (auto m = ui::CSUIManager::Instance())
      for (const auto& s : m->ls_AllOpenUI) out.push_back(s.UIname);
    return out;
  }

  testsupport::TempDir root{"flow"};
  std::string storePath;
  devserver::HttpServer server;
  std::unique_ptr<eng::Engine> engine;
  std::shared_ptr<eng::SceneDocumentLoader> scenes;
  std::shared_ptr<eng::GameObject> hub;
  std::shared_ptr<script::LuaManager> host;
  ResUpdateManager* flow = nullptr;
  std::vector<int> states;
  std::vector<std::pair<int32_t, eng::ValueArray>> events;
  std::vector<std::string> prompts;  // the prompt's texts as they changed; "-" when it went
  int startGames = 0;

 private:
  std::string lastPrompt_;
};

inline std::vector<int> Seq(std::initializer_list<State> s) {
  std::vector<int> out;
  for (State x : s) out.push_back(static_cast<int>(x));
  return out;
}

}  // namespace flowtest

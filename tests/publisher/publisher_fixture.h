// The publisher tests' world: a real dev server on loopback serving the SDK's endpoints from the
// sample data (samples/sdk, replaced per test in memory), the sample app's resource folder, a
// temporary writable folder, and the engine with frames stepped by hand. Process-wide state is
// reset around each test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/GameEvent.h"
#include "core/PemvoSDKConfig.h"
#include "device/DeviceUtil.h"
#include "engine/android/android_bridge.h"
#include "engine/application.h"
#include "engine/assets/resources.h"
#include "engine/engine.h"
#include "engine/settings_store.h"
#include "engine/system_info.h"
#include "engine/web/web_request.h"
#include "publisher/EventCollection.h"
#include "publisher/PemvoSDKComponent.h"
#include "publisher/PemvoSDKListener.h"
#include "publisher/PemvoSDKMgr.h"
#include "resources/ResouseManager.h"
#include "sdk/ads/GoogleMobileAds.h"
#include "sdk/facebook/FB.h"
#include "sdk/publisher/PemvoRuntime.h"
#include "sdk/publisher/PemvoSDKRunningTimeConfig.h"
#include "sdk/publisher/PemvoVuskybrid.h"
#include "shell/GameManager.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tools/devserver/http_server.h"
#include "tools/devserver/sdk_endpoints.h"

namespace pubtest {

inline std::string SourceDir() {
  const char* s = std::getenv("SHELL_SOURCE_DIR");
  return s ? s : ".";
}

inline void ResetProcess() {
  pemvo::Runtime::Get().ResetForTests();
  app::GameManager::ResetForTests();
  app::PemvoSDKMgr::ResetForTests();
  app::PemvoSDKListener::ResetForTests();
  app::EventCollectionHelper::ResetForTests();
  app::ExperimentalEventCollectionHelper::ResetForTests();
  app::PemvoLog::sLevel = 1;
  pemvo::PemvoSession::SetCurrent(nullptr);
  pemvo::PemvoImageLoaderHelper::ResetForTests();
  pemvo::PemvoSDKRunningTimeConfig::ResetForTests();
  facebook::FB::ResetForTests();
  app::PemvoSDKConfig::ResetForTests();
  app::GameEvent::RemoveEvent(std::nullopt);
  device::DeviceUtil::ResetForTests();
  eng::android::JavaRuntime::ResetForTests();
  script::ResouseManager::ResetForTests();
  eng::Resources::ResetForTests();
  eng::Application::ResetForTests();
  eng::SystemInfo::ResetForTests();
}

class PublisherTest : public ::testing::Test {
 protected:
  PublisherTest() {
    ResetProcess();
    devserver::HttpServer::Options o;
    o.sdkDir = SourceDir() + "/samples/sdk";
    o.threads = 8;
    EXPECT_TRUE(server.Start(o));
    sdk = server.sdk();
    eng::Application::SetDataPath(SourceDir() + "/samples/app");
    eng::Application::SetPersistentDataPath(dir.str() + "/data");
    eng::Resources::SetRoot(SourceDir() + "/samples/app/Resources");
    eng::PlayerPrefs::SetStorePath(dir.str() + "/prefs.sqlite");
    pemvo::PemvoSDKRunningTimeConfig::SERVER_URL = server.baseUrl();
    pemvo::PemvoSDKRunningTimeConfig::REQUEST_TIMEOUT_MS = 1500;
    pemvo::PemvoSDKRunningTimeConfig::ENABLE_LOG = true;
  }
  ~PublisherTest() override {
    gma::MobileAds::WaitIdle(std::chrono::seconds(5));  // the ads service's start-up line, before the log capture goes
    eng::WebRequest::AbortAll();
    engine->DestroyAll();
    engine.reset();
    ResetProcess();
    eng::PlayerPrefs::Close();
    server.Stop();
  }

  void Frame() { engine->Step(1.0 / 60); }
  // Frames (with a short pause each, the server answers on its own threads) until `done`, for at
  // most `seconds` of real time.
  bool Until(const std::function<bool()>& done, double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  // The hub object with the SDK component, as GameManager.InitPemvoSDK leaves it (with the
  // agreement and rating components).
  void StartHub() {
    auto* hub = app::GameManager::Instance();
    hub->Init();
    hub->InitPemvoSDK([] { app::PemvoSDKMgr::Instance()->InitSDK(); });
  }

  // Records every bus event of the ids given, with its arguments.
  struct Seen {
    int id;
    eng::ValueArray args;
  };
  void Watch(std::initializer_list<app::GameEventType> ids) {
    for (auto id : ids)
      app::GameEvent::RegisterEvent("test", id, [this, id](const eng::ValueArray& a) {
        seen.push_back({static_cast<int>(id), a});
      });
  }
  int Count(app::GameEventType id) const {
    int n = 0;
    for (auto& s : seen) n += s.id == static_cast<int>(id);
    return n;
  }
  const Seen* Last(app::GameEventType id) const {
    for (auto it = seen.rbegin(); it != seen.rend(); ++it)
      if (it->id == static_cast<int>(id)) return &*it;
    return nullptr;
  }

  testsupport::TempDir dir{"publisher_test"};
  devserver::HttpServer server;
  devserver::SdkEndpoints* sdk = nullptr;
  std::unique_ptr<eng::Engine> engine = std::make_unique<eng::Engine>();
  testsupport::LogCapture log;
  std::vector<Seen> seen;
};

}  // namespace pubtest

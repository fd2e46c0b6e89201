// The hub with the shell's script host installed (what the player does at start-up): the start
// component's GameManager.Init attaches the LuaManager in its place in the order, and
// GameManager.StartGame starts the network manager and then the script environment, with every
// binding in it.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "core/AppConfig.h"
#include "core/GameConfig.h"
#include "core/GameEvent.h"
#include "shell/GameManager.h"
#include "shell/MainGame.h"
#include "core/PemvoSDKConfig.h"
#include "publisher/PemvoSDKMgr.h"
#include "engine/application.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "net/NetWorkManager.h"
#include "host/LuaManager.h"
#include "shell/lua/ShellScriptHost.h"

namespace {

using app::GameManager;

void ResetProcessState() {
  script::LuaManager::CloseLuaEnv();
  GameManager::ResetForTests();
  net::NetWorkManager::ResetForTests();
  app::PemvoSDKMgr::ResetForTests();
  app::GameEvent::RemoveEvent(std::nullopt);
  eng::Application::ResetForTests();
  app::AppConfig::ResetForTests();
  app::GameConfig::ResetForTests();
  app::PemvoSDKConfig::ResetForTests();
}

class ShellScriptHost : public ::testing::Test {
 protected:
  ShellScriptHost() {
    ResetProcessState();
    shell_lua::InstallScriptHost();
    logId = eng::Log::Subscribe([this](eng::LogLevel, const std::string& m, const std::string&) { log.push_back(m); });
  }
  ~ShellScriptHost() override {
    eng::Log::Unsubscribe(logId);
    engine.reset();
    ResetProcessState();
    GameManager::SetScriptHostHooks({});
  }
  bool Logged(const std::string& prefix) const {
    for (const auto& l : log)
      if (l.starts_with(prefix)) return true;
    return false;
  }

  std::unique_ptr<eng::Engine> engine = std::make_unique<eng::Engine>();
  std::vector<std::string> log;
  int logId = 0;
};

TEST_F(ShellScriptHost, StartComponentAttachesTheHostInItsPlace) {
  ASSERT_TRUE(GameManager::HasScriptHostHooks());
  eng::GameObject::Create("Start")->AddComponent<app::MainGame>();
  auto* gm = GameManager::Instance();
  ASSERT_NE(gm->luaMar(), nullptr);
  EXPECT_EQ(script::LuaManager::Instance(), gm->luaMar().get());

  // The hub's managers in their fixed order; those whose subsystem is not in the build are
  // absent, the others keep their places.
  const std::vector<std::string> fixed = {"CSUIManager",        "LuaManager",     "ResUpdateManager",
                                          "BookUpdateManager",  "NetComponent",   "AsyncImageDownload",
                                          "DeviceInteract",     "WebRequestManager", "GameLog"};
  std::vector<std::string> order;
  for (const auto& c : gm->gameManager()->components())
    if (std::find(fixed.begin(), fixed.end(), c->TypeName()) != fixed.end()) order.push_back(std::string(c->TypeName()));
  std::vector<std::string> expected;
  for (const auto& name : fixed)
    if (std::find(order.begin(), order.end(), name) != order.end()) expected.push_back(name);
  EXPECT_EQ(order, expected);
  for (const char* landed : {"LuaManager", "ResUpdateManager", "NetComponent", "AsyncImageDownload", "DeviceInteract",
                             "WebRequestManager"})
    EXPECT_NE(std::find(order.begin(), order.end(), landed), order.end()) << landed;
  EXPECT_EQ(gm->luaMar()->GetLuaEnv(), nullptr);  // nothing runs before StartGame
}

TEST_F(ShellScriptHost, StartGameStartsTheEnvironmentWithEveryBinding) {
  auto* gm = GameManager::Instance();
  gm->Init();
  gm->StartGame();
  ASSERT_NE(gm->luaMar()->GetLuaEnv(), nullptr);
  EXPECT_NE(net::NetWorkManager::Instance()->currentClient(), nullptr);
  EXPECT_FALSE(Logged("GameManager.StartGame: no script host"));
  // No framework module in this process: the require failure is logged and the host goes on.
  EXPECT_TRUE(Logged("ScriptError"));

  auto r = gm->luaMar()->SafeDoString(
      "return GameManager.Instance.luaMar == LuaManager.Instance, WebRequestManager.Instance ~= nil, "
      "GameManager.Instance.AsyncImage ~= nil");
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(r->size(), 3u);
  for (const auto& v : *r) EXPECT_TRUE(v.AsBool());
}

TEST_F(ShellScriptHost, StartGameWithoutAnAttachedHostSaysSo) {
  GameManager::Instance()->StartGame();  // Init never ran: no LuaManager on the hub
  EXPECT_TRUE(Logged("GameManager.StartGame: the hub has no LuaManager"));
}

}  // namespace

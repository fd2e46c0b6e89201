// Shared helpers for the script host tests: a fixture with a temporary content folder, an engine,
// a host object carrying LuaManager, the shell's bindings and the process-wide state
// (configuration, file index, event bus, environment) reset around each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/AppConfig.h"
#include "core/GameEvent.h"
#include "engine/application.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_writer.h"
#include "engine/engine.h"
#include "lua/binder/binder.h"
#include "host/LuaFileManager.h"
#include "host/LuaManager.h"
#include "shell/lua/ShellBindings.h"
#include "tests/support/temp_dir.h"

namespace hosttest {

inline std::string Text(const eng::Bytes& b) { return std::string(b.begin(), b.end()); }

class HostTest : public ::testing::Test {
 protected:
  HostTest() {
    eng::Application::ResetForTests();
    app::AppConfig::ResetForTests();
    eng::Application::SetDataPath(dir.str() + "/app");
    eng::Application::SetPersistentDataPath(dir.str() + "/data");
    script::LuaManager::SetBindingsRegistrar(&RegisterShellBindings);
    host = eng::GameObject::Create("GameManager");
    eng::GameObject::DontDestroyOnLoad(host);
    manager = host->AddComponent<script::LuaManager>();
  }
  ~HostTest() override {
    script::LuaManager::CloseLuaEnv();
    script::LuaFileManager::Dispose();
    app::GameEvent::RemoveEvent(std::nullopt);
    engine.DestroyAll();
    app::AppConfig::ResetForTests();
    eng::Application::ResetForTests();
  }

  // The loose-file script folder (AppConfig::LuaAssetsDir in the debug layout), with "/".
  std::string LuaDir() const { return dir.str() + "/app/Lua/"; }
  // A loose script at `rel` (path below the script folder, with its extension).
  void Script(const std::string& rel, const std::string& text) { testsupport::WriteFile(LuaDir() + rel, text); }
  // Bundle mode's content root: DataPath + OsDir (needs DebugMode false).
  std::string ContentRoot() const { return dir.str() + "/data/amorvale/Android"; }
  void UseBundleMode() {
    app::AppConfig::DebugMode = false;
    app::AppConfig::LuaBundleMode = true;
  }
  // Writes a bundle file with the entries (name -> text) and returns its path.
  std::string WriteBundle(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    eng::BundleWriter w;
    for (auto& [n, t] : entries) w.Add(n, std::string_view(t));
    std::string error;
    EXPECT_TRUE(w.Write(path, &error)) << error;
    return path;
  }

  // Creates the environment with the framework module given as text (none: no module at all).
  void Init(const std::string& baseRequire) {
    Script("FrameWork/Base/BaseRequire.lua", baseRequire);
    manager->InitLuaEnv();
    ASSERT_NE(manager->GetLuaEnv(), nullptr);
  }
  lua::Binder& binder() { return *manager->GetLuaEnv(); }
  lua_State* L() { return manager->GetLuaState(); }

  // Runs Lua text that must succeed; its results.
  eng::ValueArray Run(const std::string& code) {
    eng::ValueArray out;
    std::string err;
    EXPECT_TRUE(binder().Run(code, "test", &out, &err)) << err;
    return out;
  }
  eng::Value Eval(const std::string& expr) {
    auto r = Run("return " + expr);
    return r.empty() ? eng::Value() : r[0];
  }
  void Frame() { engine.Step(1.0 / 60); }

  testsupport::TempDir dir;
  eng::Engine engine;
  std::shared_ptr<eng::GameObject> host;
  std::shared_ptr<script::LuaManager> manager;
};

}  // namespace hosttest

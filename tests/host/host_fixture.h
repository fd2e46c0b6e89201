// Shared helpers for the script host tests: a temporary content folder, a log capture, and a
// fixture with an engine, a host object carrying LuaManager, the shell's bindings and the
// process-wide state (configuration, file index, event bus, environment) reset around each test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/AppConfig.h"
#include "app/GameEvent.h"
#include "engine/application.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_writer.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "script/binding/binder.h"
#include "script/host/LuaFileManager.h"
#include "script/host/LuaManager.h"
#include "script/host/ShellBindings.h"

namespace hosttest {

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/host_test_XXXXXX";
    if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // No trailing "/".
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string Text(const eng::Bytes& b) { return std::string(b.begin(), b.end()); }

// Every log line while alive, with its level.
class LogCapture {
 public:
  struct Line {
    eng::LogLevel level;
    std::string text;
  };
  LogCapture() {
    id_ = eng::Log::Subscribe([this](eng::LogLevel level, const std::string& m, const std::string&) {
      std::lock_guard lock(mutex_);
      lines_.push_back({level, m});
    });
  }
  ~LogCapture() { eng::Log::Unsubscribe(id_); }
  std::vector<Line> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  std::vector<std::string> At(eng::LogLevel level) {
    std::vector<std::string> out;
    for (auto& l : lines())
      if (l.level == level) out.push_back(l.text);
    return out;
  }
  std::vector<std::string> errors() { return At(eng::LogLevel::Error); }
  std::vector<std::string> warnings() { return At(eng::LogLevel::Warning); }
  std::vector<std::string> infos() { return At(eng::LogLevel::Info); }
  // Lines of any level containing `part`.
  int Count(const std::string& part) {
    int n = 0;
    for (auto& l : lines())
      if (l.text.find(part) != std::string::npos) ++n;
    return n;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  int id_;
  std::mutex mutex_;
  std::vector<Line> lines_;
};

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
  void Script(const std::string& rel, const std::string& text) { WriteFile(LuaDir() + rel, text); }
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

  TempDir dir;
  eng::Engine engine;
  std::shared_ptr<eng::GameObject> host;
  std::shared_ptr<script::LuaManager> manager;
};

}  // namespace hosttest

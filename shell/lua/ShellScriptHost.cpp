#include "shell/lua/ShellScriptHost.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/AppConfig.h"
#include "core/HttpClientSettings.h"
#include "engine/application.h"
#include "engine/assets/asset_bundle.h"
#include "engine/log.h"
#include "engine/text.h"
#include "host/LuaFileManager.h"
#include "host/LuaManager.h"
#include "host/ScriptRunner.h"
#include "net/NetWorkManager.h"
#include "shell/GameManager.h"
#include "shell/lua/ShellBindings.h"

namespace shell_lua {

namespace fs = std::filesystem;

namespace {

std::shared_ptr<script::LuaManager> AttachLuaManager(app::GameManager& hub) {
  return hub.AddOnecComponent<script::LuaManager>();
}

void StartLuaEnv(app::GameManager& hub) {
  const auto& manager = hub.luaMar();
  if (eng::IsNull(manager)) {
    eng::Log::Error("GameManager.StartGame: the hub has no LuaManager");
    return;
  }
  manager->InitLuaEnv();
}

bool ParseSeconds(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == '\0' && out > 0;
}

bool IsScriptEntry(const std::string& name) {
  const std::string lower = eng::AsciiLower(name);
  for (std::string_view ext : {".lua", ".pb", ".json"})
    if (lower.size() >= ext.size() && lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0) return true;
  return false;
}

// Adds every script bundle (a bundle whose entries are all scripts, schemas or JSON) of the
// content folder to the script file index. Returns how many.
int AddContentScriptBundles() {
  const fs::path root = app::AppConfig::DataPath() + app::AppConfig::OsDir();
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return 0;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(root, ec))
    if (e.is_regular_file(ec) && eng::AsciiLower(e.path().extension().string()) == script::LuaFileManager::kBundleExtension)
      files.push_back(e.path());
  std::sort(files.begin(), files.end());
  int added = 0;
  for (const auto& file : files) {
    auto bundle = eng::AssetBundle::LoadFromFile(file.string());
    if (!bundle) continue;
    const auto& names = bundle->GetAllAssetNames();
    if (names.empty() || !std::all_of(names.begin(), names.end(), IsScriptEntry)) {
      bundle->Unload(true);
      continue;
    }
    std::string key = eng::AsciiLower(file.filename().string());
    key.resize(key.size() - script::LuaFileManager::kBundleExtension.size());
    script::LuaFileManager::Instance()->AddSearchBundle(key, std::move(bundle));
    ++added;
  }
  return added;
}

}  // namespace

void InstallScriptHost() {
  script::LuaManager::SetBindingsRegistrar(&RegisterShellBindings);
  app::GameManager::SetScriptHostHooks({&AttachLuaManager, &StartLuaEnv});
}

std::shared_ptr<script::LuaManager> SetUpAppWorld(const WorldOptions& options) {
  InstallScriptHost();
  // The process settings of the start component, with its scene defaults.
  app::HttpClientSettings::SetDefaultConnectionLimit(100);
  eng::Application::SetNeverSleep(true);
  eng::Application::SetTargetFrameRate(app::AppConfig::GameFrameRate);

  // Where the scripts come from.
  if (!options.looseDir.empty()) {
    std::error_code ec;
    const fs::path dir = fs::absolute(options.looseDir, ec);
    if (ec || !fs::is_directory(dir, ec)) {
      eng::Log::Error("script runner: the script folder '" + options.looseDir + "' does not exist");
      return nullptr;
    }
    std::string text = dir.generic_string();
    if (text.back() != '/') text += '/';
    app::AppConfig::LuaBundleMode = false;
    app::AppConfig::luaAssetsDir = text;
    script::LuaFileManager::Instance()->beZip = false;
  } else {
    app::AppConfig::LuaBundleMode = true;
    const int bundles = AddContentScriptBundles();
    eng::Log::Info("script runner: " + std::to_string(bundles) + " script bundles from " + app::AppConfig::DataPath() +
                   app::AppConfig::OsDir() + (bundles == 0 ? " (--loose DIR runs the scripts of a source folder)" : ""));
  }

  // The hub with its managers, then the start-game step: the network manager and the environment.
  app::GameManager* hub = app::GameManager::Instance();
  hub->Init();
  std::shared_ptr<script::LuaManager> manager = hub->luaMar();
  if (eng::IsNull(manager)) {
    eng::Log::Error("script runner: the hub has no LuaManager");
    return nullptr;
  }
  net::NetWorkManager::Instance()->OnStart();
  if (!manager->CreateLuaEnv()) return nullptr;
  std::string framework = "FrameWork/Base/BaseRequire";
  if (script::LuaManager::CustomLoader(framework)) {
    manager->LoadScript("FrameWork/Base/BaseRequire");
  } else {
    eng::Log::Info("script runner: the scripts have no FrameWork/Base/BaseRequire; the file runs without it");
  }
  manager->BindFrameFunctions();
  return manager;
}

std::string RunScriptUsage(const std::string& program) {
  return "usage: " + program +
         " [--time-limit S] [--bare] [--loose DIR] FILE.lua [args...]\n"
         "  runs FILE.lua as a coroutine resumed once per frame (coroutine.yield(), Runner.Wait(s),\n"
         "  Runner.WaitUntil(fn [, s])) and exits with its status: Application.Quit(code), the number\n"
         "  it returns (true/nil: 0, false: 1), 1 on a script error (printed with its traceback),\n"
         "  124 when the time limit passed, 2 when the file cannot be read\n"
         "  --time-limit S   real seconds the script may take [60]\n"
         "  --loose DIR      scripts come from the source folder DIR (loose files, no bundles)\n"
         "                   [default: the script bundles of the data folder's content]\n"
         "  --bare           an empty world: no hub, no managers, no framework module; only the\n"
         "                   runner's LuaManager with every binding\n"
         "  Without --bare the file finds the app's world: GameManager with its managers, the\n"
         "  network manager started, and FrameWork/Base/BaseRequire run when the scripts have it.\n";
}

int RunScriptCommand(const std::vector<std::string>& args, const std::string& program, const script::RunOptions& frames) {
  double limit = 60;
  bool bare = false;
  WorldOptions world;
  size_t i = 0;
  while (i < args.size() && !args[i].empty() && args[i][0] == '-') {
    const std::string& a = args[i];
    if (a == "--time-limit") {
      if (i + 1 >= args.size() || !ParseSeconds(args[i + 1], limit)) {
        std::fprintf(stderr, "%s: --time-limit needs a positive number of seconds\n", program.c_str());
        return 2;
      }
      i += 2;
    } else if (a == "--loose") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        std::fprintf(stderr, "%s: --loose needs a script folder\n", program.c_str());
        return 2;
      }
      world.looseDir = args[i + 1];
      i += 2;
    } else if (a == "--bare") {
      bare = true;
      ++i;
    } else {
      std::fprintf(stderr, "%s: unknown option %s\n%s", program.c_str(), a.c_str(), RunScriptUsage(program).c_str());
      return 2;
    }
  }
  if (i >= args.size() || args[i].empty()) {
    std::fprintf(stderr, "%s", RunScriptUsage(program).c_str());
    return 2;
  }
  if (bare && !world.looseDir.empty()) {
    std::fprintf(stderr, "%s: --bare and --loose do not go together (the bare world has no scripts of its own)\n",
                 program.c_str());
    return 2;
  }
  const std::string file = args[i++];
  const std::vector<std::string> scriptArgs(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  InstallScriptHost();
  script::RunOptions options;
  options.timeLimitSeconds = limit;
  options.beforeFrame = frames.beforeFrame;
  options.afterFrame = frames.afterFrame;
  if (!bare) options.world = [world] { return SetUpAppWorld(world); };
  const int status = script::RunScriptFile(file, scriptArgs, options);
  app::GameManager::ResetForTests();  // the hub's object went with the run's engine
  return status;
}

}  // namespace shell_lua

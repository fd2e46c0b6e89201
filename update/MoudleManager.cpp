#include "update/MoudleManager.h"

#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "content/ContentJson.h"
#include "content/LoadConfigFiles.h"
#include "content/ResDownLoadManager.h"
#include "core/AppConfig.h"
#include "engine/log.h"
#include "host/LuaFileManager.h"
#include "host/LuaManager.h"
#include "resources/ResouseManager.h"
#include "update/ResUpdateManager.h"

namespace update {
namespace fs = std::filesystem;

namespace {

std::shared_ptr<eng::ScriptRef> gOwnSlot;
std::shared_ptr<eng::ScriptRef>* gSlot = nullptr;

// The initialisation chunk: the module name is its argument, so that whatever "mconfig.json"
// says, it is only ever a name given to require.
constexpr std::string_view kInitChunk = "local name = ... local tmp = require(name).New() return tmp";
constexpr std::string_view kReleaseChunk = "local o = ... local gc = o.gc if gc ~= nil then gc(o) end";

std::string ContentFolder() { return app::AppConfig::DataPath() + app::AppConfig::OsDir() + "/"; }

// "mconfig.json" of a package: none when there is none.
std::optional<std::string> ReadModuleConfig(const std::string& luapackage) {
  const std::string rel = luapackage + "/mconfig.json";
  if (app::AppConfig::LuaBundleMode) {
    auto bytes = script::LuaFileManager::Instance()->ReadZipFile(rel);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
  }
  const std::string path = app::AppConfig::LuaAssetsDir() + rel;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

void MoudleManager::SetInitSlot(std::shared_ptr<eng::ScriptRef>* slot) { gSlot = slot; }

std::shared_ptr<eng::ScriptRef>& MoudleManager::ModuleInitObject() { return gSlot ? *gSlot : gOwnSlot; }

void MoudleManager::ResetForTests() {
  currentMoudle = 1;
  gOwnSlot.reset();
  gSlot = nullptr;
}

void MoudleManager::LoadIntoMoudle(int32_t moudleID) {
  if (content::LoadConfigFiles::CheckNeedUpdate(moudleID)) {
    eng::Log::Info("   需要更新  " + std::to_string(moudleID));
    content::ResDownLoadManager::Instance()->AddDownLoadModule(moudleID);
    return;
  }
  if (ResUpdateManager* flow = ResUpdateManager::Instance()) flow->LoadIntoMoudle(moudleID, nullptr);
  else eng::Log::Error("MoudleManager.LoadIntoMoudle: there is no ResUpdateManager");
  currentMoudle = moudleID;
  eng::Log::Info("   不需要更新  " + std::to_string(moudleID));
}

void MoudleManager::BackToLobby() {
  auto lobby = content::LoadConfigFiles::GetMoudleFileList(1);
  ResUpdateManager* flow = ResUpdateManager::Instance();
  if (lobby && flow) flow->LoadScene(lobby->loadscene);
  else eng::Log::Error("MoudleManager.BackToLobby: no module 1 or no ResUpdateManager");
  // The lobby's own script bundles stay for the whole process: only those of another module go.
  if (currentMoudle != 1) {
    if (auto item = content::LoadConfigFiles::GetMoudleFileList(currentMoudle))
      for (const auto& d : item->file)
        if (d->IsLua()) script::LuaFileManager::Dispose(d->name);
  }
  currentMoudle = 1;
}

void MoudleManager::LoadLuaMoudle(int32_t moudleID) {
  auto item = content::LoadConfigFiles::GetMoudleFileList(moudleID);
  if (!item) return;
  for (const auto& d : item->file)
    if (d->IsLua()) script::LuaFileManager::Instance()->AddBundle(d->name);
}

void MoudleManager::LoadResMoudle(int32_t moudleID) {
  if (!app::AppConfig::ResBundleMode) return;
  auto item = content::LoadConfigFiles::GetMoudleFileList(moudleID);
  if (!item) return;
  for (const auto& d : item->file)
    if (!d->IsLua()) script::ResouseManager::AddBundle(d->name, ContentFolder() + d->name, moudleID == 1);
}

void MoudleManager::DoModuleInit(const std::string& luapackage) {
  if (luapackage.empty()) return;
  if (!script::LuaFileManager::IsAcceptableName(luapackage, "script package")) return;
  auto& slot = ModuleInitObject();
  const auto text = ReadModuleConfig(luapackage);
  if (!text) return;
  if (text->empty()) return;
  rapidjson::Document doc;
  std::string why;
  if (!content::ParseOutsideJson(*text, doc, &why) || !doc.IsObject()) {
    eng::Log::Error("MoudleManager.DoModuleInit: " + luapackage + "/mconfig.json is refused: " +
                    (why.empty() ? "not a JSON object" : why));
    slot.reset();
    return;
  }
  const rapidjson::Value& root = doc;
  auto init = root.FindMember("init");
  if (init == root.MemberEnd() || !init->value.IsString()) {
    eng::Log::Error("MoudleManager.DoModuleInit: " + luapackage + "/mconfig.json has no \"init\" text");
    slot.reset();
    return;
  }
  const std::string name(init->value.GetString(), init->value.GetStringLength());
  if (name.empty()) return;
  script::LuaManager* host = script::LuaManager::Instance();
  if (!host) {
    eng::Log::Error("MoudleManager.DoModuleInit: there is no script host");
    return;
  }
  auto results = host->SafeDoString(kInitChunk, "chunk", {eng::Value(luapackage + "/" + name)});
  if (results && !results->empty()) slot = results->front().AsScript();
}

void MoudleManager::ReleaseModuleInit() {
  auto& slot = ModuleInitObject();
  if (!slot) return;
  script::LuaManager* host = script::LuaManager::Instance();
  if (!host || !host->SafeDoString(kReleaseChunk, "chunk", {eng::Value(slot)})) return;  // kept on failure
  slot.reset();
}

void MoudleManager::DeleteMoudleFile(int32_t moudleID) {
  auto item = content::LoadConfigFiles::GetMoudleFileList(moudleID);
  if (item) {
    std::error_code ec;
    for (const auto& d : item->file) fs::remove(ContentFolder() + d->name, ec);
  }
  content::LoadConfigFiles::AddNeedUpdateModule(moudleID);
}

}  // namespace update

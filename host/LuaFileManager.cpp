#include "host/LuaFileManager.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/AppConfig.h"
#include "device/Util.h"
#include "engine/assets/asset_bundle.h"
#include "engine/log.h"
#include "engine/media/text_asset.h"
#include "host/ScriptDescramble.h"
#include "engine/text.h"

namespace script {

namespace fs = std::filesystem;

namespace {

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool IsRooted(std::string_view p) {
  if (p.empty()) return false;
  if (p[0] == '/' || p[0] == '\\') return true;
  return p.size() >= 2 && p[1] == ':' && ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z'));
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

}  // namespace

bool LuaFileManager::IsAcceptableName(std::string_view name, std::string_view what) {
  if (name.find("..") == std::string_view::npos) return true;
  eng::Log::Warning("LuaFileManager: refused " + std::string(what) + " '" + std::string(name) +
                    "': names with \"..\" are not allowed");
  return false;
}

void LuaFileManager::AddBundle(const std::string& bundleName) {
  if (bundleName.empty() || !IsAcceptableName(bundleName, "bundle")) return;
  const std::string lowered = eng::AsciiLower(bundleName);
  const std::string path = app::AppConfig::DataPath() + app::AppConfig::OsDir() + "/" + lowered;
  if (!FileExists(path)) return;
  std::string error;
  auto bundle = eng::AssetBundle::LoadFromFile(path, &error);
  if (!bundle) return;  // the bundle loader has logged why
  std::string key = lowered;
  if (EndsWith(key, kBundleExtension)) key.resize(key.size() - kBundleExtension.size());
  AddSearchBundle(key, std::move(bundle));
}

void LuaFileManager::AddBundle(const std::string& bundleName, std::shared_ptr<eng::AssetBundle> bundle) {
  if (!bundle) return;
  zipMap[eng::AsciiLower(bundleName)] = std::move(bundle);
}

void LuaFileManager::AddSearchBundle(const std::string& name, std::shared_ptr<eng::AssetBundle> bundle) {
  zipMap[name] = std::move(bundle);
}

bool LuaFileManager::AddSearchPath(const std::string& path, bool front) {
  if (std::find(searchPaths.begin(), searchPaths.end(), path) != searchPaths.end()) return false;
  if (front) searchPaths.insert(searchPaths.begin(), path);
  else searchPaths.push_back(path);
  return true;
}

bool LuaFileManager::RemoveSearchPath(const std::string& path) {
  auto it = std::find(searchPaths.begin(), searchPaths.end(), path);
  if (it == searchPaths.end()) return false;
  searchPaths.erase(it);
  return true;
}

std::optional<std::string> LuaFileManager::FindFile(const std::string& fileName) const {
  if (fileName.empty()) return std::string();
  if (!IsAcceptableName(fileName, "file")) return std::nullopt;
  if (IsRooted(fileName)) return EndsWith(fileName, ".lua") ? fileName : fileName + ".lua";
  std::string name = fileName;
  if (EndsWith(name, ".lua")) name.resize(name.size() - 4);
  for (const auto& pattern : searchPaths) {
    std::string candidate = eng::ReplaceAll(pattern, "?", name);
    if (FileExists(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<eng::Bytes> LuaFileManager::ReadFile(const std::string& fileName) {
  if (beZip) return ReadZipFile(fileName);
  auto path = FindFile(fileName);
  if (!path || !FileExists(*path)) return std::nullopt;
  return device::Util::GetFileBytes(*path);
}

LuaFileManager::ZipLocation LuaFileManager::LocateInBundles(std::string_view fileName) {
  std::string_view ext;
  if (EndsWith(fileName, ".json")) ext = ".json";
  else if (EndsWith(fileName, ".pb")) ext = ".pb";
  else if (EndsWith(fileName, ".lua")) ext = ".lua";
  std::string path(fileName);
  if (!ext.empty()) path.resize(path.find(ext));
  std::replace(path.begin(), path.end(), '.', '/');
  path += ext;

  ZipLocation loc;
  const size_t lastSlash = path.rfind('/');
  if (lastSlash != std::string::npos && lastSlash > 0) {
    loc.bundleKey = eng::AsciiLower(path.substr(0, path.find('/')));
    loc.assetName = path.substr(lastSlash + 1);
  } else {
    loc.bundleKey = eng::AsciiLower(path.substr(0, path.find('.')));
    std::replace(loc.bundleKey.begin(), loc.bundleKey.end(), '/', '_');
    loc.assetName = path;
  }
  if (!EndsWith(loc.assetName, ".json") && !EndsWith(loc.assetName, ".pb") && !EndsWith(loc.assetName, ".lua"))
    loc.assetName += ".lua";
  return loc;
}

std::optional<eng::Bytes> LuaFileManager::ReadZipFile(const std::string& fileName) {
  if (!IsAcceptableName(fileName, "script")) return std::nullopt;
  const ZipLocation loc = LocateInBundles(fileName);
  auto it = zipMap.find(loc.bundleKey);
  if (it == zipMap.end() || !it->second) return std::nullopt;
  const std::shared_ptr<eng::AssetBundle>& bundle = it->second;
  if (!bundle->IsAlive()) return std::nullopt;  // unloaded by Dispose(name)

  std::string error;
  auto asset = std::dynamic_pointer_cast<eng::TextAsset>(bundle->LoadAsset(loc.assetName, eng::AssetKind::Text, &error));
  if (!asset) {
    eng::Log::Warning("LuaFileManager: bundle '" + loc.bundleKey + "' has no script '" + loc.assetName + "'");
    return std::nullopt;
  }
  eng::Bytes bytes = asset->bytes();
  eng::Object::DestroyImmediate(asset);  // no decoded script text stays in memory

  std::string reason;
  auto text = DescrambleWithAppSettings(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &reason);
  if (!text) {
    eng::Log::Error("LuaFileManager: script '" + loc.assetName + "' of bundle '" + loc.bundleKey +
                    "' is damaged: " + reason);
    return std::nullopt;
  }
  if (text->size() == bytes.size() && std::equal(text->begin(), text->end(), bytes.begin(),
                                                 [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }))
    return bytes;
  return eng::Bytes(text->begin(), text->end());
}

std::optional<eng::Bytes> LuaFileManager::LoadPBFile(const std::string& pbPath) {
  if (app::AppConfig::LuaBundleMode) return ReadZipFile(pbPath);
  if (!IsAcceptableName(pbPath, "schema")) return std::nullopt;
  const std::string path = app::AppConfig::LuaAssetsDir() + pbPath;
  if (!FileExists(path)) return std::nullopt;
  return device::Util::GetFileBytes(path);
}

void LuaFileManager::Dispose(const std::string& bundleName) {
  LuaFileManager* self = InstanceIfCreated();
  if (!self) return;
  for (auto& [key, bundle] : self->zipMap) {
    if (bundle && bundleName.find(key) != std::string::npos && bundle->IsAlive()) bundle->Unload(true);
  }
}

void LuaFileManager::Dispose() {
  LuaFileManager* self = InstanceIfCreated();
  if (!self) return;
  self->searchPaths.clear();
  auto bundles = std::move(self->zipMap);
  self->zipMap.clear();
  for (auto& [key, bundle] : bundles)
    if (bundle && bundle->IsAlive()) bundle->Unload(true);
  self->beZip = true;
}

}  // namespace script

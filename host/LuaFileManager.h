// The script file index: turns a module name into script bytes, from loose files through search
// paths or from the loaded script bundles, and restores scrambled script text. It also serves the
// protocol schema files (".pb") and JSON configuration files (".json") of the script folders.
//
// Bundle lookup (ReadZipFile): "FrameWork/Base/BaseRequire" and "FrameWork.Base.BaseRequire" both
// read the asset "BaseRequire.lua" of the bundle keyed "framework"; "lobby/mconfig.json" reads
// "mconfig.json" of the bundle "lobby"; a top-level "LuaMain" reads "LuaMain.lua" of "luamain". Only
// the last path component names the asset. Text assets are unloaded as soon as their bytes are
// copied, and nothing is cached here (the environment caches the modules it loaded).
//
// Names with ".." are refused (logged, none), so nothing outside the script folders is read.
// Main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Singleton.h"
#include "engine/value.h"

namespace eng {
class AssetBundle;
}

namespace script {

class LuaFileManager : public app::Singleton<LuaFileManager> {
 public:
  static constexpr std::string_view kBundleExtension = ".brelpak";

  // true: ReadFile reads from the script bundles; false: from the search paths.
  bool beZip = true;
  // Patterns with "?" where the module name goes, in lookup order.
  std::vector<std::string> searchPaths;
  // Bundle key -> script bundle.
  std::map<std::string, std::shared_ptr<eng::AssetBundle>, std::less<>> zipMap;

  // Loads AppConfig::DataPath() + OsDir() + "/" + lower(bundleName) when the file exists and stores
  // it under lower(bundleName) without ".brelpak". A missing file or a failed load is ignored.
  void AddBundle(const std::string& bundleName);
  // Stores an already loaded bundle under lower(bundleName) (a bundle stored there before is
  // replaced, not unloaded). Nothing happens for a null bundle.
  void AddBundle(const std::string& bundleName, std::shared_ptr<eng::AssetBundle> bundle);
  // Stores `bundle` under `name` as given.
  void AddSearchBundle(const std::string& name, std::shared_ptr<eng::AssetBundle> bundle);

  // False when the pattern is already listed (it stays where it is); else inserts it first or last.
  bool AddSearchPath(const std::string& path, bool front = false);
  bool RemoveSearchPath(const std::string& path);
  // "" for an empty name; an absolute name as it is (".lua" appended), without checking it exists;
  // else the first search path that exists with "?" replaced by the name (its ".lua" removed).
  std::optional<std::string> FindFile(const std::string& fileName) const;

  std::optional<eng::Bytes> ReadFile(const std::string& fileName);
  std::optional<eng::Bytes> ReadZipFile(const std::string& fileName);
  // Bundle mode (AppConfig::LuaBundleMode): ReadZipFile; else the file AppConfig::LuaAssetsDir() +
  // pbPath, when it exists.
  std::optional<eng::Bytes> LoadPBFile(const std::string& pbPath);

  // Only when the index exists: unloads (with their assets) the bundles whose key occurs in
  // `bundleName`; their entries stay, and find nothing until a bundle is stored there again.
  static void Dispose(const std::string& bundleName);
  // Only when the index exists: unloads every bundle, empties the map and the search paths and
  // starts a fresh index (beZip true). The object itself stays, so held pointers remain valid.
  static void Dispose();

  // Where ReadZipFile looks for a name: the bundle key and the asset name.
  struct ZipLocation {
    std::string bundleKey;
    std::string assetName;
  };
  static ZipLocation LocateInBundles(std::string_view fileName);

  // Whether a module or file name may be used at all (no ".."); logs the refusal.
  static bool IsAcceptableName(std::string_view name, std::string_view what);

 private:
  friend class app::Singleton<LuaFileManager>;
  LuaFileManager() = default;
};

}  // namespace script

// The reader of the hot-update manifests ("files.txt", "gamelist.json", "spriteAtlas.txt", stored
// whole in the settings store by the update flow). It works out which local files are missing or
// out of date, groups them by module, formats a module's download size, and answers lookups by
// file, module, atlas and bundle.
//
// All static. Everything runs on the main thread except MoudleUpdateFinish, which the download
// workers call; the module lists are guarded by one lock so those calls are safe.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "content/FileItem.h"
#include "content/GameList.h"

namespace content {

class LoadConfigFiles {
 public:
  // Rebuilds everything from the stored manifests: InitFileTxt, InitGameList, InitSpriteAtlasMaping.
  // False (with LastError set and logged) when "gamelist.json" does not parse or repeats a module
  // id; the update run cannot go on then.
  static bool Init();
  static void InitFileTxt();
  static bool InitGameList();
  static void InitSpriteAtlasMaping();

  static bool CheckNeedUpdate(int32_t moudleID);
  // The module's files still to download, or none.
  static std::optional<std::vector<FileItemPtr>> CheckUpdateList(int32_t moudleID);
  // The module's download size for the prompt: "12.34MB" or "512KB" ("." decimal point always).
  static std::string GetNeedUpdateSize(int32_t moudleID);
  static void MoudleUpdateFinish(int32_t moudleID);
  static GameItemPtr GetMoudleFileList(int32_t moudleID);
  static void AddNeedUpdateModule(int32_t moudleId);
  static FileItemPtr GetFileItem(std::string_view fileName);
  static std::optional<std::string> GetSpriteAtlasBundleName(std::string_view atlasName);
  static std::optional<std::vector<std::string>> GetBundleSpriteAtlas(std::string_view bundleName);

  // The state, for the update flow and for tests. updateFiles is guarded: use the accessors above
  // from other threads.
  static std::vector<FileItemPtr>& updateFilesTxt();
  static std::unordered_map<std::string, FileItemPtr>& fileListItems();
  static std::unordered_map<std::string, std::string>& spriteAtlasMaping();
  static std::unordered_map<std::string, std::vector<std::string>>& spriteAtlasReverseMaping();
  static GameListPtr gamelist();
  // A snapshot of updateFiles, by module id.
  static std::map<int32_t, std::vector<FileItemPtr>> UpdateFilesSnapshot();

  static const std::string& LastError();

  // The size text for a byte count summed in 32-bit floating point: KiB, or MiB past 1000 KiB.
  static std::string FormatSize(float bytes);
  // Empties every table (tests; a fresh process starts this way).
  static void Reset();
};

}  // namespace content

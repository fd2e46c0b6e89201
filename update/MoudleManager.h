// The script module loader: the static class through which the scripts open a module of the game
// list (downloading it first when needed), go back to the lobby (module 1), load or delete a
// module's bundles, and run a script package's initialisation named in its "mconfig.json".
//
// The module-init object (what a package's initialisation returned) lives in the hub's
// GameManager.MInitLuaTable; the hub hands its slot over (SetInitSlot). Without a hub the loader
// keeps it itself. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/value.h"

namespace update {

class MoudleManager {
 public:
  MoudleManager() = delete;

  // The module that is open; 1 (the lobby) at start.
  static inline int32_t currentMoudle = 1;

  // Opens a module (bundles, package initialisation, scene), or queues its download when it has
  // files to download (it is not opened then; the scripts call again when it is done).
  static void LoadIntoMoudle(int32_t moudleID);
  // Back to module 1's scene; the script bundles of the module that was open are unloaded.
  static void BackToLobby();
  // The module's script bundles / asset bundles, loaded now (asset bundles only in bundle mode).
  static void LoadLuaMoudle(int32_t moudleID);
  static void LoadResMoudle(int32_t moudleID);
  // Runs the initialisation of script package `luapackage` ("mconfig.json" / "init").
  static void DoModuleInit(const std::string& luapackage);
  // Calls the module-init object's "gc" (when it has one) and drops it.
  static void ReleaseModuleInit();
  // Deletes the module's files and marks it for download again.
  static void DeleteMoudleFile(int32_t moudleID);

  // Where the module-init object is kept (the hub's MInitLuaTable); null: the loader's own.
  static void SetInitSlot(std::shared_ptr<eng::ScriptRef>* slot);
  static std::shared_ptr<eng::ScriptRef>& ModuleInitObject();

  // Back to a fresh process (tests).
  static void ResetForTests();
};

}  // namespace update

// ResUpdateManager: the hub's component that brings the script and asset packages up to date
// before the scripts start, then loads modules and switches scenes for them.
//
// One update run, started by Init once the login address is known, goes through these states,
// each announced on the bus as Res_UpdateStatus (7000) with the state's number:
//   loadFiles (1)     the four manifests from the hot-update server (downLoadUrl + name), each
//                     within timeOut seconds; any failure: the prompt "Downloading error...", then
//                     all four again after loadFileFaildWaitTime seconds. They are stored together
//                     once all four are in and check out ("version.json" and "gamelist.json"
//                     parse; with a manifest public key, each signature is right), so a failed run
//                     stores nothing.
//   checkUpdate (3)   "version.json": versions, the cache-wipe marker ("clearCache" changed from a
//                     stored non-empty value: the writable content is deleted) and the forced app
//                     update (PemvoSDKConfig.ForceVersion newer than the app: a dialog that opens
//                     the store and quits; the run stops there).
//   extractFiles (2)  the first-run extraction of the content shipped in the app package.
//   downLoad (4)      the diff (LoadConfigFiles.Init); module 1 has files to download: a prompt
//                     with the size (decline quits the app), then the downloader.
//   loadingWait (6)   until the downloader's Res_OverUpdate (7004).
//   loadSucess (5)    module 1's bundles, then firstLoadCallFunc (the start of the game), the
//                     package initialisations and module 1's scene.
//
// Every frame it relays the download worker's notifications: MD5 records to the settings store,
// prompts for errors, the retry dialog after the retries are used up, and the rest onto the bus.
// It answers the engine's requests for sprite atlases. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/async_operation.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/value.h"

namespace eng {
class SpriteAtlas;
}

namespace update {

class ResUpdateManager : public eng::Behaviour {
 public:
  enum class UpdateType : int32_t {
    none = 0,
    loadFiles = 1,
    extractFiles = 2,
    checkUpdate = 3,
    downLoad = 4,
    loadSucess = 5,
    loadingWait = 6,
    max = 7,
  };
  using LoadEndCallFunc = std::function<void()>;
  static constexpr std::string_view kBusOwner = "ResUpdate";
  static constexpr const char* kLoadingUI = "Prefab/LoadingUI";
  // The largest manifest (or signature) accepted; a bigger answer is a failed download.
  static inline size_t maxManifestBytes = 16u << 20;
  // Work per physics step of the first-run extraction, so that frames keep coming.
  static inline double extractionBudgetSeconds = 0.008;

  ResUpdateManager();
  ~ResUpdateManager() override;
  std::string_view TypeName() const override { return "ResUpdateManager"; }

  // The component, set at creation (null when none is alive).
  static ResUpdateManager* Instance() { return _instance; }

  // What starts the game once module 1 is loaded (GameManager.StartGame); the hub installs it.
  static void SetStartGameHook(std::function<void()> hook);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void Init();
  void NexStep();
  void OverUpdate(const eng::ValueArray& args);
  void LoadScene(const std::string& sceneName);
  void FirstLoadCallFunc();
  void LoadIntoMoudle(int32_t moudleId, LoadEndCallFunc callFunc);
  // 2: queued or downloading; 1: has files to download; 0: up to date.
  int32_t GetDownLoadStatus(int32_t productId);
  void AddDownLoadModule(int32_t productId);

  // Fields (the texts are the scripts' to read and write).
  LoadEndCallFunc firstLoadCallFunc;
  std::string localAppVersion = "1";
  std::string netResVersion = "1.0.0";
  std::string appVersion = "1";
  std::string netVersion = "1";
  bool isClearCache = false;
  std::string shareVersion = "1";
  std::string downLoadUrl;
  UpdateType loadStage = UpdateType::loadFiles;
  int32_t timeOut = 20;                // seconds, one manifest
  int32_t loadFileFaildWaitTime = 5;   // seconds before the manifests are fetched again
  bool loadFileFaild = false;
  std::shared_ptr<eng::AsyncOperation> async;
  std::array<std::string, 4> loadingFileName = {"version.json", "gamelist.json", "files.txt", "spriteAtlas.txt"};

 private:
  eng::Routine LoadFiles();
  eng::Routine ReadNetFile(std::string url, std::string* out);
  eng::Routine CheckUpdate();
  eng::Routine ExtractFile();
  eng::Routine DownLoad();
  eng::Routine LoadSucess();
  eng::Routine ItorLoadMoudle(int32_t moudleId, LoadEndCallFunc callFunc);
  eng::Routine ItorLoadScene(std::string sceneName);
  eng::Routine FailedManifests();
  eng::Routine RequestAtlas(std::string name, std::function<void(std::shared_ptr<eng::SpriteAtlas>)> answer);
  void LoadingWait();
  void Relay();
  // Whether the four fetched texts check out; logs why not.
  bool ManifestsCheckOut(const std::array<std::string, 4>& texts);
  void RunState(eng::Routine routine);

  static inline ResUpdateManager* _instance = nullptr;
  eng::RoutineHandle stateRoutine_{};
  uint64_t stateGeneration_ = 0;
  int atlasListener_ = 0;
};

// The state's name ("loadFiles"...), for logs.
const char* UpdateTypeName(ResUpdateManager::UpdateType t);

}  // namespace update

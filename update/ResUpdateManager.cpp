/*
 * Drives the start of the game as a chain of states: fetch the manifests, check versions, extract
 * packaged files, download module 1, then load it and start the game. Each state sets loadStage
 * and calls NexStep, which announces the stage and runs its routine; a failed manifest step waits
 * and goes back to the first state. Awake must run before Init, since it sets the first stage and
 * the callback used at the end. Beside the chain, Update relays the downloader's queued
 * notifications to the event bus and the UI, and the class loads modules, scenes and sprite
 * atlases on request.
 */
#include "update/ResUpdateManager.h"

#include <algorithm>
#include <filesystem>
#include <span>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "content/GameList.h"
#include "content/LoadConfigFiles.h"
#include "content/ManifestSignature.h"
#include "content/ResDownLoadManager.h"
#include "content/ResQueueItem.h"
#include "content/VersionJson.h"
#include "core/AppConfig.h"
#include "core/GameConfig.h"
#include "core/GameEvent.h"
#include "core/PemvoSDKConfig.h"
#include "device/PemvoNativeUtils.h"
#include "engine/application.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/resources.h"
#include "engine/assets/sprite_atlas.h"
#include "engine/assets/sprite_atlas_manager.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings_store.h"
#include "engine/text.h"
#include "engine/time.h"
#include "engine/web/web_request.h"
#include "host/LuaFileManager.h"
#include "resources/ResouseManager.h"
#include "update/FirstRunExtraction.h"
#include "update/MoudleManager.h"
#include "update/UpdateUi.h"

namespace update {
namespace fs = std::filesystem;

namespace {

using app::GameEvent;
using app::GameEventType;
using app::PemvoSDKConfig;
using UpdateType = ResUpdateManager::UpdateType;

// A local static is built on first use, so the hook can be set at any time, even before other
// statics of the program are ready.
std::function<void()>& StartGameHook() {
  static std::function<void()> hook;
  return hook;
}

float Now() { return static_cast<float>(eng::Time::realtimeSinceStartup()); }

// A buffering handler that keeps at most `limit` bytes: a longer body is refused, so a huge
// answer costs no more memory than an acceptable one.
class BoundedHandler final : public eng::DownloadHandler {
 public:
  explicit BoundedHandler(size_t limit) : limit_(limit) {}
  bool tooLarge() const { return tooLarge_; }
  // The size is tested before the bytes are kept: with a limit of 100 and 90 held, 10 more are
  // accepted and 11 more are refused. After a refusal the buffer is freed and later data is
  // ignored.
  void ReceiveData(std::span<const uint8_t> bytes) override {
    if (tooLarge_) return;
    if (data_.size() + bytes.size() > limit_) {
      tooLarge_ = true;
      data_.clear();
      data_.shrink_to_fit();
      return;
    }
    DownloadHandler::ReceiveData(bytes);
  }
  // Catches a body that went over the limit and ended before ReadNetFile's loop polled tooLarge():
  // the request then ends as a failure instead of a success with an empty text.
  bool Complete() override {
    if (tooLarge_) {
      error_ = "the answer is bigger than " + std::to_string(limit_) + " bytes";
      return false;
    }
    return DownloadHandler::Complete();
  }

 private:
  size_t limit_;
  bool tooLarge_ = false;
};

void Quit() { eng::Application::Quit(); }

}  // namespace

const char* UpdateTypeName(UpdateType t) {
  switch (t) {
    case UpdateType::none: return "none";
    case UpdateType::loadFiles: return "loadFiles";
    case UpdateType::extractFiles: return "extractFiles";
    case UpdateType::checkUpdate: return "checkUpdate";
    case UpdateType::downLoad: return "downLoad";
    case UpdateType::loadSucess: return "loadSucess";
    case UpdateType::loadingWait: return "loadingWait";
    case UpdateType::max: return "max";
  }
  return "?";
}

void ResUpdateManager::SetStartGameHook(std::function<void()> hook) { StartGameHook() = std::move(hook); }

ResUpdateManager::ResUpdateManager() { SetFrameCallbacks(eng::kCallUpdate); }

// Repeats the reset of OnDestroy for an object destroyed without it. The comparison keeps a newer
// instance registered when an older one goes away.
ResUpdateManager::~ResUpdateManager() {
  if (_instance == this) _instance = nullptr;
}

// The atlas listener captures this object, so its id is kept for OnDestroy to remove it. loadStage
// must be set here because Init starts whatever stage it finds.
void ResUpdateManager::Awake() {
  _instance = this;
  loadStage = UpdateType::loadFiles;
  firstLoadCallFunc = [this] { FirstLoadCallFunc(); };
  atlasListener_ = eng::SpriteAtlasManager::AddAtlasRequested(
      [this](const std::string& tag, eng::SpriteAtlasManager::Answer answer) {
        StartCoroutine(RequestAtlas(tag, std::move(answer)));
      });
}

void ResUpdateManager::Start() { ui_calls::OpenUI(kLoadingUI); }

void ResUpdateManager::Update() { Relay(); }

// Undoes what ties this object to longer-lived ones: the running download, the bus handlers under
// kBusOwner, the loading screen and the atlas listener. The handlers capture this object and must
// not outlive it.
void ResUpdateManager::OnDestroy() {
  content::ResDownLoadManager::Instance()->Abort();
  GameEvent::RemoveEvent(kBusOwner);
  ui_calls::CloseUI(kLoadingUI);
  if (atlasListener_) eng::SpriteAtlasManager::RemoveAtlasRequested(atlasListener_);
  atlasListener_ = 0;
  if (_instance == this) _instance = nullptr;
}

// The address and the downloader must be ready before NexStep, since the first state may send its
// request within that call.
void ResUpdateManager::Init() {
  PemvoSDKConfig::HotFixPreStartTime = Now();
  downLoadUrl = app::GameConfig::webAddress;
  content::ResDownLoadManager::Instance()->Init();
  NexStep();
}

void ResUpdateManager::RunState(eng::Routine routine) {
  // One state routine at a time: a second Init while a state runs starts it afresh. (A routine
  // that ends by starting the next state stops itself here, which only ends it.) The routine runs
  // at once up to its first wait and may start the next state on the way: the handle kept is the
  // newest state's.
  if (stateRoutine_) StopCoroutine(stateRoutine_);
  // For example, CheckUpdate runs as generation 5 and, without waiting, starts ExtractFile as
  // generation 6. The inner call stores its handle; back in the outer call 5 is no longer 6, so
  // the older handle does not overwrite the newer one.
  const uint64_t generation = ++stateGeneration_;
  const eng::RoutineHandle handle = StartCoroutine(std::move(routine));
  if (generation == stateGeneration_) stateRoutine_ = handle;
}

// Runs the state named by loadStage, so callers set loadStage first. The status event goes out
// before the state begins, so listeners hear of the stages in order even when one state starts the
// next at once.
void ResUpdateManager::NexStep() {
  GameEvent::SendEvent(GameEventType::Res_UpdateStatus, {eng::Value(static_cast<int32_t>(loadStage))});
  switch (loadStage) {
    case UpdateType::loadFiles: RunState(LoadFiles()); break;
    case UpdateType::checkUpdate: RunState(CheckUpdate()); break;
    case UpdateType::extractFiles: RunState(ExtractFile()); break;
    case UpdateType::downLoad: RunState(DownLoad()); break;
    // Not a routine: it only registers a listener and returns, and the chain goes on from
    // OverUpdate.
    case UpdateType::loadingWait: LoadingWait(); break;
    case UpdateType::loadSucess: RunState(LoadSucess()); break;
    case UpdateType::none:
    case UpdateType::max: break;
  }
}

// ---- loadFiles ----

eng::Routine ResUpdateManager::ReadNetFile(std::string url, std::string* out) {
  eng::Log::Info(url);
  auto request = eng::WebRequest::Get(url);
  auto handler = std::make_shared<BoundedHandler>(maxManifestBytes);
  request->SetDownloadHandler(handler);
  request->SendWebRequest();
  const double started = eng::Time::realtimeSinceStartup();
  while (!request->isDone()) {
    // The time limit covers the whole request, not the gap between two pieces of data, so a slow
    // answer that is still arriving is aborted as well.
    if (eng::Time::realtimeSinceStartup() - started > timeOut || handler->tooLarge()) {
      request->Abort();
      eng::Log::Error("manifest " + url + (handler->tooLarge() ? ": the answer is bigger than " + std::to_string(maxManifestBytes) + " bytes"
                                                                 : ": no answer within " + std::to_string(timeOut) + " s"));
      loadFileFaild = true;
      co_return;
    }
    co_await eng::WaitForFixedUpdate{};
  }
  if (request->result() != eng::WebRequestResult::Success) {
    eng::Log::Error("manifest " + url + ": " + request->error());
    loadFileFaild = true;
    co_return;
  }
  *out = handler->text();
}

// Checks the content of all the manifests before any of them is stored. texts[i] belongs to
// loadingFileName[i], so both must keep the same order. A name without a branch here passes
// unchecked.
bool ResUpdateManager::ManifestsCheckOut(const std::array<std::string, 4>& texts) {
  for (size_t i = 0; i < loadingFileName.size(); ++i) {
    const std::string& name = loadingFileName[i];
    const std::string& text = texts[i];
    std::string why;
    if (name == "version.json") {
      if (!content::VersionJson::Parse(text, &why)) {
        eng::Log::Error("manifest " + name + " is refused: " + why);
        return false;
      }
    } else if (name == "gamelist.json") {
      auto list = content::GameList::ToObject(text, &why);
      if (!list) {
        eng::Log::Error("manifest " + name + " is refused: " + why);
        return false;
      }
      // Modules are looked up by id, so an id must name one module: a list with the ids 1, 2 and 2
      // is refused as a whole.
      std::unordered_set<int32_t> ids;
      for (const auto& g : list->gameitem)
        if (!ids.insert(g->id).second) {
          eng::Log::Error("manifest " + name + " is refused: module id " + std::to_string(g->id) + " appears twice");
          return false;
        }
    } else if (name == "files.txt" && eng::TrimAsciiSpace(text).empty()) {
      eng::Log::Error("manifest " + name + " is refused: it lists no file");
      return false;
    }
  }
  return true;
}

// Collects the texts in memory and stores them only when each one was fetched, its signature
// verified (when signatures are enabled) and its content checked. One failure drops the whole set,
// and the previously stored manifests stay as they were.
eng::Routine ResUpdateManager::LoadFiles() {
  eng::Log::Info("---------------加载配置文件");
  ui_calls::HideSysPrompt();
  std::array<std::string, 4> texts;
  const bool signedManifests = content::ManifestSignature::Enabled();
  for (size_t i = 0; i < loadingFileName.size(); ++i) {
    const std::string& name = loadingFileName[i];
    eng::Log::Info("正在加载 " + name);
    // Cleared for each name, because ReadNetFile only ever sets it.
    loadFileFaild = false;
    co_await ReadNetFile(downLoadUrl + name, &texts[i]);
    if (!loadFileFaild && signedManifests) {
      std::string signature;
      // The signature is fetched from the manifest's own address plus the suffix, and verified
      // against the text exactly as received, before anything is parsed.
      co_await ReadNetFile(downLoadUrl + name + std::string(content::ManifestSignature::kSuffix), &signature);
      std::string why;
      if (!loadFileFaild && !content::ManifestSignature::Verify(texts[i], signature, &why)) {
        eng::Log::Error("manifest " + name + " is refused: its signature: " + why);
        loadFileFaild = true;
      }
    }
    if (loadFileFaild) {
      co_await FailedManifests();
      co_return;
    }
  }
  if (!ManifestsCheckOut(texts)) {
    loadFileFaild = true;
    co_await FailedManifests();
    co_return;
  }
  // The four together, in one save: a run never leaves a mix of old and new manifests.
  for (size_t i = 0; i < loadingFileName.size(); ++i) {
    eng::PlayerPrefs::DeleteKey(loadingFileName[i]);
    eng::PlayerPrefs::SetString(loadingFileName[i], texts[i]);
  }
  eng::PlayerPrefs::Save();
  loadStage = UpdateType::checkUpdate;
  NexStep();
}

// The prompt, the wait, and the manifests again from the first.
eng::Routine ResUpdateManager::FailedManifests() {
  ui_calls::ShowSysPrompt("Downloading error...");
  co_await eng::WaitForSeconds(loadFileFaildWaitTime);
  loadStage = UpdateType::loadFiles;
  NexStep();
}

// ---- checkUpdate ----

eng::Routine ResUpdateManager::CheckUpdate() {
  const std::string stored = eng::PlayerPrefs::GetString("version.json");
  std::string why;
  const auto version = content::VersionJson::Parse(stored, &why);
  if (!version) {
    // A stored "version.json" that does not parse is a failed manifest download: the four are
    // fetched again after the wait, instead of leaving the loading screen up for good.
    eng::Log::Error("CheckUpdate: " + why);
    loadFileFaild = true;
    co_await FailedManifests();
    co_return;
  }
  // A field missing from the file leaves the earlier value in place.
  if (version->hasResVersion) netResVersion = version->resVersion;
  if (version->hasNetVersion) netVersion = version->netVersion;
  if (version->hasShareVersion) shareVersion = version->shareVersion;
  const std::string marker = version->clearCache;
  const std::string storedMarker = eng::PlayerPrefs::GetString("clearCache");
  // The marker is compared as plain text. With "3" stored, a manifest saying "4" clears the files
  // and one saying "3" does not; with nothing stored, as on a first run, nothing is cleared.
  isClearCache = !storedMarker.empty() && storedMarker != marker;
  eng::PlayerPrefs::SetString("clearCache", marker);
  appVersion = content::VersionJson::MajorVersionOf(netResVersion);

  // Forced app update.
  const std::string& force = PemvoSDKConfig::ForceVersion;
  const std::string app = eng::Application::version();
  if (!force.empty() && force != app) {
    // Both versions are turned into numbers first, because as text "1.10" would sort before "1.9".
    // If either cannot be converted, the start goes on without a forced update.
    const auto required = content::DottedVersionNumber(force);
    const auto have = content::DottedVersionNumber(app);
    if (!required || !have) {
      eng::Log::Error("CheckUpdate: the versions \"" + force + "\" (required) and \"" + app +
                      "\" (app) are not digits and dots; no forced update");
    } else if (*have < *required) {
      const std::string message = eng::ReplaceAll(PemvoSDKConfig::ForceVersionNotice, "{0}", force);
      ui_calls::OpenOKDialog(
          message,
          [] {
            const std::string& url = eng::Application::platform() == eng::RuntimePlatform::IPhonePlayer
                                         ? PemvoSDKConfig::ForceAppleUrl
                                         : PemvoSDKConfig::ForceGoogleUrl;
            device::PemvoNativeUtils::ShareInstance()->OpenBrowser(url);
            Quit();
          },
          "UpdateNotice", "", "");
      // The chain ends here without a next state: the only way on is the dialog, which opens the
      // store page and quits.
      co_return;
    }
  }

  if (isClearCache) {
    // Every file below the writable folder (folders stay); one that cannot be deleted is skipped.
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(app::AppConfig::DataPath(), fs::directory_options::skip_permission_denied, ec),
         end;
         !ec && it != end; it.increment(ec)) {
      std::error_code kind;
      // The link test comes first because is_directory follows links: a link to a folder counts as
      // a file here, and only the link is removed, not what it points to.
      if (it->is_symlink(kind) || !it->is_directory(kind)) files.push_back(it->path());
    }
    for (const auto& f : files) fs::remove(f, ec);
    // The engine keeps no cache of downloaded bundles of its own: nothing else to clear.
    eng::Log::Info("清除缓存");
  }
  eng::PlayerPrefs::Save();
  // Extraction comes after the clearing, which would otherwise delete the files just copied.
  loadStage = UpdateType::extractFiles;
  NexStep();
}

// ---- extractFiles ----

eng::Routine ResUpdateManager::ExtractFile() {
  eng::Log::Info("---------------Itor_ExtractFile");
  FirstRunExtraction extraction;
  // The order matters: Begin is called only when the package has content and the extraction has
  // not been done. If any of the three says no, the state goes straight on to the download.
  if (extraction.PackageHasContent() && !extraction.AlreadyDone() && extraction.Begin()) {
    // Lets the current frame finish before the copying starts. CopySome then works within its time
    // budget and gives control back between calls, so the loading screen keeps moving.
    co_await eng::WaitForEndOfFrame{};
    while (extraction.CopySome(extractionBudgetSeconds)) co_await eng::WaitForFixedUpdate{};
    extraction.Finish();
  }
  loadStage = UpdateType::downLoad;
  NexStep();
}

// ---- downLoad ----

eng::Routine ResUpdateManager::DownLoad() {
  eng::Log::Info("---------------Itor_DownLoad");
  if (!content::LoadConfigFiles::Init()) {
    // The stored module list does not parse (it was checked before it was stored, so the store
    // itself was changed): the manifests are fetched again.
    loadFileFaild = true;
    co_await FailedManifests();
    co_return;
  }
  // Module 1 must be complete before the game can start. When it needs nothing, both the question
  // and the waiting state are skipped.
  if (!content::LoadConfigFiles::CheckNeedUpdate(1)) {
    loadStage = UpdateType::loadSucess;
    NexStep();
    co_return;
  }
  const std::string text =
      eng::ReplaceAll(ui_calls::GetTextByKey("download_ask"), "{0}", content::LoadConfigFiles::GetNeedUpdateSize(1));
  PemvoSDKConfig::HotFixOpenDialogTime = Now();
  // The routine ends once the dialog is open; the player's answer carries the chain on or quits.
  // HotFixStartTime is taken on consent, so the time spent reading the dialog can be told apart
  // from the download time.
  ui_calls::OpenConfirCancleDialog(
      text,
      [this] {
        PemvoSDKConfig::HotFixStartTime = Now();
        content::ResDownLoadManager::Instance()->AddDownLoadModule(1);
        loadStage = UpdateType::loadingWait;
        NexStep();
      },
      [] { Quit(); }, "", "", "");
}

// ---- loadingWait ----

void ResUpdateManager::LoadingWait() {
  GameEvent::RemoveEvent(kBusOwner);  // once, however often the state is entered
  GameEvent::RegisterEvent(kBusOwner, GameEventType::Res_OverUpdate,
                           [this](const eng::ValueArray& args) { OverUpdate(args); });
}

// The handler removes itself first, so a later module's Res_OverUpdate does not load module 1
// again.
void ResUpdateManager::OverUpdate(const eng::ValueArray&) {
  GameEvent::RemoveEvent(kBusOwner);
  loadStage = UpdateType::loadSucess;
  NexStep();
}

// ---- loadSucess ----

eng::Routine ResUpdateManager::LoadSucess() {
  PemvoSDKConfig::HotFixEndTime = Now();
  // Runs as a coroutine of its own, not under stateRoutine_, so RunState does not stop it.
  StartCoroutine(ItorLoadMoudle(1, firstLoadCallFunc));
  co_return;
}

// The hook runs first, so the game is started before the packages are initialised. ItorLoadMoudle
// calls this before it initialises module 1's own package.
void ResUpdateManager::FirstLoadCallFunc() {
  if (StartGameHook()) StartGameHook()();
  else eng::Log::Warning("ResUpdateManager: nothing starts the game (no hub)");
  MoudleManager::DoModuleInit("package_share");
  MoudleManager::DoModuleInit("package_lobby");
  MoudleManager::DoModuleInit("package_plotplayer");
}

void ResUpdateManager::LoadIntoMoudle(int32_t moudleId, LoadEndCallFunc callFunc) {
  StartCoroutine(ItorLoadMoudle(moudleId, std::move(callFunc)));
}

// Loads a module's bundles, calls `callFunc`, initialises the module's package and opens its
// scene, in that order, so scripts and assets are in place before anything uses them. For an
// unknown module it only logs, and `callFunc` is not called.
eng::Routine ResUpdateManager::ItorLoadMoudle(int32_t moudleId, LoadEndCallFunc callFunc) {
  auto item = content::LoadConfigFiles::GetMoudleFileList(moudleId);
  if (!item) {
    eng::Log::Error("ResUpdateManager.LoadIntoMoudle: module " + std::to_string(moudleId) + " is not in the game list");
    co_return;
  }
  // Asset bundle mode loads the module's bundles. Scripts from script bundles without asset
  // bundles (LuaBundleMode alone) still need the module's script bundles, or no script of it
  // could load: those are loaded then.
  const bool scriptsOnly = !app::AppConfig::ResBundleMode && app::AppConfig::LuaBundleMode;
  if (app::AppConfig::ResBundleMode || scriptsOnly) {
    const std::string folder = app::AppConfig::DataPath() + app::AppConfig::OsDir() + "/";
    // Every load starts at once (they run one after the other in the background); the bundles are
    // then taken in the module's order, so a module of many files costs a few frames, not one
    // frame per file.
    std::vector<std::shared_ptr<eng::AssetBundleCreateRequest>> requests;
    // Files that are not loaded still get a null request, so requests[i] keeps matching
    // item->file[i].
    for (const auto& d : item->file)
      requests.push_back(scriptsOnly && !d->IsLua() ? nullptr
                                                    : eng::AssetBundle::LoadFromFileAsync(folder + eng::AsciiLower(d->name)));
    for (size_t i = 0; i < item->file.size(); ++i) {
      const auto& d = item->file[i];
      const auto& request = requests[i];
      if (!request) continue;
      co_await request;
      auto bundle = request->assetBundle();
      if (!bundle) {
        eng::Log::Error("module " + std::to_string(moudleId) + ": the bundle " + d->name + " does not load; skipped");
        // A bundle that does not load is left out and the rest of the module goes on, so
        // `callFunc` and the scene still follow.
        continue;
      }
      if (!d->IsLua()) {
        script::ResouseManager::AddBundle(bundle->name(), bundle, moudleId == 1);
      } else {
        std::string key = eng::AsciiLower(bundle->name());
        const std::string ext = eng::AsciiLower(app::AppConfig::ExtName);
        // The script manager is given the lower-case bundle name without the extension: if ExtName
        // were ".ab", "Lobby.AB" would become "lobby". The size test keeps a name shorter than the
        // extension from underflowing the position.
        if (key.size() >= ext.size() && key.compare(key.size() - ext.size(), ext.size(), ext) == 0)
          key.resize(key.size() - ext.size());
        script::LuaFileManager::Instance()->AddBundle(key, bundle);
      }
    }
  }
  eng::Log::Info("module " + std::to_string(moudleId) + " loaded; its package " + item->luapackage +
                 (item->loadscene.empty() ? std::string(", no scene") : ", scene " + item->loadscene));
  if (callFunc) callFunc();
  MoudleManager::DoModuleInit(item->luapackage);
  if (!item->loadscene.empty()) {
    if (auto* engine = eng::Engine::Current()) engine->scenes().LoadScene(item->loadscene);
  }
}

// ---- scene switch ----

void ResUpdateManager::LoadScene(const std::string& sceneName) {
  // Stops everything this object still runs, state routines and module loads included. It must
  // come before StartCoroutine, or the new scene load would be stopped too; the stale handle is
  // cleared so RunState does not use it.
  StopAllCoroutines();
  stateRoutine_ = {};
  StartCoroutine(ItorLoadScene(sceneName));
}

eng::Routine ResUpdateManager::ItorLoadScene(std::string sceneName) {
  auto* engine = eng::Engine::Current();
  if (!engine) co_return;
  async = engine->scenes().LoadSceneAsync(sceneName);
  async->SetAllowSceneActivation(false);
  int checks = 0;
  while (!async->isDone()) {
    // The first pass only counts and activation is allowed from the second, so the new scene is
    // held back for at least one frame.
    if (checks++ >= 1) async->SetAllowSceneActivation(true);
    co_await eng::NextFrame{};
  }
  co_await eng::WaitForEndOfFrame{};
  // Released only after the new scene is in and its frame has ended, so the old scene does not
  // lose its resources while it is still shown.
  script::ResouseManager::Release();
  MoudleManager::ReleaseModuleInit();
  co_await eng::NextFrame{};
}

// ---- atlases ----

eng::Routine ResUpdateManager::RequestAtlas(std::string name, std::function<void(std::shared_ptr<eng::SpriteAtlas>)> answer) {
  if (!app::AppConfig::ResBundleMode) {
    auto atlas = eng::Resources::Load<eng::SpriteAtlas>("Atlas/" + name, eng::AssetKind::SpriteAtlas);
    if (!atlas) {
      eng::Log::Error("获取图集失败 " + name);
      co_return;
    }
    answer(atlas);
    eng::Log::Info("获取图集成功 " + name);
    co_return;
  }
  // In bundle mode the atlas name alone is not enough: the module list tells which bundle holds
  // it.
  const auto bundle = content::LoadConfigFiles::GetSpriteAtlasBundleName(name);
  if (!bundle) {
    eng::Log::Error("获取图集失败 " + name);
    co_return;
  }
  auto atlas = script::ResouseManager::LoadSpriteAtlas(name, *bundle);
  if (!atlas) {
    eng::Log::Error("获取图集失败 " + name + "\t" + *bundle);
    co_return;
  }
  answer(atlas);
  eng::Log::Info("获取图集成功 " + name);
}

// ---- queries ----

int32_t ResUpdateManager::GetDownLoadStatus(int32_t productId) {
  if (content::ResDownLoadManager::Instance()->IsDownLoading(productId)) return 2;
  if (content::LoadConfigFiles::CheckNeedUpdate(productId)) return 1;
  return 0;
}

void ResUpdateManager::AddDownLoadModule(int32_t productId) {
  content::ResDownLoadManager::Instance()->AddDownLoadModule(productId);
}

// ---- the relay ----

void ResUpdateManager::Relay() {
  content::GameQueue& queue = content::ResDownLoadManager::Instance()->NotifyQueue();
  bool stored = false;
  while (queue.Count() > 0) {
    content::ResQueueItem item;
    try {
      item = queue.Get<content::ResQueueItem>();
    } catch (const std::exception& e) {
      eng::Log::Error(std::string("ResUpdateManager: a queued notification is no ResQueueItem: ") + e.what());
      continue;
    }
    switch (static_cast<GameEventType>(item.eventType)) {
      case GameEventType::Res_ItemUpdateOver:
        // The first argument is the settings key and the second the value stored under it; a
        // notification with fewer than two is ignored.
        if (item.args.size() >= 2) {
          eng::PlayerPrefs::SetString(item.args[0].AsText(), item.args[1].AsText());
          stored = true;
        }
        break;
      case GameEventType::Res_DownLoadError: ui_calls::ShowSysPrompt("Downloading error..."); break;
      case GameEventType::Res_RecoverDownLoad: ui_calls::HideSysPrompt(); break;
      case GameEventType::Res_ManualRecoverDownLoad:
        ui_calls::OpenConfirCancleDialog(
            ui_calls::GetTextByKey("Network_error"), [] { content::ResDownLoadManager::Instance()->ResumeDownload(); },
            [] { Quit(); }, "Network_errorTitle", "Network_try", "quit");
        // This one does both: the dialog asks the player whether to retry or quit, and the bus
        // event still tells other listeners.
        GameEvent::SendEvent(GameEventType::Res_ManualRecoverDownLoad, item.args);
        break;
      default: GameEvent::SendEvent(static_cast<GameEventType>(item.eventType), item.args); break;
    }
  }
  // The stored MD5s count as soon as the files are in place: one save per frame that had some.
  if (stored) eng::PlayerPrefs::Save();
}

}  // namespace update

// BookUpdateManager: the hub's component that fetches the book catalogue's two files from the
// content server ("app.json", then "book-tag-list.json", below configDownLoadUrl) and keeps each
// whole in the settings store under its name, for the scripts. When "app.json" names loading
// pictures ("loading" / "list"), the first one goes to the loading screen (Loading_Refresh, its
// JSON object as text). A failed fetch shows "Downloading error..." and the pair is fetched again
// after loadConfigFaildWaitTime seconds, without limit. When both are stored, the run hands over
// to the resource update flow (startResourceUpdate, which the hub wires to ResUpdateManager.Init).
//
// The scripts start a run with Init(); each call fetches both files again. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/object.h"
#include "engine/routine.h"

namespace content {

class BookUpdateManager : public eng::Behaviour {
 public:
  enum class BookUpdateType : int32_t { none = 0, loadconfig = 1, loadSucess = 2, max = 3 };

  static constexpr const char* kDefaultConfigUrl = "https://res.amorvale.com/upload/book-app/";
  // Each catalogue request gives up after this long (the retry follows).
  static inline int64_t requestTimeoutMs = 10000;

  // The manager created last (null when none is alive).
  static BookUpdateManager* Instance() { return _instance; }

  BookUpdateManager();
  ~BookUpdateManager() override;
  std::string_view TypeName() const override { return "BookUpdateManager"; }
  void OnDestroy() override;

  // configDownLoadUrl = GameConfig.CdnResUrl + "/upload/book-app/", then a fresh run from the first
  // file (a run still going is stopped first).
  void Init();
  // loadconfig: starts the run; loadSucess: hands over to the resource update flow.
  void NextStep();

  BookUpdateType updateStatu = BookUpdateType::loadconfig;
  std::string configDownLoadUrl = kDefaultConfigUrl;
  std::array<std::string, 2> booksConfig = {"app.json", "book-tag-list.json"};
  bool loadconfigFaild = false;
  int32_t loadConfigFaildWaitTime = 5;  // seconds

  // The hand-over once both files are stored: the hub wires ResUpdateManager.Init() here.
  std::function<void()> startResourceUpdate;

 private:
  eng::Routine Itor_LoadBookConfig();
  eng::Routine ReadNetFile(std::string fileName);
  // The first loading picture of "app.json" to the loading screen, when there is one.
  static void SendLoadingPicture(std::string_view appJson);

  static inline BookUpdateManager* _instance = nullptr;
  eng::RoutineHandle run_{};
};

}  // namespace content

#include "content/BookUpdateManager.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <memory>

#include "content/ContentEnv.h"
#include "content/ContentJson.h"
#include "content/TransientPrompt.h"
#include "core/GameConfig.h"
#include "core/GameEvent.h"
#include "engine/log.h"
#include "engine/web/web_request.h"

namespace content {

BookUpdateManager::BookUpdateManager() { _instance = this; }

BookUpdateManager::~BookUpdateManager() {
  if (_instance == this) _instance = nullptr;
}

void BookUpdateManager::OnDestroy() {
  if (_instance == this) _instance = nullptr;
}

void BookUpdateManager::Init() {
  configDownLoadUrl = app::GameConfig::CdnResUrl + "/upload/book-app/";
  if (run_.IsRunning()) StopCoroutine(run_);
  run_ = {};
  updateStatu = BookUpdateType::loadconfig;
  NextStep();
}

void BookUpdateManager::NextStep() {
  switch (updateStatu) {
    case BookUpdateType::loadconfig:
      run_ = StartCoroutine(Itor_LoadBookConfig());
      break;
    case BookUpdateType::loadSucess:
      if (startResourceUpdate) startResourceUpdate();
      else eng::Log::Warning("BookUpdateManager: no resource update flow to hand over to");
      break;
    default:
      break;
  }
}

eng::Routine BookUpdateManager::Itor_LoadBookConfig() {
  eng::Log::Info("---------------加载配置文件");
  TransientPrompt::Hide();
  for (;;) {
    bool failed = false;
    for (const std::string& name : booksConfig) {
      eng::Log::Info("正在加载 " + name);
      loadconfigFaild = false;
      co_await ReadNetFile(name);
      if (loadconfigFaild) {
        failed = true;
        break;
      }
    }
    if (!failed) break;
    TransientPrompt::Show("Downloading error...");
    co_await eng::WaitForSeconds{static_cast<double>(loadConfigFaildWaitTime)};
  }
  updateStatu = BookUpdateType::loadSucess;
  run_ = {};  // this run is over: a hand-over that calls Init again must not stop it mid-step
  NextStep();
}

eng::Routine BookUpdateManager::ReadNetFile(std::string fileName) {
  const std::string url = configDownLoadUrl + fileName;
  eng::Log::Info(url);
  auto request = eng::WebRequest::Get(url);
  request->SetTimeoutMs(requestTimeoutMs);
  co_await request->SendWebRequest();
  if (request->isNetworkError() || request->isHttpError()) {
    eng::Log::Warning("BookUpdateManager: " + fileName + " failed: " + request->error());
    loadconfigFaild = true;
    co_return;
  }
  const std::string text = request->downloadHandler() ? request->downloadHandler()->text() : std::string();
  env::DeleteKey(fileName);
  env::SetString(fileName, text);
  if (fileName == booksConfig[0]) SendLoadingPicture(text);
}

void BookUpdateManager::SendLoadingPicture(std::string_view appJson) {
  rapidjson::Document doc;
  std::string error;
  if (!ParseOutsideJson(appJson, doc, &error)) {
    eng::Log::Warning("BookUpdateManager: app.json is not JSON (" + error + "); kept for the scripts as it is");
    return;
  }
  const rapidjson::Value& root = doc;
  if (!root.IsObject()) return;
  auto loading = root.FindMember("loading");
  if (loading == root.MemberEnd() || !loading->value.IsObject()) return;
  auto list = loading->value.FindMember("list");
  if (list == loading->value.MemberEnd() || !list->value.IsArray() || list->value.Empty()) return;
  const rapidjson::Value& first = list->value[0];
  if (!first.IsObject()) return;
  if (!JsonDepthAtMost(first, 32)) {
    eng::Log::Warning("BookUpdateManager: the first loading picture of app.json nests too deep; not shown");
    return;
  }
  rapidjson::StringBuffer out;
  rapidjson::Writer<rapidjson::StringBuffer> writer(out);
  first.Accept(writer);
  app::GameEvent::SendEvent(app::GameEventType::Loading_Refresh, {eng::Value(std::string(out.GetString(), out.GetSize()))});
}

}  // namespace content

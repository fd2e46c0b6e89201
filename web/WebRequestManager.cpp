#include "web/WebRequestManager.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

#include "core/HttpClientSettings.h"
#include "engine/log.h"
#include "engine/routine.h"
#include "engine/time.h"

namespace web {

namespace {

using eng::WebRequest;

// Releases the request on every way out of a routine, also when the routine is stopped early
// (its frame is destroyed then). detach() lets a request that must go on (a streamed clip that was
// handed over) finish on its own instead.
struct ReleaseOnExit {
  std::shared_ptr<WebRequest> request;
  bool detached = false;
  void detach() { detached = true; }
  ~ReleaseOnExit() {
    if (request && !detached) request->Dispose();
  }
};

eng::Routine RunBasic(std::shared_ptr<WebRequest> request, WebRequestManager::RequestCallback actionResult) {
  co_await request->SendWebRequest();
  if (actionResult) actionResult(request);
  // The request lives as long as something refers to it.
}

eng::Routine RunGetTexture(std::shared_ptr<WebRequest> request, WebRequestManager::TextureCallback actionResult) {
  ReleaseOnExit release{request};
  co_await request->SendWebRequest();
  std::shared_ptr<eng::Texture2D> result;
  if (!request->isNetworkError() && !request->isHttpError())
    if (auto h = std::dynamic_pointer_cast<eng::DownloadHandlerTexture>(request->downloadHandler())) result = h->texture();
  if (actionResult) actionResult(result);
}

eng::Routine RunGetTextAsset(std::shared_ptr<WebRequest> request, WebRequestManager::RequestCallback actionResult) {
  ReleaseOnExit release{request};
  co_await request->SendWebRequest();
  if (actionResult) actionResult(request);
}

eng::Routine RunTextureCut(std::shared_ptr<eng::Texture2D> tex, eng::TextureFormat format, float ratio,
                           WebRequestManager::TextureCallback actionResult) {
  eng::Log::Info(WebRequestManager::kTextureCut1);
  if (eng::IsNull(tex) || !tex->isReadable()) {
    eng::Log::Error("GetTextureCut: the source texture is missing or its pixels are not readable");
    co_return;
  }
  const int w = static_cast<int>(ratio * static_cast<float>(tex->width()));
  const int h = static_cast<int>(ratio * static_cast<float>(tex->height()));
  auto cut = eng::Texture2D::Create(w, h, format, false);
  if (!cut) co_return;  // the size was refused (and logged)
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const float step = 1.0f / ratio;
      const int sx = static_cast<int>(step * static_cast<float>(x));
      const int sy = static_cast<int>(step * static_cast<float>(y));
      cut->SetPixel32(x, y, tex->GetPixel32(sx, sy));
    }
  }
  eng::Log::Info(WebRequestManager::kTextureCut2);
  co_await eng::WaitForEndOfFrame{};
  eng::Log::Info(WebRequestManager::kTextureCut3);
  if (actionResult) actionResult(cut);
}

// Hands the clip to the callback; a failing (or missing) callback costs the clip.
bool HandOver(const std::shared_ptr<eng::AudioClip>& clip, const WebRequestManager::AudioClipCallback& actionResult) {
  std::string failure;
  try {
    if (!actionResult) throw std::invalid_argument("NullReferenceException: no callback was given for the audio clip");
    actionResult(clip);
    return true;
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "unknown exception";
  }
  eng::Log::Error(failure);
  eng::Log::Error(WebRequestManager::kAudioCallbackFailed);
  return false;
}

eng::Routine RunGetAudioClip(std::shared_ptr<WebRequest> request, std::string url,
                             WebRequestManager::AudioClipCallback actionResult) {
  ReleaseOnExit release{request};
  request->SendWebRequest();
  while (!request->isNetworkError() && !request->isDone()) co_await eng::NextFrame{};
  if (request->isNetworkError()) {
    eng::Log::Error("Error loading audio at " + url + "!\n" + request->error());
    co_return;
  }
  auto handler = std::dynamic_pointer_cast<eng::DownloadHandlerAudioClip>(request->downloadHandler());
  auto clip = handler ? handler->audioClip() : nullptr;
  if (!HandOver(clip, actionResult)) eng::Object::Destroy(clip);
}

eng::Routine RunGetStreamAudioClip(std::shared_ptr<WebRequest> request, std::string url,
                                   WebRequestManager::AudioClipCallback actionResult) {
  ReleaseOnExit release{request};
  request->SendWebRequest();
  while (!request->isNetworkError() && request->downloadedBytes() < WebRequestManager::kStreamHandOverBytes &&
         !request->isDone())
    co_await eng::NextFrame{};
  if (request->isNetworkError()) {
    eng::Log::Error("Error streaming music at " + url + "!\n" + request->error());
    co_return;
  }
  auto handler = std::dynamic_pointer_cast<eng::DownloadHandlerAudioClip>(request->downloadHandler());
  auto clip = handler ? handler->audioClip() : nullptr;
  if (!HandOver(clip, actionResult)) {
    request->Abort();
    eng::Object::Destroy(clip);
    co_return;
  }
  // The clip keeps filling while the rest of the file arrives; the request goes on by itself.
  release.detach();
}

}  // namespace

WebRequestManager::WebRequestManager() { SetFrameCallbacks(0); }

WebRequestManager::~WebRequestManager() {
  if (instance == this) instance = nullptr;
}

void WebRequestManager::Awake() {
  instance = this;
  // The engine's web stack follows the process-wide per-server connection limit (the start-up
  // component raises it before the hub creates this manager).
  eng::WebRequest::SetMaxConnectionsPerServer(app::HttpClientSettings::DefaultConnectionLimit());
}

void WebRequestManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

std::string WebRequestManager::RequestLogLine(const std::string& url, float realtime) {
  char num[32];
  std::snprintf(num, sizeof num, "%.7g", static_cast<double>(realtime));
  return url + "             " + num;
}

void WebRequestManager::DicToHeader(eng::WebRequest& request, const HeaderMap& header) {
  for (const auto& [name, value] : header) request.SetRequestHeader(name, value);
}

void WebRequestManager::Basic(std::shared_ptr<eng::WebRequest> request, bool buffer, RequestCallback actionResult,
                              const HeaderMap& header) {
  request->SetUseHttpContinue(false);
  request->SetTimeoutMs(requestTimeoutMs);
  if (!header.empty()) DicToHeader(*request, header);
  if (buffer) request->SetDownloadHandler(std::make_shared<eng::DownloadHandlerBuffer>());
  StartCoroutine(RunBasic(std::move(request), std::move(actionResult)));
}

void WebRequestManager::Get(const std::string& url, RequestCallback actionResult, const HeaderMap& header) {
  eng::Log::Info(RequestLogLine(url, static_cast<float>(eng::Time::realtimeSinceStartup())));
  Basic(WebRequest::Get(url), false, std::move(actionResult), header);
}

void WebRequestManager::PostForm(const std::string& serverURL, std::vector<eng::MultipartFormSection> lstformData,
                                 RequestCallback actionResult, const HeaderMap& header) {
  Basic(WebRequest::Post(serverURL, std::move(lstformData)), false, std::move(actionResult), header);
}

namespace {
std::shared_ptr<WebRequest> JsonRequest(const std::string& url, const char* method, const std::string& jsonData) {
  auto r = WebRequest::Create(url, method);
  r->SetUploadHandler(std::make_shared<eng::UploadHandlerRaw>(eng::Bytes(jsonData.begin(), jsonData.end())));
  return r;
}
}  // namespace

void WebRequestManager::PostJson(const std::string& serverURL, const std::string& jsonData,
                                 RequestCallback actionResult, const HeaderMap& header) {
  eng::Log::Info(RequestLogLine(serverURL, static_cast<float>(eng::Time::realtimeSinceStartup())));
  Basic(JsonRequest(serverURL, "POST", jsonData), true, std::move(actionResult), header);
}

void WebRequestManager::PutJson(const std::string& serverURL, const std::string& jsonData,
                                RequestCallback actionResult, const HeaderMap& header) {
  eng::Log::Info(RequestLogLine(serverURL, static_cast<float>(eng::Time::realtimeSinceStartup())));
  Basic(JsonRequest(serverURL, "PUT", jsonData), true, std::move(actionResult), header);
}

void WebRequestManager::DeleteJson(const std::string& serverURL, const std::string& jsonData,
                                   RequestCallback actionResult, const HeaderMap& header) {
  eng::Log::Info(RequestLogLine(serverURL, static_cast<float>(eng::Time::realtimeSinceStartup())));
  Basic(JsonRequest(serverURL, "DELETE", jsonData), true, std::move(actionResult), header);
}

void WebRequestManager::GetTexture(const std::string& url, TextureCallback actionResult) {
  StartCoroutine(RunGetTexture(WebRequest::GetTexture(url, false), std::move(actionResult)));
}

void WebRequestManager::GetTextAsset(const std::string& url, RequestCallback actionResult) {
  StartCoroutine(RunGetTextAsset(WebRequest::Get(url), std::move(actionResult)));
}

void WebRequestManager::GetTextureCut(std::shared_ptr<eng::Texture2D> tex, eng::TextureFormat format, float ratio,
                                      TextureCallback actionResult) {
  StartCoroutine(RunTextureCut(std::move(tex), format, ratio, std::move(actionResult)));
}

void WebRequestManager::GetAudioClip(const std::string& url, eng::AudioType audioType, AudioClipCallback actionResult) {
  auto request = WebRequest::GetAudioClip(url, audioType);
  std::static_pointer_cast<eng::DownloadHandlerAudioClip>(request->downloadHandler())->compressed = true;
  StartCoroutine(RunGetAudioClip(std::move(request), url, std::move(actionResult)));
}

void WebRequestManager::GetSteamAudioClip(const std::string& url, eng::AudioType audioType,
                                          AudioClipCallback actionResult) {
  auto request = WebRequest::GetAudioClip(url, audioType);
  auto handler = std::static_pointer_cast<eng::DownloadHandlerAudioClip>(request->downloadHandler());
  handler->compressed = true;
  handler->streamAudio = true;
  StartCoroutine(RunGetStreamAudioClip(std::move(request), url, std::move(actionResult)));
}

}  // namespace web

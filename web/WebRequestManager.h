// WebRequestManager: the scene component through which the shell and the scripts make HTTP requests
// with the engine's web requests (engine/web/web_request.h) and load textures and audio from URLs.
//
// Every operation returns at once; each request runs as a routine of this component (so it stops
// when the component's object is destroyed) and hands its outcome to the caller's callback on the
// main thread. No queue, no retries, no state per request beyond the running routine.
//
//   Get, PostForm, PostJson, PutJson, DeleteJson   time-out requestTimeoutMs (5 s), no
//        100-continue handshake, the header map's entries as request headers; the callback gets the
//        finished request whatever happened (check isNetworkError / isHttpError). All but PostForm
//        first log "<url>             <real time>" (thirteen spaces).
//   GetTexture      readable texture, or none on a network or HTTP error (and for a body that is
//                   not a picture); no time-out.
//   GetTextAsset    the finished request, released right after the callback returns.
//   GetTextureCut   a copy of a texture rescaled by sampling, handed over after the frame's end.
//   GetAudioClip / GetSteamAudioClip   a clip (the streamed one once 1024 bytes have arrived);
//                   network errors are logged and never reach the callback.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/media/audio_clip.h"
#include "engine/media/texture2d.h"
#include "engine/object.h"
#include "engine/web/web_request.h"
#include "web/Stopwatch.h"

namespace web {

// Header name -> value, applied in this order. No map and an empty map mean the same.
using HeaderMap = std::vector<std::pair<std::string, std::string>>;

class WebRequestManager : public eng::Behaviour {
 public:
  using RequestCallback = std::function<void(std::shared_ptr<eng::WebRequest>)>;
  using TextureCallback = std::function<void(std::shared_ptr<eng::Texture2D>)>;
  using AudioClipCallback = std::function<void(std::shared_ptr<eng::AudioClip>)>;

  // Time-out of the five basic requests (5 s); a setting so that tests can shorten it.
  static constexpr int64_t kDefaultRequestTimeoutMs = 5000;
  static inline int64_t requestTimeoutMs = kDefaultRequestTimeoutMs;
  // The streamed clip is handed over once this many bytes have arrived.
  static constexpr uint64_t kStreamHandOverBytes = 1024;

  // The manager the engine created last (null when none is alive).
  static WebRequestManager* Instance() { return instance; }
  static inline WebRequestManager* instance = nullptr;

  // Never started, stopped or read by the manager; scripts may read and replace it.
  std::shared_ptr<Stopwatch> stopWatch = std::make_shared<Stopwatch>();

  WebRequestManager();
  ~WebRequestManager() override;
  std::string_view TypeName() const override { return "WebRequestManager"; }
  void Awake() override;
  void OnDestroy() override;

  void Get(const std::string& url, RequestCallback actionResult, const HeaderMap& header = {});
  void PostForm(const std::string& serverURL, std::vector<eng::MultipartFormSection> lstformData,
                RequestCallback actionResult, const HeaderMap& header = {});
  void PostJson(const std::string& serverURL, const std::string& jsonData, RequestCallback actionResult,
                const HeaderMap& header = {});
  void PutJson(const std::string& serverURL, const std::string& jsonData, RequestCallback actionResult,
               const HeaderMap& header = {});
  void DeleteJson(const std::string& serverURL, const std::string& jsonData, RequestCallback actionResult,
                  const HeaderMap& header = {});

  void GetTexture(const std::string& url, TextureCallback actionResult);
  void GetTextAsset(const std::string& url, RequestCallback actionResult);
  void GetTextureCut(std::shared_ptr<eng::Texture2D> tex, eng::TextureFormat format, float ratio,
                     TextureCallback actionResult);
  void GetAudioClip(const std::string& url, eng::AudioType audioType, AudioClipCallback actionResult = nullptr);
  void GetSteamAudioClip(const std::string& url, eng::AudioType audioType, AudioClipCallback actionResult = nullptr);

  // Copies the header map onto the request, in the map's order.
  static void DicToHeader(eng::WebRequest& request, const HeaderMap& header);

  // "url             time": the line the basic requests log (time as a single-precision float).
  static std::string RequestLogLine(const std::string& url, float realtime);

  static constexpr std::string_view kTextureCut1 =
      "((((((((((((((((((((((((((((((((((((((((((((((((((((((((_TextureCut 1";
  static constexpr std::string_view kTextureCut2 =
      "((((((((((((((((((((((((((((((((((((((((((((((((((((((((_TextureCut 2";
  static constexpr std::string_view kTextureCut3 =
      "((((((((((((((((((((((((((((((((((((((((((((((((((((((((_TextureCut 3";
  static constexpr std::string_view kAudioCallbackFailed =
      "There was an exception running the callback. AudioClip will be destroyed to prevent memory leaks.";

 private:
  // Steps 2 to 8 of a basic request (the log line comes before the request is built).
  void Basic(std::shared_ptr<eng::WebRequest> request, bool buffer, RequestCallback actionResult,
             const HeaderMap& header);
};

}  // namespace web

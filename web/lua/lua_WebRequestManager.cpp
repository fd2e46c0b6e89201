// WebRequestManager for scripts: every request operation, with optional callbacks and header maps
// (a table of name = value, applied in name order), WebRequestManager.Instance, the stopwatch, and
// the component type (AddComponent("WebRequestManager")). The finished request a callback receives
// is a WebRequest (lua_EngineExtras.cpp): isNetworkError, isHttpError, error, downloadHandler.text.
#include "web/WebRequestManager.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lua/binder/binder.h"
#include "lua/engine/lua_engine.h"
#include "web/lua/WebBindings.h"
#include "web/Stopwatch.h"

namespace shell_lua {

namespace {

using web::WebRequestManager;
using Header = std::optional<std::map<std::string, std::string>>;
using RequestFn = std::optional<WebRequestManager::RequestCallback>;
using TextureFn = std::optional<WebRequestManager::TextureCallback>;
using ClipFn = std::optional<std::shared_ptr<lua::LuaRef>>;

web::HeaderMap ToHeaderMap(const Header& header) {
  web::HeaderMap out;
  if (header) out.assign(header->begin(), header->end());
  return out;
}

template <class F>
F Or(std::optional<F> f) {
  return f ? std::move(*f) : F();
}

// The audio callbacks must let a script error through: the manager logs it and destroys the clip
// (and aborts a stream).
WebRequestManager::AudioClipCallback Raising(ClipFn fn) {
  if (!fn || !*fn) return {};
  return [ref = std::move(*fn)](const std::shared_ptr<eng::AudioClip>& clip) { ref->TryCall(clip); };
}

// The three JSON requests share their arguments.
template <void (WebRequestManager::*Op)(const std::string&, const std::string&, WebRequestManager::RequestCallback,
                                        const web::HeaderMap&)>
void Json(WebRequestManager& m, const std::string& url, const std::string& json, RequestFn cb, Header header) {
  (m.*Op)(url, json, Or(std::move(cb)), ToHeaderMap(header));
}

}  // namespace

void OpenWebRequestManager(lua::Binder& binder) {
  binder.Class<web::Stopwatch>("Stopwatch")
      .Static<[] { return std::make_shared<web::Stopwatch>(); }>("New")
      .Method<&web::Stopwatch::Start>("Start")
      .Method<&web::Stopwatch::Stop>("Stop")
      .Method<&web::Stopwatch::Reset>("Reset")
      .Method<&web::Stopwatch::Restart>("Restart")
      .Property<&web::Stopwatch::IsRunning>("IsRunning")
      .Property<&web::Stopwatch::ElapsedMilliseconds>("ElapsedMilliseconds")
      .Property<&web::Stopwatch::ElapsedSeconds>("ElapsedSeconds");

  binder.Class<WebRequestManager>("WebRequestManager")
      .Base<eng::Behaviour>()
      .StaticProperty<[] { return WebRequestManager::Instance(); }>("Instance")
      .StaticProperty<[] { return WebRequestManager::requestTimeoutMs; },
                      [](int64_t ms) { WebRequestManager::requestTimeoutMs = ms; }>("requestTimeoutMs")
      .Property<[](WebRequestManager& m) { return m.stopWatch; },
                [](WebRequestManager& m, std::shared_ptr<web::Stopwatch> s) { m.stopWatch = std::move(s); }>(
          "stopWatch")
      .Method<[](WebRequestManager& m, const std::string& url, RequestFn cb, Header header) {
        m.Get(url, Or(std::move(cb)), ToHeaderMap(header));
      }>("Get")
      .Method<[](WebRequestManager& m, const std::string& url, std::vector<eng::MultipartFormSection> form,
                 RequestFn cb, Header header) {
        m.PostForm(url, std::move(form), Or(std::move(cb)), ToHeaderMap(header));
      }>("PostForm")
      .Method<&Json<&WebRequestManager::PostJson>>("PostJson")
      .Method<&Json<&WebRequestManager::PutJson>>("PutJson")
      .Method<&Json<&WebRequestManager::DeleteJson>>("DeleteJson")
      .Method<[](WebRequestManager& m, const std::string& url, TextureFn cb) {
        m.GetTexture(url, Or(std::move(cb)));
      }>("GetTexture")
      .Method<[](WebRequestManager& m, const std::string& url, RequestFn cb) {
        m.GetTextAsset(url, Or(std::move(cb)));
      }>("GetTextAsset")
      .Method<[](WebRequestManager& m, std::shared_ptr<eng::Texture2D> tex, eng::TextureFormat format, float ratio,
                 TextureFn cb) { m.GetTextureCut(std::move(tex), format, ratio, Or(std::move(cb))); }>("GetTextureCut")
      .Method<[](WebRequestManager& m, const std::string& url, eng::AudioType type, ClipFn cb) {
        m.GetAudioClip(url, type, Raising(std::move(cb)));
      }>("GetAudioClip")
      .Method<[](WebRequestManager& m, const std::string& url, eng::AudioType type, ClipFn cb) {
        m.GetSteamAudioClip(url, type, Raising(std::move(cb)));
      }>("GetSteamAudioClip");
  lua::RegisterComponentType("WebRequestManager", [] { return std::make_shared<WebRequestManager>(); });
}

}  // namespace shell_lua

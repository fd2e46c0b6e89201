// Engine types the scripts need beyond lua::OpenEngine:
//   PlayerPrefs        the key-value settings store (SetInt/GetInt/SetFloat/GetFloat/SetString/
//                      GetString/HasKey/DeleteKey/DeleteAll/Save)
//   TextAsset          text, bytes, dataSize
//   Texture2D          Texture2D.New(w, h [, format, mipChain]), width, height, format, isReadable,
//                      GetPixel, SetPixel, Apply, LoadImage(bytes), EncodeToPNG, EncodeToJPG;
//                      the table TextureFormat
//   Sprite, AudioClip  Sprite.Create(texture, rect [, pivot]), rect, texture, pivot; samples,
//                      channels, frequency, length; the table AudioType
//   Resources          Load(path [, typeName]) from the resource folder
//   WebRequest         the engine's web request as WebRequestManager's callbacks receive it (url,
//                      isDone, isNetworkError, isHttpError, error, result, responseCode,
//                      downloadHandler.text / .data, GetResponseHeader, isDisposed...); WebRequest.Get
//                      and SendWebRequest for scripts that poll isDone themselves
//   MultipartFormSection  MultipartFormSection.Data(name, text) / .File(name, bytes, fileName), the
//                      form sections of WebRequestManager:PostForm
//   AssetBundle        LoadFromFile, GetAllAssetNames, Contains, LoadAsset(name [, typeName]), Unload
//   Collider           isTrigger; EngineEvents.RaisePointerDown / RaiseTriggerEnter /
//                      RaiseCollisionEnter / RaiseAnimationEvent
//   SceneManager       LoadScene(name), activeSceneName
#include "engine/assets/asset_bundle.h"
#include "engine/assets/resources.h"
#include "engine/engine.h"
#include "engine/events.h"
#include "engine/media/audio_clip.h"
#include "engine/media/sprite.h"
#include "engine/media/text_asset.h"
#include "engine/media/texture2d.h"
#include "engine/settings_store.h"
#include "engine/web/web_request.h"
#include "lua/binder/binder.h"
#include "lua/engine/lua_engine.h"

namespace lua {

namespace {

// The engine's web request (what WebRequestManager's callbacks receive), its download handler and
// the form sections of WebRequestManager:PostForm.
void OpenWebRequest(lua::Binder& binder) {
  using eng::WebRequest;
  binder.Class<eng::DownloadHandler>("DownloadHandler")
      .Property<&eng::DownloadHandler::text>("text")
      .Property<[](eng::DownloadHandler& h) { return h.data(); }>("data")
      .Property<&eng::DownloadHandler::isDone>("isDone")
      .Property<&eng::DownloadHandler::error>("error");

  binder.Class<eng::MultipartFormSection>("MultipartFormSection")
      .Static<[](std::string name, std::string_view text, std::optional<std::string> contentType) {
        return eng::MultipartFormDataSection(std::move(name), text, contentType.value_or(std::string()));
      }>("Data")
      .Static<[](std::string name, eng::Bytes data, std::string fileName, std::optional<std::string> contentType) {
        return eng::MultipartFormFileSection(std::move(name), std::move(data), std::move(fileName),
                                             contentType.value_or(std::string()));
      }>("File")
      .Property<&eng::MultipartFormSection::name>("name")
      .Property<&eng::MultipartFormSection::data>("data")
      .Property<&eng::MultipartFormSection::fileName>("fileName")
      .Property<&eng::MultipartFormSection::contentType>("contentType");

  binder.Class<WebRequest>("WebRequest")
      .Static<[](std::string url) { return WebRequest::Get(std::move(url)); }>("Get")
      .Property<&WebRequest::url>("url")
      .Property<&WebRequest::method>("method")
      .Method<&WebRequest::SetRequestHeader>("SetRequestHeader")
      .Method<&WebRequest::GetRequestHeader>("GetRequestHeader")
      .Method<&WebRequest::GetResponseHeader>("GetResponseHeader")
      .Property<&WebRequest::timeout, &WebRequest::SetTimeout>("timeout")
      .Property<&WebRequest::useHttpContinue, &WebRequest::SetUseHttpContinue>("useHttpContinue")
      .Method<[](WebRequest& r) { r.SendWebRequest(); }>("SendWebRequest")
      .Method<&WebRequest::Abort>("Abort")
      .Method<&WebRequest::Dispose>("Dispose")
      .Property<&WebRequest::isDisposed>("isDisposed")
      .Property<&WebRequest::isDone>("isDone")
      .Property<&WebRequest::isNetworkError>("isNetworkError")
      .Property<&WebRequest::isHttpError>("isHttpError")
      .Property<&WebRequest::error>("error")
      .Property<[](WebRequest& r) { return eng::WebRequestResultName(r.result()); }>("result")
      .Property<&WebRequest::responseCode>("responseCode")
      .Property<[](WebRequest& r) { return r.downloadHandler(); }>("downloadHandler")
      .Property<[](WebRequest& r) { return static_cast<int64_t>(r.downloadedBytes()); }>("downloadedBytes")
      .Property<&WebRequest::downloadProgress>("downloadProgress");
}

}  // namespace

void OpenEngineExtras(lua::Binder& binder) {
  using eng::PlayerPrefs;
  binder.Module("PlayerPrefs")
      .Function<[](std::string_view k, int32_t v) { PlayerPrefs::SetInt(k, v); }>("SetInt")
      .Function<[](std::string_view k, std::optional<int32_t> d) { return PlayerPrefs::GetInt(k, d.value_or(0)); }>("GetInt")
      .Function<[](std::string_view k, float v) { PlayerPrefs::SetFloat(k, v); }>("SetFloat")
      .Function<[](std::string_view k, std::optional<float> d) { return PlayerPrefs::GetFloat(k, d.value_or(0)); }>("GetFloat")
      .Function<[](std::string_view k, std::string_view v) { PlayerPrefs::SetString(k, v); }>("SetString")
      .Function<[](std::string_view k, std::optional<std::string> d) {
        return PlayerPrefs::GetString(k, d ? std::string_view(*d) : std::string_view());
      }>("GetString")
      .Function<[](std::string_view k) { return PlayerPrefs::HasKey(k); }>("HasKey")
      .Function<[](std::string_view k) { PlayerPrefs::DeleteKey(k); }>("DeleteKey")
      .Function<[] { PlayerPrefs::DeleteAll(); }>("DeleteAll")
      .Function<[] { return PlayerPrefs::Save(); }>("Save");

  binder.Class<eng::TextAsset>("TextAsset")
      .Static<[](std::string name, std::string_view text) { return eng::TextAsset::FromText(std::move(name), text); }>("New")
      .Property<&eng::TextAsset::text>("text")
      .Property<[](eng::TextAsset& t) { return t.bytes(); }>("bytes")
      .Property<[](eng::TextAsset& t) { return static_cast<int64_t>(t.dataSize()); }>("dataSize");

  binder.Class<eng::Texture2D>("Texture2D")
      .Static<[](int w, int h, std::optional<eng::TextureFormat> format, std::optional<bool> mipChain) {
        return eng::Texture2D::Create(w, h, format.value_or(eng::TextureFormat::RGBA32), mipChain.value_or(false));
      }>("New")
      .Property<&eng::Texture2D::width>("width")
      .Property<&eng::Texture2D::height>("height")
      .Property<&eng::Texture2D::format>("format")
      .Property<&eng::Texture2D::isReadable>("isReadable")
      .Method<&eng::Texture2D::GetPixel>("GetPixel")
      .Method<&eng::Texture2D::SetPixel>("SetPixel")
      .Method<[](eng::Texture2D& t, std::optional<bool> mips, std::optional<bool> noLongerReadable) {
        t.Apply(mips.value_or(true), noLongerReadable.value_or(false));
      }>("Apply")
      .Method<[](eng::Texture2D& t, const eng::Bytes& bytes, std::optional<bool> nonReadable) {
        return t.LoadImage(bytes, nonReadable.value_or(false));
      }>("LoadImage")
      .Method<&eng::Texture2D::EncodeToPNG>("EncodeToPNG")
      .Method<[](eng::Texture2D& t, std::optional<int> quality) { return t.EncodeToJPG(quality.value_or(75)); }>(
          "EncodeToJPG");
  auto formats = binder.Module("TextureFormat");
  for (auto f : {eng::TextureFormat::Alpha8, eng::TextureFormat::ARGB4444, eng::TextureFormat::RGB24,
                 eng::TextureFormat::RGBA32, eng::TextureFormat::ARGB32, eng::TextureFormat::RGB565,
                 eng::TextureFormat::R16, eng::TextureFormat::DXT1, eng::TextureFormat::DXT5,
                 eng::TextureFormat::RGBA4444, eng::TextureFormat::BGRA32, eng::TextureFormat::RGBAHalf,
                 eng::TextureFormat::RGBAFloat, eng::TextureFormat::ETC_RGB4, eng::TextureFormat::ETC2_RGBA8,
                 eng::TextureFormat::ASTC_4x4, eng::TextureFormat::R8})
    formats.Constant(eng::TextureFormatName(f), static_cast<int>(f));
  binder.Class<eng::Sprite>("Sprite")
      .Static<[](std::shared_ptr<eng::Texture2D> tex, eng::Rect rect, std::optional<eng::Vector2> pivot,
                 std::optional<float> pixelsPerUnit) {
        return eng::Sprite::Create(std::move(tex), rect, pivot.value_or(eng::Vector2{0.5f, 0.5f}),
                                   pixelsPerUnit.value_or(100.0f));
      }>("Create")
      .Property<&eng::Sprite::rect>("rect")
      .Property<&eng::Sprite::pixelsPerUnit>("pixelsPerUnit")
      .Property<&eng::Sprite::texture>("texture")
      .Property<&eng::Sprite::pivot>("pivot");
  binder.Class<eng::AudioClip>("AudioClip")
      .Property<&eng::AudioClip::samples>("samples")
      .Property<&eng::AudioClip::channels>("channels")
      .Property<&eng::AudioClip::frequency>("frequency")
      .Property<&eng::AudioClip::length>("length");
  auto audioTypes = binder.Module("AudioType");
  for (auto t : {eng::AudioType::UNKNOWN, eng::AudioType::ACC, eng::AudioType::AIFF, eng::AudioType::IT,
                 eng::AudioType::MOD, eng::AudioType::MPEG, eng::AudioType::OGGVORBIS, eng::AudioType::S3M,
                 eng::AudioType::WAV, eng::AudioType::XM, eng::AudioType::XMA, eng::AudioType::VAG,
                 eng::AudioType::AUDIOQUEUE})
    audioTypes.Constant(eng::AudioTypeName(t), static_cast<int>(t));

  binder.Module("Resources").Function<[](std::string_view path, std::optional<std::string> type) {
    return eng::Resources::Load(path, type ? eng::AssetKindFromTypeName(*type) : eng::AssetKind::Any);
  }>("Load");

  OpenWebRequest(binder);

  binder.Class<eng::AssetBundle>("AssetBundle")
      .Static<[](const std::string& path) { return eng::AssetBundle::LoadFromFile(path); }>("LoadFromFile")
      .Property<[](eng::AssetBundle& b) { return b.GetAllAssetNames(); }>("assetNames")
      .Method<[](eng::AssetBundle& b) { return b.GetAllAssetNames(); }>("GetAllAssetNames")
      .Method<&eng::AssetBundle::Contains>("Contains")
      .Method<[](eng::AssetBundle& b, std::string_view name, std::optional<std::string> type) {
        return b.LoadAsset(name, type ? eng::AssetKindFromTypeName(*type) : eng::AssetKind::Any);
      }>("LoadAsset")
      .Method<[](eng::AssetBundle& b, std::optional<bool> all) { b.Unload(all.value_or(false)); }>("Unload");

  binder.Class<eng::Collider>("Collider").Base<eng::Behaviour>().Property<&eng::Collider::isTrigger>("isTrigger");
  lua::RegisterComponentType("Collider", [] { return std::make_shared<eng::Collider>(); });
  eng::RegisterEventComponents();
  binder.Module("EngineEvents")
      .Function<[](eng::GameObject& go) { return eng::RaisePointerDown(go); }>("RaisePointerDown")
      .Function<[](eng::GameObject& a, eng::GameObject& b) { eng::RaiseTriggerEnter(a, b); }>("RaiseTriggerEnter")
      .Function<[](eng::GameObject& a, eng::GameObject& b) { eng::RaiseCollisionEnter(a, b); }>("RaiseCollisionEnter")
      .Function<[](eng::GameObject& go, std::string_view fn, std::optional<eng::Value> arg) {
        return eng::RaiseAnimationEvent(go, fn, arg.value_or(eng::Value()));
      }>("RaiseAnimationEvent");

  binder.Module("SceneManager")
      .Function<[](const std::string& name) {
        if (auto* e = eng::Engine::Current()) e->scenes().LoadScene(name);
      }>("LoadScene")
      .Property<[]() -> std::string {
        auto* e = eng::Engine::Current();
        return e ? e->scenes().activeScene().name() : std::string();
      }>("activeSceneName");
}

}  // namespace lua

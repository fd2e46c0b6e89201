// Util for scripts: files, hashes, time and countdown texts, byte-order swaps, conversions and
// strings, random numbers, device state and logging, guarded calls and scene-object helpers;
// DateTime as a small value class. The countdown texts are StringBuilders and JsonStrConvert gives
// a JObject (LuaTextTypes.h).
#include <optional>

#include "device/Util.h"
#include "engine/media/audio_clip.h"
#include "engine/media/sprite.h"
#include "engine/media/texture2d.h"
#include "lua/binder/binder.h"
#include "device/lua/DeviceBindings.h"
#include "device/lua/LuaTextTypes.h"

namespace shell_lua {

void OpenUtil(lua::Binder& binder) {
  using device::DateTime;
  using device::Util;
  OpenJsonAndTextTypes(binder);
  binder.Class<DateTime>("DateTime")
      .Constructor<>()
      .Property<&DateTime::year>("year")
      .Property<&DateTime::month>("month")
      .Property<&DateTime::day>("day")
      .Property<&DateTime::hour>("hour")
      .Property<&DateTime::minute>("minute")
      .Property<&DateTime::second>("second")
      .Property<&DateTime::millisecond>("millisecond")
      .Method<&DateTime::WallMillis>("WallMillis")
      .Static<&DateTime::FromWallMillis>("FromWallMillis")
      .Static<&DateTime::FromWallSeconds>("FromWallSeconds");

  using GoPtr = std::shared_ptr<eng::GameObject>;
  using TrPtr = std::shared_ptr<eng::Transform>;
  binder.Module("Util")
      .Function<&Util::GetFileText>("GetFileText")
      .Function<&Util::GetFileBytes>("GetFileBytes")
      .Function<&Util::GetFileNamesInFolder>("GetFileNamesInFolder")
      .Function<&Util::GetAudioByPath>("GetAudioByPath")
      .Function<&Util::GetTexByPath>("GetTexByPath")
      .Function<&Util::GetSpriteByPath>("GetSpriteByPath")
      .Function<&Util::AppContentPath>("AppContentPath")
      .Function<&Util::CheckRuntimeFile>("CheckRuntimeFile")
      .Function<&Util::CheckEnvironment>("CheckEnvironment")
      .Function<&Util::md5>("md5")
      .Function<&Util::md5file>("md5file")
      .Function<&Util::GetTime>("GetTime")
      .Function<&Util::GetEnvironmentTickCount>("GetEnvironmentTickCount")
      .Function<&Util::GetTimeStamp>("GetTimeStamp")
      .Function<&Util::InitFromStringToGMT5>("InitFromStringToGMT5")
      .Function<&Util::InitFromStringToLocal>("InitFromStringToLocal")
      .Function<&Util::GetDay>("GetDay")
      .Function<[](int64_t s) { return std::make_shared<StringBuilder>(Util::GetCDTimeSeconds(s)); }>("GetCDTimeSeconds")
      .Overloads<[](const DateTime& t) { return std::make_shared<StringBuilder>(Util::GetCDTime(t)); },
                 [](const DateTime& t, const DateTime& now) {
                   return std::make_shared<StringBuilder>(Util::GetCDTime(t, now));
                 }>("GetCDTime")
      .Function<&Util::Now>("Now")
      .Function<&Util::UtcNow>("UtcNow")
      .Function<&Util::SwapInt16>("SwapInt16")
      .Function<&Util::SwapUInt16>("SwapUInt16")
      .Function<&Util::SwapInt32>("SwapInt32")
      .Function<&Util::SwapUInt32>("SwapUInt32")
      .Function<&Util::SwapInt64>("SwapInt64")
      .Function<[](lua_Integer n) { return static_cast<lua_Integer>(Util::SwapUInt64(static_cast<uint64_t>(n))); }>(
          "SwapUInt64")
      .Function<&Util::Int>("Int")
      .Function<&Util::Long>("Long")
      .Function<&Util::Float>("Float")
      .Function<&Util::Uid>("Uid")
      .Function<&Util::StringToBytes>("StringToBytes")
      .Function<&Util::BytesToString>("BytesToString")
      .Function<&Util::SubString>("SubString")
      .Function<&Util::GetStringLength>("GetStringLength")
      .Function<&Util::ReplaceString>("ReplaceString")
      .Function<&Util::ReplaceStringBuilder>("ReplaceStringBuilder")
      .Function<[](std::string_view json) { return JObject::FromDocument(Util::JsonStrConvert(json)); }>("JsonStrConvert")
      .Overloads<static_cast<int (*)(int, int)>(&Util::Random), static_cast<float (*)(float, float)>(&Util::Random)>(
          "Random")
      .Property<&Util::NetAvailable>("NetAvailable")
      .Property<&Util::IsWifi>("IsWifi")
      .Function<&Util::Log>("Log")
      .Function<&Util::LogWarning>("LogWarning")
      .Function<&Util::LogError>("LogError")
      .Function<[](std::string_view error, std::optional<eng::Value> exception, std::optional<int> skip) {
        Util::ThrowLuaException(error, exception.value_or(eng::Value()), skip.value_or(0));
      }>("ThrowLuaException")
      .Function<[](Util::LuaFunction action, Util::LuaFunction onError, std::optional<eng::ValueArray> params) {
        Util::TryFunctionCatch(action, onError, params.value_or(eng::ValueArray{}));
      }>("TryFunctionCatch")
      .Overloads<static_cast<GoPtr (*)(const GoPtr&, std::string_view)>(&Util::Child),
                 static_cast<GoPtr (*)(const TrPtr&, std::string_view)>(&Util::Child)>("Child")
      .Overloads<static_cast<GoPtr (*)(const GoPtr&, std::string_view)>(&Util::Peer),
                 static_cast<GoPtr (*)(const TrPtr&, std::string_view)>(&Util::Peer)>("Peer")
      .Overloads<static_cast<void (*)(const GoPtr&)>(&Util::ClearChild),
                 static_cast<void (*)(const TrPtr&)>(&Util::ClearChild)>("ClearChild")
      .Function<&Util::DeleteObjsChildren>("DeleteObjsChildren")
      .Function<&Util::InstantiateObject>("InstantiateObject")
      .Function<&Util::FindMaterial>("FindMaterial");
}

}  // namespace shell_lua

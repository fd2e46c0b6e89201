// Stateless helpers for the shell and the scripts: safe file reads, MD5 digests, timestamps and
// countdown texts, byte-order swaps, reachability, string helpers (text is UTF-8; members that
// count characters count UTF-16 code units), random numbers and scene-object helpers.
// Main thread for everything that touches engine objects; the rest may run anywhere.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

#include "device/UtilDateTime.h"
#include "engine/object.h"
#include "engine/value.h"
#include "engine/text.h"

namespace eng {
class AudioClip;
class Texture2D;
class Sprite;
}  // namespace eng

namespace device {

class Util {
 public:
  using LuaFunction = std::shared_ptr<eng::ScriptRef>;

  // ---- files and content ----
  // The whole file as text (a byte-order mark selects UTF-8/16/32 and is dropped). Throws
  // std::runtime_error when the file cannot be read.
  static std::string GetFileText(const std::string& path);
  // The safe read: none for an empty path or one that names no regular file (nothing logged);
  // otherwise clears the read-only flag and reads the whole file; a failure is logged as an error
  // and gives none.
  static std::optional<eng::Bytes> GetFileBytes(const std::string& inFile);
  // The names (no folder, no extension) of every "*.lua" file under `path`, each followed by
  // `separate`, with the last character of the result removed.
  static std::string GetFileNamesInFolder(const std::string& path, std::string_view separate);
  static std::shared_ptr<eng::AudioClip> GetAudioByPath(const std::string& url);
  static std::shared_ptr<eng::Texture2D> GetTexByPath(const std::string& url);
  static std::shared_ptr<eng::Sprite> GetSpriteByPath(const std::string& url);
  static std::string AppContentPath();
  // 0 outside the editor; in the editor -1 (packaged content missing), -2 (no generated binding
  // sources) or 0.
  static int CheckRuntimeFile();
  static bool CheckEnvironment() { return true; }
  // The folder under AppConfig::FrameworkRoot() that CheckRuntimeFile expects to be non-empty.
  static constexpr std::string_view GeneratedBindingFolder = "/Binding/Generate";

  // ---- hashes: 32 lower-case hex digits ----
  static std::string md5(std::string_view source);
  // Throws std::runtime_error("md5file() fail, error:" + cause).
  static std::string md5file(const std::string& file);

  // ---- time ----
  static int64_t GetTime();                 // ms since 1970 UTC, now
  static int32_t GetEnvironmentTickCount();  // ms since boot, wraps
  static int64_t GetTimeStamp(const DateTime& nowTime);
  // Both parse exactly "yyyy-MM-dd HH:mm:ss" (std::invalid_argument otherwise).
  static int64_t InitFromStringToGMT5(std::string_view formatDateTime);
  static int64_t InitFromStringToLocal(std::string_view formatDateTime);
  static int GetDay(int year, int month);
  static std::string GetCDTimeSeconds(int64_t s);
  static std::string GetCDTime(const DateTime& observeTime);
  static std::string GetCDTime(const DateTime& observeTime, const DateTime& now);
  static DateTime Now();     // device-local wall clock
  static DateTime UtcNow();

  // ---- byte order ----
  static int16_t SwapInt16(int16_t n);
  static uint16_t SwapUInt16(uint16_t n);
  static int32_t SwapInt32(int32_t n);
  static uint32_t SwapUInt32(uint32_t n);
  static int64_t SwapInt64(int64_t n);
  static uint64_t SwapUInt64(uint64_t n);

  // ---- conversions and strings ----
  // Numbers (fractions round half to even), numeric text, booleans; none gives 0. Throws
  // std::invalid_argument (not numeric) or std::overflow_error (out of range).
  static int32_t Int(const eng::Value& o);
  static int64_t Long(const eng::Value& o);
  static float Float(const eng::Value& o);  // rounded to 2 decimals, midpoints to even
  static std::string Uid(std::string_view uid);
  // Encodings: "utf-8", "utf-16"/"unicode" (LE), "utf-16be"/"bigendianunicode", "utf-32",
  // "utf-32be", "us-ascii"/"ascii", "iso-8859-1"/"latin1" (case-insensitive). Unknown names throw
  // std::invalid_argument.
  static eng::Bytes StringToBytes(std::string_view text, std::string_view encname);
  static std::string BytesToString(const eng::Bytes& bytes, std::string_view encname);
  // `count` UTF-16 units from `startIndex` (std::out_of_range outside the text).
  static std::string SubString(std::string_view text, int startIndex, int count);
  static int GetStringLength(std::string_view text);
  static std::string ReplaceString(std::string_view text, std::string_view oldStr, std::string_view newStr);
  static std::string ReplaceStringBuilder(std::string_view text, std::string_view oldStr, std::string_view newStr,
                                          int startIndex, int count);
  // Throws std::runtime_error on text that is not JSON, and on nesting deeper than kJsonMaxDepth (so that walking
  // the tree never runs out of stack).
  static rapidjson::Document JsonStrConvert(std::string_view json);
  static constexpr size_t kJsonMaxDepth = 1000;

  // ---- random ----
  static int Random(int min, int max);        // [min, max)
  static float Random(float min, float max);  // [min, max]

  // ---- device state and logging ----
  static bool NetAvailable();
  static bool IsWifi();
  static void Log(std::string_view str);
  static void LogWarning(std::string_view str);
  static void LogError(std::string_view str);
  // Raises nothing: logs `error` (warning on phones, error elsewhere).
  static void ThrowLuaException(std::string_view error, const eng::Value& exception = {}, int skip = 0);
  // Calls actionFun with actioParams; when that fails, calls errFun with the error instead. The
  // script host installs the real call (SetTryFunctionCatchHook); until then the bus's script
  // invoker is used and the error is passed as its message text.
  static void TryFunctionCatch(const LuaFunction& actionFun, const LuaFunction& errFun,
                               const eng::ValueArray& actioParams);
  using TryFunctionCatchHook = std::function<void(const LuaFunction&, const LuaFunction&, const eng::ValueArray&)>;
  static void SetTryFunctionCatchHook(TryFunctionCatchHook hook);

  // ---- scene objects (a missing object: nothing happens, none is returned) ----
  static std::shared_ptr<eng::GameObject> Child(const std::shared_ptr<eng::GameObject>& go, std::string_view subnode);
  static std::shared_ptr<eng::GameObject> Child(const std::shared_ptr<eng::Transform>& go, std::string_view subnode);
  static std::shared_ptr<eng::GameObject> Peer(const std::shared_ptr<eng::GameObject>& go, std::string_view subnode);
  static std::shared_ptr<eng::GameObject> Peer(const std::shared_ptr<eng::Transform>& go, std::string_view subnode);
  static void ClearChild(const std::shared_ptr<eng::Transform>& go);
  static void ClearChild(const std::shared_ptr<eng::GameObject>& go);
  static void DeleteObjsChildren(const std::shared_ptr<eng::Transform>& node, double time);
  // A new instance of the template (an eng::ObjectTemplate or a live GameObject), or none (the
  // failure goes to ThrowLuaException). A hook, when installed, replaces the engine's instantiation.
  static std::shared_ptr<eng::Object> InstantiateObject(const std::shared_ptr<eng::Object>& prefab);
  using InstantiateHook = std::function<std::shared_ptr<eng::Object>(const std::shared_ptr<eng::Object>&)>;
  static void SetInstantiateHook(InstantiateHook hook);
  static int FindMaterial(const std::vector<std::shared_ptr<eng::Object>>& materials, std::string_view materialName);

  template <class T>
  static std::shared_ptr<T> Get(const std::shared_ptr<eng::GameObject>& go, std::string_view subnode) {
    auto sub = Child(go, subnode);
    return sub ? sub->GetComponent<T>() : nullptr;
  }
  template <class T>
  static std::shared_ptr<T> Get(const std::shared_ptr<eng::Transform>& go, std::string_view subnode) {
    auto sub = Child(go, subnode);
    return sub ? sub->GetComponent<T>() : nullptr;
  }
  template <class T>
  static std::shared_ptr<T> Get(const std::shared_ptr<eng::Component>& obj, std::string_view subnode) {
    if (eng::IsNull(obj) || !obj->gameObject()) return nullptr;
    return Get<T>(obj->gameObject()->self(), subnode);
  }
  // Removes every T on the object, then adds a fresh one.
  template <class T>
  static std::shared_ptr<T> Add(const std::shared_ptr<eng::GameObject>& go) {
    if (eng::IsNull(go)) return nullptr;
    for (auto& old : go->GetComponents<T>()) eng::Object::Destroy(old);
    return go->AddComponent<T>();
  }
  template <class T>
  static std::shared_ptr<T> Add(const std::shared_ptr<eng::Transform>& go) {
    if (eng::IsNull(go) || !go->gameObject()) return nullptr;
    return Add<T>(go->gameObject()->self());
  }
};

// Text helpers shared by Util and GameHelpUtil.
namespace text {
// Decodes bytes as UTF-8; a leading byte-order mark selects UTF-8/16/32 and is dropped.
std::string DecodeWithBom(const uint8_t* data, size_t size);
using eng::AsciiLower;
using eng::ReplaceAll;
}  // namespace text

// The MD5 digest of the bytes (EVP), or the cause of the failure.
bool Md5Hex(const void* data, size_t size, std::string& hex, std::string& error);
bool Md5FileHex(const std::string& path, std::string& hex, std::string& error);

}  // namespace device

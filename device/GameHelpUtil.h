// More stateless helpers for the shell and the scripts: listing files by extension, bundle names,
// URL checks, digests that never raise, random ints, and the forwarding calls into the script
// file index and the module loader.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"
#include "engine/value.h"

namespace device {

class GameHelpUtil {
 public:
  // Every file under `folder` whose extension is one of `extensions` (no dot, any case); paths
  // lower-cased with "/" separators. A listing failure is logged ("GetAllExtFile Exception:") and
  // the paths gathered so far are returned.
  static std::vector<std::string> GetAllExtFile(const std::string& folder, const std::vector<std::string>& extensions);
  static std::string BundleBytes2String(const eng::Bytes& bytes);
  // None for an empty path; else the last component without its extension.
  static std::optional<std::string> Path2BundleName(std::string_view path);
  static bool IsWebUrl(std::string_view path);
  static std::string ConvertWWWUrl(std::string url) { return url; }

  // Digests as 32 lower-case hex digits; on failure logged and empty.
  static std::string GetMD5HashFromFile(const std::string& fileName);
  static std::string GetMD5HashFromString(std::string_view strvalue);

  static int32_t GetRandom();   // a fresh general-purpose generator
  static int32_t GetRandom2();  // the cryptographic generator

  static std::string RemoveCloneStr(std::string_view name);
  static std::string ConvertHex(int32_t value);  // "0XFF"

  // Re-parents keeping the world position; with initPosition the local position becomes zero.
  static void SetParent(const std::shared_ptr<eng::GameObject>& childObj, const std::shared_ptr<eng::GameObject>& parentObj,
                        bool initPosition);

  // Forwarding calls. The script file index and the module loader install their targets; until
  // they do, a call is logged as an error (LoadPBFile then gives none). LoadPBFile: none for a
  // missing file.
  static std::optional<eng::Bytes> LoadPBFile(const std::string& path);
  static void LoadSomeModule(int productId);
  static void BackToLobby();
  struct Hooks {
    std::function<std::optional<eng::Bytes>(const std::string&)> loadPBFile;
    std::function<void(int)> loadIntoMoudle;
    std::function<void()> backToLobby;
  };
  static void SetLoadPBFileHook(std::function<std::optional<eng::Bytes>(const std::string&)> hook);
  static void SetLoadSomeModuleHook(std::function<void(int)> hook);
  static void SetBackToLobbyHook(std::function<void()> hook);
};

}  // namespace device

// Build constants, content-mode switches and the folder layout of the app.
//
// The platform and folders come from eng::Application (settable, so every platform branch runs on
// the desktop). DataPath is computed on every use; LuaAssetsDir, GetRelativePath(),
// StreamingAssetsTargetPath and WebUrl are computed once and then returned unchanged, so changing
// DebugMode/UpdateMode after their first use does not change them. Main thread.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/application.h"

namespace app {

class AppConfig {
 public:
  // Build constants.
  static constexpr int GameFrameRate = 60;
  static constexpr std::string_view AppName = "amorvale";
  static constexpr std::string_view AppPrefix = "amorvale_";
  static constexpr std::string_view ResProjectDir = "Assets/ResProject";
  static constexpr std::string_view AssetDir = "StreamingAssets";
  static constexpr std::string_view ExtName = ".brelpak";
  static constexpr bool IsEncrypt = true;
  static constexpr bool LuaByteMode = false;

  // Switches (scripts may read and write them).
  static inline bool DebugMode = true;
  static inline bool UpdateMode = false;
  static inline bool LuaBundleMode = false;
  static inline bool ResBundleMode = false;
  static inline bool SprotoBinMode = false;

  // Script descrambling settings (they must match the content build). Built-in defaults; a build
  // or the player may replace them (SetEncryptHead/SetEncryptKey, ApplyEnvironmentOverrides).
  // Never written to the log.
  static constexpr std::array<char16_t, 3> kDefaultEncryptHead{u'B', u'r', u'#'};
  static constexpr std::array<char16_t, 16> kDefaultEncryptKey{u'q', u'7', u'M', u'x', u'2', u'L', u'v', u'9',
                                                               u'K', u'p', u'4', u'W', u'z', u'8', u'N', u'c'};
  static inline std::array<char16_t, 3> EncryptHead = kDefaultEncryptHead;
  static inline std::array<char16_t, 16> EncryptKey = kDefaultEncryptKey;

  // Caches of the properties of the same names.
  static inline std::string relative_Path;
  static inline std::string luaAssetsDir;
  static inline std::string streamingAssetsTargetPath;
  static inline std::string webUrl;

  // Root of all writable content; ends with "/".
  static std::string DataPath();
  static std::string LuaAssetsDir();
  static std::string AppDataPath();
  static std::string FrameworkRoot();
  static std::string StreamingAssetsTargetPath();
  static std::string WebUrl();
  static std::string OsDir() { return "Android"; }

  // Mobile: DebugMode off, UpdateMode on. Windows player: both off. (The shell never calls it.)
  static void Init();
  static std::string GetRelativePath();
  static std::string GetStreamingAssetsTargetPathByPlatform(eng::RuntimePlatform platform);
  // The packaged content inside the installed app.
  static std::string AppContentPath();
  static int GetCurrentPlat() { return 1; }

  // Replace the descrambling settings; false (and nothing changes) unless the text has exactly
  // 3 (head) or 16 (key) UTF-16 characters.
  static bool SetEncryptHead(std::string_view utf8);
  static bool SetEncryptKey(std::string_view utf8);
  // Reads AMORVALE_ENCRYPT_HEAD and AMORVALE_ENCRYPT_KEY when they are set.
  static void ApplyEnvironmentOverrides();

  // Switches, keys and caches back to their initial values (tests).
  static void ResetForTests();
};

}  // namespace app

// AppConfig for scripts: build constants, the content-mode switches and the descrambling head and
// key (read and written; a write changes the setting of this process only and must have 3 or 16
// characters) and the folder layout. The key and head never appear in a message.
#include <stdexcept>

#include "core/AppConfig.h"
#include "core/Utf16.h"
#include "lua/binder/binder.h"
#include "core/lua/CoreBindings.h"

namespace shell_lua {

namespace {
template <size_t N>
std::string Text(const std::array<char16_t, N>& chars) {
  return app::Utf16ToUtf8(std::u16string_view(chars.data(), chars.size()));
}
}  // namespace

void OpenAppConfig(lua::Binder& binder) {
  using app::AppConfig;
  binder.Module("AppConfig")
      .Constant("GameFrameRate", AppConfig::GameFrameRate)
      .Constant("AppName", std::string(AppConfig::AppName))
      .Constant("AppPrefix", std::string(AppConfig::AppPrefix))
      .Constant("ResProjectDir", std::string(AppConfig::ResProjectDir))
      .Constant("AssetDir", std::string(AppConfig::AssetDir))
      .Constant("ExtName", std::string(AppConfig::ExtName))
      .Constant("IsEncrypt", AppConfig::IsEncrypt)
      .Constant("LuaByteMode", AppConfig::LuaByteMode)
      .Property<[] { return AppConfig::DebugMode; }, [](bool v) { AppConfig::DebugMode = v; }>("DebugMode")
      .Property<[] { return AppConfig::UpdateMode; }, [](bool v) { AppConfig::UpdateMode = v; }>("UpdateMode")
      .Property<[] { return AppConfig::LuaBundleMode; }, [](bool v) { AppConfig::LuaBundleMode = v; }>("LuaBundleMode")
      .Property<[] { return AppConfig::ResBundleMode; }, [](bool v) { AppConfig::ResBundleMode = v; }>("ResBundleMode")
      .Property<[] { return AppConfig::SprotoBinMode; }, [](bool v) { AppConfig::SprotoBinMode = v; }>("SprotoBinMode")
      .Property<[] { return Text(AppConfig::EncryptHead); }, [](std::string_view v) {
        if (!AppConfig::SetEncryptHead(v)) throw std::invalid_argument("AppConfig.EncryptHead needs 3 characters");
      }>("EncryptHead")
      .Property<[] { return Text(AppConfig::EncryptKey); }, [](std::string_view v) {
        if (!AppConfig::SetEncryptKey(v)) throw std::invalid_argument("AppConfig.EncryptKey needs 16 characters");
      }>("EncryptKey")
      .Property<&AppConfig::DataPath>("DataPath")
      .Property<&AppConfig::LuaAssetsDir>("LuaAssetsDir")
      .Property<&AppConfig::AppDataPath>("AppDataPath")
      .Property<&AppConfig::FrameworkRoot>("FrameworkRoot")
      .Property<&AppConfig::StreamingAssetsTargetPath>("StreamingAssetsTargetPath")
      .Property<&AppConfig::WebUrl>("WebUrl")
      .Property<&AppConfig::OsDir>("OsDir")
      .Function<&AppConfig::Init>("Init")
      .Function<&AppConfig::GetRelativePath>("GetRelativePath")
      .Function<[](int platform) {
        return AppConfig::GetStreamingAssetsTargetPathByPlatform(static_cast<eng::RuntimePlatform>(platform));
      }>("GetStreamingAssetsTargetPathByPlatform")
      .Function<&AppConfig::AppContentPath>("AppContentPath")
      .Function<&AppConfig::GetCurrentPlat>("GetCurrentPlat");
}

}  // namespace shell_lua

// AppConfig for scripts: build constants, the content-mode switches (read and written) and the
// folder layout. The descrambling key and head are not exposed.
#include "core/AppConfig.h"
#include "lua/binder/binder.h"
#include "core/lua/CoreBindings.h"

namespace shell_lua {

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

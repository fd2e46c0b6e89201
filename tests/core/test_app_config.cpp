#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/AppConfig.h"
#include "core/GameConfig.h"
#include "core/PemvoSDKConfig.h"
#include "engine/application.h"
#include "tests/support/log_capture.h"

namespace {

using app::AppConfig;
using app::GameConfig;
using app::NetType;
using eng::Application;
using eng::RuntimePlatform;

const std::string kData = "/opt/game/amorvale/App/PC/amorvale_Data/Assets";
const std::string kDataNoAssets = "/opt/game/amorvale/App/PC/amorvale_Data";
const std::string kPersistent = "/home/reader/.local/share/studio";

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    Application::ResetForTests();
    AppConfig::ResetForTests();
    GameConfig::ResetForTests();
    app::PemvoSDKConfig::ResetForTests();
  }
  static void UsePlatform(RuntimePlatform p) {
    Application::SetPlatform(p);
    Application::SetDataPath(kData);
    Application::SetPersistentDataPath(kPersistent);
  }
  static std::string Cwd() { return std::filesystem::current_path().string(); }
};

struct PlatformRow {
  RuntimePlatform platform;
  std::string dataDebug;    // DataPath with DebugMode on
  std::string dataRelease;  // DataPath with DebugMode off
  std::string appData;
  std::string content;  // AppContentPath()
  std::string streamingTarget;
  std::string webUrl;
  bool initDebug, initUpdate;  // the switches after Init()
  bool releaseRelativeIsDataPath;  // GetRelativePath with both switches off: DataPath, else "jar:file://" + cwd
};

const std::string kP = kPersistent + "/amorvale/";
const std::string kIos = kDataNoAssets + "/StreamingAssetsIOS/StreamingAssets";
const std::string kWin = kDataNoAssets + "/StreamingAssets";
const std::string kAndroid = kDataNoAssets + "/StreamingAssetsAndroid/StreamingAssets";

class PerPlatform : public ConfigTest, public ::testing::WithParamInterface<PlatformRow> {};

TEST_P(PerPlatform, Paths) {
  const PlatformRow& r = GetParam();
  UsePlatform(r.platform);
  EXPECT_EQ(AppConfig::DataPath(), r.dataDebug);
  AppConfig::DebugMode = false;
  EXPECT_EQ(AppConfig::DataPath(), r.dataRelease);  // not cached
  EXPECT_EQ(AppConfig::AppDataPath(), r.appData);
  EXPECT_EQ(AppConfig::FrameworkRoot(), kData + "/FrameWork");
  EXPECT_EQ(AppConfig::AppContentPath(), r.content);
  EXPECT_EQ(AppConfig::GetStreamingAssetsTargetPathByPlatform(r.platform), r.streamingTarget);
  EXPECT_EQ(AppConfig::StreamingAssetsTargetPath(), r.streamingTarget);
  EXPECT_EQ(AppConfig::WebUrl(), r.webUrl);
  EXPECT_EQ(AppConfig::OsDir(), "Android");
  EXPECT_EQ(AppConfig::GetCurrentPlat(), 1);
  EXPECT_EQ(AppConfig::GetRelativePath(),
            r.releaseRelativeIsDataPath ? r.dataRelease : "jar:file://" + Cwd() + "/StreamingAssets/");

  AppConfig::DebugMode = true;
  AppConfig::Init();
  EXPECT_EQ(AppConfig::DebugMode, r.initDebug);
  EXPECT_EQ(AppConfig::UpdateMode, r.initUpdate);
}

INSTANTIATE_TEST_SUITE_P(
    Config, PerPlatform,
    ::testing::Values(
        PlatformRow{RuntimePlatform::OSXEditor, "c:/amorvale/", kDataNoAssets + "/amorvale/", kData,
                    kData + "/StreamingAssets/", kIos, "/IOSStreamingAssets/", true, false, false},
        PlatformRow{RuntimePlatform::OSXPlayer, "c:/amorvale/", kP, kData, kData + "/StreamingAssets/", kIos,
                    "/IOSStreamingAssets/", true, false, false},
        PlatformRow{RuntimePlatform::WindowsPlayer, "c:/amorvale/", kP, "/opt/game/amorvale/Assets",
                    kData + "/StreamingAssets/", kWin, "/WindowsStreamingAssets/", false, false, true},
        PlatformRow{RuntimePlatform::WindowsEditor, "c:/amorvale/", kP, "/opt/game/amorvale/Assets",
                    kData + "/StreamingAssets/", kWin, "/WindowsStreamingAssets/", true, false, false},
        PlatformRow{RuntimePlatform::IPhonePlayer, kP, kP, kData, kData + "/Raw/", kIos, "/IOSStreamingAssets/",
                    false, true, false},
        PlatformRow{RuntimePlatform::Android, kP, kP, kData, "jar:file://" + kData + "!/assets/", kAndroid,
                    "/AndroidStreamingAssets/", false, true, false},
        PlatformRow{RuntimePlatform::WebGLPlayer, "c:/amorvale/", kP, kData, kData + "/StreamingAssets/", kWin,
                    "/WindowsStreamingAssets/", true, false, true},
        PlatformRow{RuntimePlatform::LinuxPlayer, "c:/amorvale/", kP, kData, kData + "/StreamingAssets/", "", "", true,
                    false, false}),
    [](const auto& row) { return std::string(eng::RuntimePlatformName(row.param.platform)); });

TEST_F(ConfigTest, AndroidWithTheInitialSwitches) {
  UsePlatform(RuntimePlatform::Android);
  EXPECT_EQ(AppConfig::DataPath(), kPersistent + "/amorvale/");
  EXPECT_EQ(AppConfig::LuaAssetsDir(), kData + "/Lua/");  // DebugMode is still on
  EXPECT_EQ(AppConfig::GetRelativePath(), "file:///" + kPersistent + "/amorvale/");
}

TEST_F(ConfigTest, CachedPropertiesKeepTheirFirstResult) {
  UsePlatform(RuntimePlatform::Android);
  AppConfig::DebugMode = false;
  const std::string lua = AppConfig::LuaAssetsDir();
  EXPECT_EQ(lua, kPersistent + "/amorvale//lua/");  // plain concatenation
  const std::string rel = AppConfig::GetRelativePath();
  EXPECT_EQ(rel, "jar:file://" + Cwd() + "/StreamingAssets/");
  AppConfig::DebugMode = true;
  AppConfig::UpdateMode = true;
  Application::SetPlatform(RuntimePlatform::IPhonePlayer);
  EXPECT_EQ(AppConfig::LuaAssetsDir(), lua);
  EXPECT_EQ(AppConfig::GetRelativePath(), rel);
  EXPECT_EQ(AppConfig::StreamingAssetsTargetPath(), kIos);
  Application::SetPlatform(RuntimePlatform::Android);
  EXPECT_EQ(AppConfig::StreamingAssetsTargetPath(), kIos);
}

TEST_F(ConfigTest, RelativePathTurnsBackslashesIntoSlashes) {
  Application::SetPlatform(RuntimePlatform::Android);
  Application::SetPersistentDataPath("C:\\Users\\reader\\data");
  EXPECT_EQ(AppConfig::GetRelativePath(), "file:///C:/Users/reader/data/amorvale/");
}

TEST_F(ConfigTest, OsxEditorDataFolderWithoutSlash) {
  Application::SetPlatform(RuntimePlatform::OSXEditor);
  Application::SetDataPath("Assets");
  AppConfig::DebugMode = false;
  EXPECT_EQ(AppConfig::DataPath(), "amorvale/");
}

TEST_F(ConfigTest, UnsupportedPlatformLogsAndRetries) {
  UsePlatform(RuntimePlatform::LinuxPlayer);
  testsupport::LogCapture log;
  EXPECT_EQ(AppConfig::StreamingAssetsTargetPath(), "");
  EXPECT_EQ(log.Count("Unspport System!"), 2);
  EXPECT_EQ(AppConfig::WebUrl(), "");
  EXPECT_EQ(log.Count("fileUrl : "), 1);
  EXPECT_EQ(log.Count("Unspport System!"), 3);
  // The empty cache is computed again on the next use.
  Application::SetPlatform(RuntimePlatform::Android);
  EXPECT_EQ(AppConfig::WebUrl(), "/AndroidStreamingAssets/");
  EXPECT_EQ(AppConfig::WebUrl(), "/AndroidStreamingAssets/");
  EXPECT_EQ(log.Count("fileUrl : "), 2);
}

TEST_F(ConfigTest, EncryptionSettingsHaveDefaultsAndCheckLengths) {
  EXPECT_EQ(AppConfig::EncryptHead.size(), 3u);
  EXPECT_EQ(AppConfig::EncryptKey.size(), 16u);
  EXPECT_NE(AppConfig::EncryptKey[0], u'\0');
  EXPECT_FALSE(AppConfig::SetEncryptKey("short"));
  EXPECT_EQ(AppConfig::EncryptKey, AppConfig::kDefaultEncryptKey);
  EXPECT_TRUE(AppConfig::SetEncryptKey("0123456789abcdé!"));  // 16 characters, 17 bytes
  EXPECT_EQ(AppConfig::EncryptKey[14], u'é');
  EXPECT_FALSE(AppConfig::SetEncryptHead("abcd"));
  EXPECT_TRUE(AppConfig::SetEncryptHead("xyz"));
  EXPECT_EQ(AppConfig::EncryptHead[2], u'z');
}

TEST_F(ConfigTest, EncryptionSettingsFromTheEnvironmentAreNeverLogged) {
  testsupport::LogCapture log;
  setenv("AMORVALE_ENCRYPT_HEAD", "H1!", 1);
  setenv("AMORVALE_ENCRYPT_KEY", "secret-too-short", 1);  // 16: accepted
  AppConfig::ApplyEnvironmentOverrides();
  setenv("AMORVALE_ENCRYPT_KEY", "bad-secret", 1);
  AppConfig::ApplyEnvironmentOverrides();
  unsetenv("AMORVALE_ENCRYPT_HEAD");
  unsetenv("AMORVALE_ENCRYPT_KEY");
  EXPECT_EQ(AppConfig::EncryptHead[0], u'H');
  EXPECT_EQ(AppConfig::EncryptKey[0], u's');
  for (auto& line : log.texts()) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}

// ---- server selection ----

struct EndpointRow {
  int32_t env;
  std::string url;      // requstUrl with the built-in hosts
  std::string dataKey;
};

class PerEnvironment : public ConfigTest, public ::testing::WithParamInterface<EndpointRow> {};

TEST_P(PerEnvironment, EndpointAndDataKey) {
  const EndpointRow& r = GetParam();
  GameConfig::serverNetType = static_cast<NetType>(r.env);
  EXPECT_EQ(GameConfig::requstUrl(), r.url);
  EXPECT_EQ(GameConfig::DataKey(), r.dataKey);
}

INSTANTIATE_TEST_SUITE_P(
    Config, PerEnvironment,
    ::testing::Values(EndpointRow{0, "http://login-test-in.amorvale.net:8084/qor/open/loginUrl", "Android"},
                      EndpointRow{1, "https://login-test.amorvale.net/qor/open/loginUrl", "Android"},
                      EndpointRow{2, "http://login-test-hosted.amorvale.net:8084/qor/open/loginUrl", "Android"},
                      EndpointRow{3, "http://login-test-hosted.amorvale.net:8084/qor/open/loginUrl", "GooglePreLogin"},
                      EndpointRow{4, "https://login-test.amorvale.net/qor/open/loginUrl", "PemvoSDKOutApp"},
                      EndpointRow{5, "/qor/open/loginUrl", "OBOffical"},  // no production server named yet
                      EndpointRow{6, "http://192.168.1.106:8084/qor/open/loginUrl", "Android"},
                      EndpointRow{7, "http://192.168.1.107:8084/qor/open/loginUrl", "Android"},
                      EndpointRow{8, "", ""}, EndpointRow{-1, "", ""}),
    [](const auto& row) { return "env" + std::to_string(row.param.env + 1); });

TEST_F(ConfigTest, ProductionEndpointComesFromTheRemoteConfiguration) {
  GameConfig::serverNetType = NetType::net_Official_PemvoSDK;
  app::PemvoSDKConfig::officalServerUrl = "https://prod.example.org";
  EXPECT_EQ(GameConfig::requstUrl(), "https://prod.example.org/qor/open/loginUrl");
  EXPECT_FALSE(GameConfig::SetEndpointHost(NetType::net_Official_PemvoSDK, "http://127.0.0.1:1"));
  EXPECT_EQ(GameConfig::requstUrl(), "https://prod.example.org/qor/open/loginUrl");
}

TEST_F(ConfigTest, EndpointHostsAreSettings) {
  EXPECT_TRUE(GameConfig::SetEndpointHost(NetType::net_Test_JS, "http://127.0.0.1:18084"));
  GameConfig::serverNetType = NetType::net_Test_JS;
  EXPECT_EQ(GameConfig::requstUrl(), "http://127.0.0.1:18084/qor/open/loginUrl");
  for (const char* bad : {"127.0.0.1:8084", "ftp://h", "http://", "http://h/path", "http://h?x=1", "http://a b",
                          "http://user@h", "http://:80"})
    EXPECT_FALSE(GameConfig::SetEndpointHost(NetType::net_Test_JS, bad)) << bad;
  EXPECT_EQ(GameConfig::EndpointHost(NetType::net_Test_JS), "http://127.0.0.1:18084");
  EXPECT_EQ(GameConfig::EndpointHost(static_cast<NetType>(9)), "");
  GameConfig::ResetEndpointHosts();
  EXPECT_EQ(GameConfig::EndpointHost(NetType::net_Test_JS), "http://192.168.1.106:8084");
}

TEST_F(ConfigTest, EndpointOverridesFromTextFileAndEnvironment) {
  testsupport::LogCapture log;
  EXPECT_EQ(GameConfig::ApplyEndpointOverrides(
                "# local dev server\n net_Test_In = http://127.0.0.1:8084 ;1=https://[::1]:8443\n"
                "net_Official_PemvoSDK=http://127.0.0.1:1\nnope=http://x\nnet_Test_ZX\n\n"),
            2);
  EXPECT_EQ(GameConfig::EndpointHost(NetType::net_Test_In), "http://127.0.0.1:8084");
  EXPECT_EQ(GameConfig::EndpointHost(NetType::net_Test_Out), "https://[::1]:8443");
  EXPECT_EQ(log.entries().size(), 3u);

  const auto file = std::filesystem::temp_directory_path() / ("endpoints_" + std::to_string(::getpid()) + ".txt");
  std::ofstream(file) << "net_Test_Anonymous=http://127.0.0.2:9000\n";
  EXPECT_TRUE(GameConfig::LoadEndpointOverridesFile(file.string()));
  std::filesystem::remove(file);
  EXPECT_EQ(GameConfig::EndpointHost(NetType::net_Test_Anonymous), "http://127.0.0.2:9000");
  EXPECT_FALSE(GameConfig::LoadEndpointOverridesFile(file.string()));

  setenv("AMORVALE_LOGIN_ENDPOINTS", "net_Test_PemvoSDK=http://127.0.0.3:7000", 1);
  EXPECT_EQ(GameConfig::ApplyEndpointOverridesFromEnvironment(), 1);
  unsetenv("AMORVALE_LOGIN_ENDPOINTS");
  GameConfig::serverNetType = NetType::net_Test_PemvoSDK;
  EXPECT_EQ(GameConfig::requstUrl(), "http://127.0.0.3:7000/qor/open/loginUrl");
}

}  // namespace

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "core/AppConfig.h"
#include "device/GameHelpUtil.h"
#include "device/Util.h"
#include "engine/application.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using device::GameHelpUtil;
using device::Util;

TEST(UtilFiles, SafeReadGivesNoneQuietlyForMissingThings) {
  testsupport::TempDir dir;
  testsupport::LogCapture log;
  EXPECT_EQ(Util::GetFileBytes(""), std::nullopt);
  EXPECT_EQ(Util::GetFileBytes((dir.path() / "missing.bin").string()), std::nullopt);
  EXPECT_EQ(Util::GetFileBytes(dir.path().string()), std::nullopt);  // a folder
  EXPECT_TRUE(log.entries().empty());
}

TEST(UtilFiles, SafeReadOfAReadOnlyFileClearsTheFlag) {
  testsupport::TempDir dir;
  const std::string path = dir.Write("ro.bin", std::string("\x00\x01\xFFpayload", 10));
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read, fs::perm_options::replace);
  auto bytes = Util::GetFileBytes(path);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, (eng::Bytes{0, 1, 0xFF, 'p', 'a', 'y', 'l', 'o', 'a', 'd'}));
  EXPECT_NE(fs::status(path).permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_EQ(Util::GetFileBytes(dir.Write("empty", "")), eng::Bytes{});
}

TEST(UtilFiles, SafeReadFailureIsLoggedAndGivesNone) {
  // A regular file whose read fails: offset 0 of this process's memory is never mapped.
  testsupport::LogCapture log;
  EXPECT_EQ(Util::GetFileBytes("/proc/self/mem"), std::nullopt);
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_EQ(log.entries()[0].level, eng::LogLevel::Error);
  EXPECT_TRUE(log.entries()[0].text.starts_with("SafeReadAllBytes failed! path = /proc/self/mem with err = "))
      << log.entries()[0].text;
}

TEST(UtilFiles, FileTextHonoursTheByteOrderMark) {
  testsupport::TempDir dir;
  EXPECT_EQ(Util::GetFileText(dir.Write("a.txt", "\xEF\xBB\xBFhé")), "hé");
  EXPECT_EQ(Util::GetFileText(dir.Write("b.txt", std::string("\xFF\xFEh\0i\0", 6))), "hi");
  EXPECT_THROW(Util::GetFileText((dir.path() / "none.txt").string()), std::runtime_error);
}

TEST(UtilFiles, Md5Digests) {
  EXPECT_EQ(Util::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Util::md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Util::md5("中文ü"), "931752b02e344e55e95bc8c9de86cdee");  // over the UTF-8 bytes
  EXPECT_EQ(GameHelpUtil::GetMD5HashFromString("abc"), "900150983cd24fb0d6963f7d28e17f72");

  testsupport::TempDir dir;
  const std::string path = dir.Write("fox.txt", "The quick brown fox jumps over the lazy dog");
  EXPECT_EQ(Util::md5file(path), "9e107d9d372bb6826bd81d3542a419d6");
  EXPECT_EQ(GameHelpUtil::GetMD5HashFromFile(path), "9e107d9d372bb6826bd81d3542a419d6");
  // Larger than one read chunk.
  const std::string big(3 * 1024 * 1024 + 17, 'x');
  EXPECT_EQ(Util::md5file(dir.Write("big.bin", big)), Util::md5(big));
}

TEST(UtilFiles, Md5OfAMissingFile) {
  const std::string missing = "/nonexistent/dir/file.bin";
  try {
    Util::md5file(missing);
    FAIL() << "md5file did not raise";
  } catch (const std::runtime_error& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("md5file() fail, error:")) << e.what();
  }
  testsupport::LogCapture log;
  EXPECT_EQ(GameHelpUtil::GetMD5HashFromFile(missing), "");
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_EQ(log.entries()[0].level, eng::LogLevel::Info);
  EXPECT_TRUE(log.entries()[0].text.starts_with("GetMD5HashFromFile() fail,error:"));
}

TEST(UtilFiles, LuaNamesInFolder) {
  testsupport::TempDir dir;
  dir.Write("b.lua", "");
  dir.Write("a.lua", "");
  dir.Write("notes.txt", "");
  dir.Write("sub/c.Lua", "");
  dir.Write("sub/deeper/d.e.lua", "");
  EXPECT_EQ(Util::GetFileNamesInFolder(dir.path().string(), ","), "a,b,c,d.e");
  EXPECT_EQ(Util::GetFileNamesInFolder(dir.path().string(), "|;"), "a|;b|;c|;d.e|");  // one character goes
  EXPECT_EQ(Util::GetFileNamesInFolder((dir.path() / "sub" / "deeper").string(), "、"), "d.e");
  testsupport::TempDir empty;
  EXPECT_EQ(Util::GetFileNamesInFolder(empty.path().string(), ","), "");
}

TEST(GameHelpFiles, AllExtFile) {
  testsupport::TempDir dir;
  dir.Write("Img/Logo.PNG", "");
  dir.Write("img2/x.png", "");
  dir.Write("readme.TXT", "");
  dir.Write("skip.jpg", "");
  dir.Write(".png", "");  // a name that is only an extension
  auto files = GameHelpUtil::GetAllExtFile(dir.path().string(), {"PNG", "txt"});
  const std::string root = device::text::AsciiLower(dir.path().string());
  EXPECT_EQ(files, (std::vector<std::string>{root + "/.png", root + "/readme.txt", root + "/img/logo.png",
                                             root + "/img2/x.png"}));
}

TEST(GameHelpFiles, AllExtFileLogsListingFailures) {
  testsupport::LogCapture log;
  EXPECT_TRUE(GameHelpUtil::GetAllExtFile("/nonexistent/folder", {"png"}).empty());
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_EQ(log.entries()[0].level, eng::LogLevel::Info);
  EXPECT_TRUE(log.entries()[0].text.starts_with("GetAllExtFile Exception:"));
}

class PlatformFiles : public ::testing::Test {
 protected:
  void SetUp() override { eng::Application::ResetForTests(); }
  void TearDown() override { eng::Application::ResetForTests(); }
};

TEST_F(PlatformFiles, ContentFolderPerPlatform) {
  eng::Application::SetDataPath("/app/amorvale/App/PC/amorvale_Data");
  eng::Application::SetPlatform(eng::RuntimePlatform::IPhonePlayer);
  EXPECT_EQ(Util::AppContentPath(), "/app/amorvale/App/PC/amorvale_Data/Raw/");
  eng::Application::SetPlatform(eng::RuntimePlatform::Android);
  EXPECT_EQ(Util::AppContentPath(), "jar:file:///app/amorvale/App/PC/amorvale_Data!/assets/");
  eng::Application::SetPlatform(eng::RuntimePlatform::WindowsPlayer);
  EXPECT_EQ(Util::AppContentPath(), "/app/amorvale/StreamingAssets/");
}

TEST_F(PlatformFiles, CheckRuntimeFileInTheEditor) {
  testsupport::TempDir dir;
  const fs::path data = dir.path() / "Assets";
  fs::create_directories(data);
  eng::Application::SetDataPath(data.string());
  eng::Application::SetPlatform(eng::RuntimePlatform::Android);
  EXPECT_EQ(Util::CheckRuntimeFile(), 0);
  eng::Application::SetPlatform(eng::RuntimePlatform::WindowsEditor);
  EXPECT_EQ(Util::CheckRuntimeFile(), -1);  // no packaged content
  dir.Write("StreamingAssets/other.txt", "");
  EXPECT_EQ(Util::CheckRuntimeFile(), -1);  // no files.txt
  dir.Write("StreamingAssets/files.txt", "");
  EXPECT_EQ(Util::CheckRuntimeFile(), -2);  // no generated binding sources
  dir.Write("Assets/FrameWork/Binding/Generate/a.cpp", "");
  EXPECT_EQ(Util::CheckRuntimeFile(), 0);
  EXPECT_TRUE(Util::CheckEnvironment());
}

TEST_F(PlatformFiles, Reachability) {
  using R = eng::NetworkReachability;
  const std::tuple<R, bool, bool> cases[] = {
      {R::NotReachable, false, false},
      {R::ReachableViaCarrierDataNetwork, true, false},
      {R::ReachableViaLocalAreaNetwork, true, true},
  };
  for (auto& [r, available, wifi] : cases) {
    eng::Application::SetInternetReachability(r);
    EXPECT_EQ(Util::NetAvailable(), available);
    EXPECT_EQ(Util::IsWifi(), wifi);
  }
}

TEST_F(PlatformFiles, ThrowLuaExceptionOnlyLogs) {
  testsupport::LogCapture log;
  eng::Application::SetPlatform(eng::RuntimePlatform::Android);
  Util::ThrowLuaException("on the phone", eng::Value("ignored"), 3);
  eng::Application::SetPlatform(eng::RuntimePlatform::WindowsEditor);
  Util::ThrowLuaException("on the desk");
  ASSERT_EQ(log.entries().size(), 2u);
  EXPECT_EQ(log.entries()[0].level, eng::LogLevel::Warning);
  EXPECT_EQ(log.entries()[1].level, eng::LogLevel::Error);
  EXPECT_EQ(log.entries()[1].text, "on the desk");
}

}  // namespace

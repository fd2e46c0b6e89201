// The first-run extraction on its own: what it copies, what it refuses, where it writes, and that
// the marker comes last.
#include <gtest/gtest.h>

#include <filesystem>

#include "content/Md5Hasher.h"
#include "core/AppConfig.h"
#include "engine/application.h"
#include "engine/assets/bundle_writer.h"
#include "engine/settings_store.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "update/FirstRunExtraction.h"

namespace {

namespace fs = std::filesystem;
using update::FirstRunExtraction;

// Manifest lines and stored values are both compared against this one digest, so expected and
// actual values come from the same hasher as the code under test.
std::string Md5(const std::string& s) { return content::Md5Hasher::Of(s); }

// Each case gets its own temporary root, with the package under "app" and the writable side under
// "data". The platform, the paths and the store are process-wide settings, so SetUp clears them
// and points them at this root before a case builds its FirstRunExtraction.
class Extraction : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Application::ResetForTests();
    app::AppConfig::ResetForTests();
    eng::Application::SetPlatform(eng::RuntimePlatform::Android);
    eng::Application::SetDataPath(root.str() + "/app");
    eng::Application::SetPersistentDataPath(root.str() + "/data");
    // The MD5s land in a store inside the same root, emptied here, so a HasKey check can't be
    // answered by a key from an earlier case.
    eng::PlayerPrefs::SetStorePath(root.str() + "/prefs.sqlite");
    eng::PlayerPrefs::DeleteAll();
  }
  // TearDown runs before the fixture's members are destroyed, so the store is closed while the
  // folder that holds its file still exists.
  void TearDown() override { eng::PlayerPrefs::Close(); }

  // The manifest sits directly in this folder and the bundles one "Android" deeper, which is why a
  // manifest path such as "/Android/a.brelpak" is relative to here.
  fs::path package() const { return root.path() / "app" / "StreamingAssets" / "Android"; }
  fs::path writable() const { return root.path() / "data" / "amorvale"; }

  // Ships `files` (name -> bytes) with a manifest; `extraLines` are added to it as they are.
  void Ship(const std::map<std::string, std::string>& files, const std::string& extraLines = "") {
    // A line reads "/Android/a.brelpak|<md5>|5" for the bytes "alpha". These lines end in CR LF
    // while the cases' extra lines end in LF alone, so the reader has to cope with both in one
    // manifest.
    std::string manifest;
    for (const auto& [name, bytes] : files) {
      root.Write("app/StreamingAssets/Android/Android/" + name, bytes);
      manifest += "/Android/" + name + "|" + Md5(bytes) + "|" + std::to_string(bytes.size()) + "\r\n";
    }
    root.Write("app/StreamingAssets/Android/files.txt", manifest + extraLines);
  }

  // Begins `x` and copies one file a step to its end.
  static void RunToEnd(FirstRunExtraction& x) {
    // A failed ASSERT leaves just this helper, not the test that called it, so callers wrap the
    // call in ASSERT_NO_FATAL_FAILURE to stop there too.
    ASSERT_TRUE(x.Begin());
    while (x.CopySome(1)) {
    }
    // Finish comes after CopySome has returned false, because it writes the marker that says the
    // extraction is complete.
    ASSERT_TRUE(x.Finish());
  }

  testsupport::TempDir root{"extract"};
};

TEST_F(Extraction, CopiesEveryFileStoresItsMd5AndWritesTheMarkerLast) {
  // The sizes are chosen for their edges: a few bytes, 300000 bytes, and a file of no bytes, which
  // must still be created and get its MD5 stored.
  Ship({{"a.brelpak", "alpha"}, {"b.brelpak", std::string(300000, 'b')}, {"empty.brelpak", ""}});
  FirstRunExtraction x;
  EXPECT_FALSE(x.AlreadyDone());
  ASSERT_TRUE(x.PackageHasContent());
  ASSERT_TRUE(x.Begin());
  EXPECT_EQ(x.total(), 3u);
  // The loop ends only if a step given 0 still makes progress; a step that copied nothing and
  // returned true would spin here forever.
  while (x.CopySome(0)) {
    EXPECT_FALSE(fs::exists(writable() / "files.txt")) << "the marker comes after every file";
  }
  // All the copies are done at this point, yet the extraction doesn't count as done until Finish
  // has written the marker.
  EXPECT_FALSE(x.AlreadyDone());
  ASSERT_TRUE(x.Finish());
  EXPECT_TRUE(x.AlreadyDone());
  EXPECT_EQ(x.copied(), 3u);
  // The marker is a byte-for-byte copy of the package's manifest, CR LF line ends included, not a
  // rebuilt list.
  EXPECT_EQ(testsupport::ReadFile(writable() / "files.txt"), testsupport::ReadFile(package() / "files.txt"));
  for (const auto& [name, bytes] : std::map<std::string, std::string>{{"a.brelpak", "alpha"}, {"b.brelpak", std::string(300000, 'b')}, {"empty.brelpak", ""}}) {
    EXPECT_EQ(testsupport::ReadFile(writable() / "Android" / name), bytes) << name;
    // The store's key is the bare file name, "a.brelpak", without the "/Android/" of the manifest
    // path.
    EXPECT_EQ(eng::PlayerPrefs::GetString(name), Md5(bytes)) << name;
  }
  // No temporary file is left anywhere.
  for (const auto& e : fs::recursive_directory_iterator(writable()))
    EXPECT_EQ(e.path().string().find(FirstRunExtraction::kTempSuffix), std::string::npos) << e.path();
}

TEST_F(Extraction, BeginEmptiesTheWritableFolder) {
  Ship({{"a.brelpak", "alpha"}});
  // Leftovers in the content folder and in an unrelated subfolder must both go, while a file
  // beside the app's folder marks the border the emptying may not cross.
  root.Write("data/amorvale/Android/old.brelpak", "old");
  root.Write("data/amorvale/books/1/page.png", "page");
  root.Write("data/keep.txt", "outside the app's folder");
  FirstRunExtraction x;
  ASSERT_TRUE(x.Begin());
  EXPECT_FALSE(fs::exists(writable() / "Android" / "old.brelpak"));
  EXPECT_FALSE(fs::exists(writable() / "books"));
  // The folder itself is there after Begin, empty or not, so the copies that follow have a place
  // to go.
  EXPECT_TRUE(fs::is_directory(writable()));
  EXPECT_TRUE(fs::exists(root.path() / "data" / "keep.txt"));
}

TEST_F(Extraction, PathsThatWouldLeaveTheFolderAreRefusedAndNothingIsWrittenOutside) {
  // Nine extra lines are each wrong in their own way: climbing with "..", a doubled slash,
  // backslashes, no leading slash, the marker's own name, a folder other than "Android", no MD5,
  // and a "." segment. The blank line and the line of spaces at the end are skipped and count
  // neither as copied nor as refused.
  Ship({{"ok.brelpak", "fine"}},
       "/../escape.bin|" + Md5("x") + "|1\n"
       "/Android/../../escape2.bin|" + Md5("x") + "|1\n"
       "//etc/passwd|" + Md5("x") + "|1\n"
       "/Android/a\\..\\..\\escape3|" + Md5("x") + "|1\n"
       "Android/relative.bin|" + Md5("x") + "|1\n"
       "/files.txt|" + Md5("x") + "|1\n"
       "/other/x.bin|" + Md5("x") + "|1\n"
       "/Android/nomd5.bin\n"
       "/Android/./dot.bin|" + Md5("x") + "|1\n"
       "\n   \n");
  // Sources for the refused lines exist, so only the check stops them.
  root.Write("app/StreamingAssets/escape.bin", "x");
  root.Write("app/escape2.bin", "x");
  testsupport::LogCapture log;
  FirstRunExtraction x;
  ASSERT_NO_FATAL_FAILURE(RunToEnd(x));
  EXPECT_EQ(x.copied(), 1u);
  EXPECT_EQ(x.refused(), 9u);
  size_t refusals = 0;
  for (const auto& t : log.texts())
    if (t.find("first-run extraction: line refused") != std::string::npos) ++refusals;
  // Each refused line is logged once, so the log and the counter have to agree.
  EXPECT_EQ(refusals, 9u);
  // What exists under the temporary root: the package, the store, and inside the app's folder
  // only the marker and the one good file.
  std::vector<std::string> written;
  // The whole "data" tree is listed, not just the expected places, so a stray file under any name
  // there makes the comparison fail.
  for (const auto& e : fs::recursive_directory_iterator(root.path() / "data"))
    if (e.is_regular_file()) written.push_back(fs::relative(e.path(), root.path()).string());
  // A directory iterator gives no fixed order, so the list is sorted before it is compared.
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"data/amorvale/Android/ok.brelpak", "data/amorvale/files.txt"}));
  EXPECT_FALSE(fs::exists(root.path() / "escape.bin"));
  // From "data/amorvale", the line "/../escape.bin" would resolve to exactly this path.
  EXPECT_FALSE(fs::exists(root.path() / "data" / "escape.bin"));
}

TEST_F(Extraction, ACopyWithoutItsMd5OrSourceIsLeftToTheDownload) {
  // Both extra lines are well formed, so they pass the path check and fail later, at the copy. The
  // first promises 20 bytes where the package holds the 11 of "other bytes"; the second has no
  // source at all.
  Ship({{"good.brelpak", "good"}},
       "/Android/wrong.brelpak|" + Md5("the manifest's bytes") + "|20\n"
       "/Android/missing.brelpak|" + Md5("gone") + "|4\n");
  root.Write("app/StreamingAssets/Android/Android/wrong.brelpak", "other bytes");
  testsupport::LogCapture log;
  FirstRunExtraction x;
  ASSERT_NO_FATAL_FAILURE(RunToEnd(x));
  EXPECT_EQ(x.copied(), 1u);
  // A failed copy is counted but doesn't stop the run: RunToEnd has already required Finish to
  // succeed with these two files absent.
  EXPECT_EQ(x.failed(), 2u);
  EXPECT_FALSE(fs::exists(writable() / "Android" / "wrong.brelpak"));
  // No MD5 may be stored for a file that isn't there, since the key would claim a copy that
  // doesn't exist.
  EXPECT_FALSE(eng::PlayerPrefs::HasKey("wrong.brelpak"));
  EXPECT_FALSE(eng::PlayerPrefs::HasKey("missing.brelpak"));
  EXPECT_EQ(eng::PlayerPrefs::GetString("good.brelpak"), Md5("good"));
}

TEST_F(Extraction, AnAndroidPackageArchiveIsReadFromItsAssets) {
  // The package itself is the archive: "jar:file://<package>!/assets/".
  const std::string apk = root.str() + "/app.apk";
  eng::BundleWriter zip;
  // On Android the content root is the archive's "assets/" folder, so the "Android/Android"
  // nesting of the folder package appears beneath it unchanged.
  zip.Add("assets/Android/Android/z.brelpak", std::string_view("zipped"));
  zip.Add("assets/Android/files.txt", "/Android/z.brelpak|" + Md5("zipped") + "|6\n");
  zip.Add("classes.dex", std::string_view("code"));
  ASSERT_TRUE(zip.Write(apk));
  // This replaces the folder path set in SetUp with the archive file itself; AppContentPath then
  // builds the jar address from it.
  eng::Application::SetDataPath(apk);
  ASSERT_EQ(app::AppConfig::AppContentPath(), "jar:file://" + apk + "!/assets/");
  FirstRunExtraction x;
  ASSERT_TRUE(x.PackageHasContent());
  ASSERT_NO_FATAL_FAILURE(RunToEnd(x));
  EXPECT_EQ(testsupport::ReadFile(writable() / "Android" / "z.brelpak"), "zipped");
  EXPECT_EQ(eng::PlayerPrefs::GetString("z.brelpak"), Md5("zipped"));
}

TEST_F(Extraction, AFolderPackageOnOtherPlatforms) {
  eng::Application::SetPlatform(eng::RuntimePlatform::WindowsEditor);
  app::AppConfig::DebugMode = false;
  eng::Application::SetPersistentDataPath(root.str() + "/data");
  Ship({{"w.brelpak", "windows"}});
  FirstRunExtraction x;
  // The path ends in a slash, unlike the value of writable().
  EXPECT_EQ(x.dataPath(), root.str() + "/data/amorvale/");
  ASSERT_TRUE(x.PackageHasContent());
  ASSERT_NO_FATAL_FAILURE(RunToEnd(x));
  EXPECT_EQ(testsupport::ReadFile(writable() / "Android" / "w.brelpak"), "windows");
}

TEST_F(Extraction, NoPackagedManifestMeansNoContentToExtract) {
  FirstRunExtraction x;
  EXPECT_FALSE(x.PackageHasContent());
  testsupport::LogCapture log;
  // Without a manifest Begin fails before it creates or empties anything, so the writable folder
  // doesn't even come into being.
  EXPECT_FALSE(x.Begin());
  EXPECT_FALSE(fs::exists(writable()));
}

}  // namespace

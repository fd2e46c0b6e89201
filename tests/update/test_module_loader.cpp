// The script module loader: package initialisation from "mconfig.json" (the module name only ever
// reaches the script as a value), the module-init object's release, and opening, leaving and
// deleting modules against the update flow.
#include <gtest/gtest.h>

#include "flow_world.h"

using namespace flowtest;
using update::MoudleManager;

namespace {

// A script host over loose files in a temporary folder.
class ModuleInit : public ::testing::Test {
 protected:
  void SetUp() override {
    // The config is reset first, because the two settings after it would otherwise be lost. With
    // bundle mode off, scripts are read as loose files from the temporary folder.
    app::AppConfig::ResetForTests();
    app::AppConfig::LuaBundleMode = false;
    app::AppConfig::luaAssetsDir = scripts.strWithSlash();
    MoudleManager::ResetForTests();
    engine = std::make_unique<eng::Engine>();
    host = eng::GameObject::Create("host")->AddComponent<script::LuaManager>();
    ASSERT_TRUE(host->CreateLuaEnv());
    // Three outcomes of New(): an object, an error, and nil. The cases choose among them through
    // the "init" value.
    scripts.Write("pkg/Init.lua", "local M = {} function M.New() return { name = 'made' } end return M");
    scripts.Write("pkg/Fails.lua", "local M = {} function M.New() error('no luck') end return M");
    scripts.Write("pkg/Nothing.lua", "local M = {} function M.New() return nil end return M");
  }
  // The module state is dropped while the script environment is still open, since it may hold an
  // object that lives there.
  void TearDown() override {
    MoudleManager::ResetForTests();
    engine.reset();
    script::LuaManager::CloseLuaEnv();
    app::AppConfig::ResetForTests();
  }

  // tostring turns an unset global into the text "nil", while "?" means the chunk itself failed,
  // so the two can't be confused.
  std::string Global(const std::string& name) {
    auto r = host->SafeDoString("return tostring(" + name + ")");
    return r && !r->empty() ? r->front().AsText() : "?";
  }
  // The object goes in as the chunk's argument and is read there as "...", so this looks at the
  // very table that is held, not at a copy.
  std::string ObjectName() {
    auto& o = MoudleManager::ModuleInitObject();
    if (!o) return "none";
    auto r = host->SafeDoString("local o = ... return o.name", "chunk", {eng::Value(o)});
    return r && !r->empty() ? r->front().AsText() : "?";
  }
  // Starts each case from a known object.
  void Preset() {
    scripts.Write("pkg/mconfig.json", R"({"init": "Init"})");
    MoudleManager::DoModuleInit("pkg");
    ASSERT_EQ(ObjectName(), "made");
    // Renaming the held object makes three outcomes distinguishable afterwards: "before" if it was
    // left alone, "made" if init ran again, "none" if it was cleared.
    auto r = host->SafeDoString("local o = ... o.name = 'before' return true", "chunk", {eng::Value(MoudleManager::ModuleInitObject())});
    ASSERT_TRUE(r);
  }

  testsupport::TempDir scripts{"modinit"};
  std::unique_ptr<eng::Engine> engine;
  std::shared_ptr<script::LuaManager> host;
};

struct InitCase {
  const char* name;
  const char* mconfig;  // nullptr: no file
  const char* object;   // the module-init object's name afterwards ("none": cleared)
};

void PrintTo(const InitCase& c, std::ostream* os) { *os << c.name; }

// The parameter is mixed in here rather than in ModuleInit, so the plain TEST_F cases can share
// the fixture without one.
class ModuleInitCases : public ModuleInit, public ::testing::WithParamInterface<InitCase> {};

TEST_P(ModuleInitCases, Initialises) {
  // Preset writes its own "mconfig.json", so it has to run before the case puts its file in place
  // or removes it.
  Preset();
  const InitCase c = GetParam();
  // An empty string is not the same as nullptr: the first writes a file of no bytes, the second
  // leaves no file.
  if (c.mconfig) scripts.Write("pkg/mconfig.json", c.mconfig);
  else std::filesystem::remove(scripts.path() / "pkg" / "mconfig.json");
  testsupport::LogCapture log;
  MoudleManager::DoModuleInit("pkg");
  EXPECT_EQ(ObjectName(), c.object) << c.name;
  // Nothing "init" holds ever runs as script.
  EXPECT_EQ(Global("INJECTED"), "nil") << c.name;
}

// A config that is broken or has no text in "init" clears the object. One that is absent or empty,
// or whose script is missing or fails, leaves it. A script that runs and returns nil clears it as
// well. The two rows with quotes would set INJECTED if the name were pasted into source text;
// passed as a value, it is merely the name of a script that doesn't exist.
INSTANTIATE_TEST_SUITE_P(
    Configs, ModuleInitCases,
    ::testing::Values(InitCase{"runs_init", R"({"init": "Init"})", "made"},
                      InitCase{"no_mconfig", nullptr, "before"},            // left as it was
                      InitCase{"empty_file", "", "before"},
                      InitCase{"init_empty", R"({"init": ""})", "before"},  // nothing runs
                      InitCase{"not_json", "{init: Init", "none"},          // broken: cleared
                      InitCase{"not_an_object", R"(["Init"])", "none"},
                      InitCase{"init_missing", R"({"start": "Init"})", "none"},
                      InitCase{"init_not_text", R"({"init": 5})", "none"},
                      InitCase{"script_fails", R"({"init": "Fails"})", "before"},  // logged by the host
                      InitCase{"no_such_script", R"({"init": "Missing"})", "before"},
                      InitCase{"returns_nothing", R"({"init": "Nothing"})", "none"},
                      InitCase{"quotes_and_code", R"({"init": "Init\") INJECTED = true local x = (\""})", "before"},
                      InitCase{"code_in_name", R"({"init": "Init\").New() INJECTED = true --"})", "before"},
                      InitCase{"climbs_out", R"({"init": "../../etc/Init"})", "before"}),
    [](const ::testing::TestParamInfo<InitCase>& p) { return std::string(p.param.name); });

TEST_F(ModuleInit, APackageNameThatClimbsOutIsRefused) {
  Preset();
  testsupport::LogCapture log;
  // A refused package name leaves the object as it was, unlike a broken config, which clears it.
  MoudleManager::DoModuleInit("../pkg");
  MoudleManager::DoModuleInit("");
  EXPECT_EQ(ObjectName(), "before");
}

TEST_F(ModuleInit, ReleaseCallsGcWithTheObjectThenDropsIt) {
  scripts.Write("pkg/mconfig.json", R"({"init": "WithGc"})");
  // The object's gc copies its own name into a global, so reading "g" there proves both that it
  // was called and that it received the object as self.
  scripts.Write("pkg/WithGc.lua", R"(local M = {}
function M.New() local o = { name = 'g' } function o.gc(self) GcSelf = self.name end return o end
return M)");
  MoudleManager::DoModuleInit("pkg");
  ASSERT_EQ(ObjectName(), "g");
  MoudleManager::ReleaseModuleInit();
  EXPECT_EQ(Global("GcSelf"), "g");
  EXPECT_EQ(MoudleManager::ModuleInitObject(), nullptr);
  MoudleManager::ReleaseModuleInit();  // nothing held: nothing happens
}

TEST_F(ModuleInit, ReleaseWithoutGcOnlyDropsAndAFailingGcKeepsTheObject) {
  Preset();
  MoudleManager::ReleaseModuleInit();
  EXPECT_EQ(MoudleManager::ModuleInitObject(), nullptr);

  scripts.Write("pkg/mconfig.json", R"({"init": "BadGc"})");
  scripts.Write("pkg/BadGc.lua", R"(local M = {}
function M.New() return { name = 'bad', gc = function() error('gc failed') end } end
return M)");
  MoudleManager::DoModuleInit("pkg");
  testsupport::LogCapture log;
  // The error in gc interrupts the release before the drop, so the object is still held and can
  // still be read.
  MoudleManager::ReleaseModuleInit();
  EXPECT_EQ(ObjectName(), "bad");
}

// Opening, leaving and deleting modules in the update flow's world.
class Modules : public ::testing::Test {
 protected:
  // Each case starts with the first load finished, which leaves module 1, the lobby, as the
  // current one.
  void SetUp() override {
    w.Pack(SourceDir(), true);
    w.Boot();
    ASSERT_TRUE(w.RunUntil([&] { return w.Loaded(); }));
  }
  FlowWorld w;
};

TEST_F(Modules, AModuleWithFilesToDownloadIsQueuedNotOpened) {
  // Module 2 still has files to fetch, so this call queues the download and the current module
  // stays 1.
  MoudleManager::LoadIntoMoudle(2);
  EXPECT_EQ(MoudleManager::currentMoudle, 1);
  // Both outcomes are allowed, because the download may already have finished by the time this is
  // checked.
  EXPECT_TRUE(content::ResDownLoadManager::Instance()->IsDownLoading(2) || w.flow->GetDownLoadStatus(2) == 0);
  MoudleManager::LoadIntoMoudle(2);  // already downloading: the downloader ignores it
  // Status 0 means nothing is left to download; the stored key is asked for as well, so the wait
  // ends on a file that has been recorded.
  ASSERT_TRUE(w.RunUntil([&] { return w.flow->GetDownLoadStatus(2) == 0 && w.HasKey("package_story.brelpak"); }));
  // Downloaded: now it opens. Its scene is empty, so the lobby's scene stays.
  MoudleManager::LoadIntoMoudle(2);
  EXPECT_EQ(MoudleManager::currentMoudle, 2);
  // The current module changes within the call, but the loading takes further steps, so its
  // effects are waited for.
  ASSERT_TRUE(w.RunUntil([&] { return w.Trace().find("package_story") != std::string::npos; }, 200));
  EXPECT_NE(eng::GameObject::Find("LobbyRoot"), nullptr);
  EXPECT_EQ(update::MoudleManager::ModuleInitObject() != nullptr, true);
  // Both halves of the module have to be there: its resource bundle, and its script bundle,
  // through which StoryInit can be read.
  EXPECT_TRUE(script::ResouseManager::ContainsBundle("story_ui.brelpak", "", false));
  EXPECT_TRUE(script::LuaFileManager::Instance()->ReadZipFile("package_story/StoryInit"));

  // Back to the lobby: the story's script bundles go, the lobby's stay.
  MoudleManager::BackToLobby();
  EXPECT_EQ(MoudleManager::currentMoudle, 1);
  // The script bundles are gone as soon as the call returns, whereas the resource bundle goes in a
  // later step and needs the wait below.
  EXPECT_FALSE(script::LuaFileManager::Instance()->ReadZipFile("package_story/StoryInit"));
  ASSERT_TRUE(w.RunUntil([&] { return !script::ResouseManager::ContainsBundle("story_ui.brelpak", "", false); }, 60));
  EXPECT_TRUE(script::LuaFileManager::Instance()->ReadZipFile("package_lobby/LobbyInit"));
  EXPECT_NE(eng::GameObject::Find("LobbyRoot"), nullptr);
}

TEST_F(Modules, BackToLobbyFromTheLobbyKeepsItsScripts) {
  MoudleManager::BackToLobby();
  // Going back releases the lobby's module-init object even from the lobby itself, but neither its
  // script bundle nor the framework's may go with it.
  ASSERT_TRUE(w.RunUntil([&] { return update::MoudleManager::ModuleInitObject() == nullptr; }, 60));
  EXPECT_TRUE(script::LuaFileManager::Instance()->ReadZipFile("package_lobby/LobbyInit"));
  EXPECT_TRUE(script::LuaFileManager::Instance()->ReadZipFile("FrameWork/Base/BaseRequire"));
}

TEST_F(Modules, DeletedModuleFilesAreDownloadedAgain) {
  MoudleManager::LoadIntoMoudle(2);
  ASSERT_TRUE(w.RunUntil([&] { return w.flow->GetDownLoadStatus(2) == 0 && w.HasKey("story_ui.brelpak"); }));
  // Taken after the first download and before the deletion, so the difference at the end counts
  // the second fetch alone.
  const size_t fetched = w.server.requestCount("/hot/Android/Android/story_ui.brelpak");
  MoudleManager::DeleteMoudleFile(2);
  EXPECT_FALSE(fs::exists(w.contentFolder() / "story_ui.brelpak"));
  // The stored MD5 has to go along with the file. The status then turns to 1, which lets the next
  // LoadIntoMoudle queue the download again instead of opening the module.
  EXPECT_FALSE(w.HasKey("story_ui.brelpak"));
  EXPECT_EQ(w.flow->GetDownLoadStatus(2), 1);
  MoudleManager::LoadIntoMoudle(2);
  ASSERT_TRUE(w.RunUntil([&] { return w.flow->GetDownLoadStatus(2) == 0 && w.HasKey("story_ui.brelpak"); }));
  EXPECT_EQ(w.server.requestCount("/hot/Android/Android/story_ui.brelpak"), fetched + 1);
  EXPECT_EQ(testsupport::ReadFile(w.contentFolder() / "story_ui.brelpak"),
            testsupport::ReadFile(w.served() / "Android" / "story_ui.brelpak"));
}

TEST_F(Modules, ModulesNotInTheListDoNothing) {
  testsupport::LogCapture log;
  MoudleManager::LoadLuaMoudle(99);
  MoudleManager::LoadResMoudle(99);
  MoudleManager::LoadIntoMoudle(99);
  w.Step(3);
  // An unknown module reports 0, the same value as one with nothing left to download, so 0 alone
  // doesn't prove that a module exists.
  EXPECT_EQ(w.flow->GetDownLoadStatus(99), 0);
}

}  // namespace

// The script loader: module name to bundle key and asset, the loose-file and bundle modes of
// CustomLoader (also through require), search paths, LoadPBFile, bundles and their disposal.
#include <filesystem>

#include "device/Util.h"
#include "tests/host/host_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using hosttest::HostTest;
using testsupport::LogCapture;
using hosttest::Text;
using script::LuaFileManager;
using script::LuaManager;

TEST(LocateInBundles, NameToBundleKeyAndAsset) {
  struct Case {
    const char* name;
    const char* key;
    const char* asset;
  };
  const Case cases[] = {
      {"FrameWork/Base/BaseRequire", "framework", "BaseRequire.lua"},
      {"FrameWork.Base.BaseRequire", "framework", "BaseRequire.lua"},
      {"FrameWork/Base/BaseRequire.lua", "framework", "BaseRequire.lua"},
      {"lobby/mconfig.json", "lobby", "mconfig.json"},
      {"Lobby.mconfig.json", "lobby", "mconfig.json"},
      {"LuaMain", "luamain", "LuaMain.lua"},
      {"LuaMain.lua", "luamain", "LuaMain.lua"},
      {"Proto/Game/msg.pb", "proto", "msg.pb"},
      {"Cfg.json", "cfg", "Cfg.json"},
      // The name is cut before the first occurrence of its extension.
      {"a.lua.b.lua", "a", "a.lua"},
      // A path whose only "/" is its first character: the whole path is the asset.
      {"/Top", "_top", "/Top.lua"},
  };
  for (const auto& c : cases) {
    auto loc = LuaFileManager::LocateInBundles(c.name);
    EXPECT_EQ(loc.bundleKey, c.key) << c.name;
    EXPECT_EQ(loc.assetName, c.asset) << c.name;
  }
}

// Loose-file mode: dots become folders under the script folder, ".lua" is appended, and the name
// handed back is the relative path.
TEST_F(HostTest, LooseModeReadsTheMatchingFile) {
  Script("lobby/ui/LoginView.lua", "return 'login view'");
  std::string name = "lobby.ui.LoginView";
  auto bytes = LuaManager::CustomLoader(name);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(Text(*bytes), "return 'login view'");
  EXPECT_EQ(name, "lobby/ui/LoginView.lua");

  std::string missing = "lobby.ui.Nothing";
  EXPECT_FALSE(LuaManager::CustomLoader(missing));

  // Through require, both spellings give the module.
  Init("");
  EXPECT_EQ(Eval("require('lobby.ui.LoginView')").AsText(), "login view");
  EXPECT_EQ(Eval("require('lobby/ui/LoginView')").AsText(), "login view");
}

// Modules are source text only: a precompiled chunk (which Lua does not verify) is refused.
TEST_F(HostTest, CompiledChunksAreRefused) {
  Init("");
  Run("local f = assert(io.open('" + LuaDir() + "Compiled.lua', 'wb')) f:write(string.dump(function() return 1 end)) f:close()");
  const std::string err = Eval("select(2, pcall(require, 'Compiled'))").AsText();
  EXPECT_NE(err.find("error loading module 'Compiled' from the shell's loader"), std::string::npos) << err;
  EXPECT_NE(err.find("attempt to load a binary chunk"), std::string::npos) << err;
}

TEST_F(HostTest, NamesWithDotDotAreRefusedWithALogLine) {
  Script("secret.lua", "return 'secret'");
  Script("lobby/x.lua", "return 1");
  LogCapture log;
  for (std::string name : {"lobby/../secret", "..secret", "lobby/..", "a..b"}) {
    log.Clear();
    std::string n = name;
    EXPECT_FALSE(LuaManager::CustomLoader(n)) << name;
    EXPECT_EQ(log.CountContaining("names with \"..\" are not allowed"), 1) << name;
  }
  UseBundleMode();
  log.Clear();
  std::string n = "framework/../secret";
  EXPECT_FALSE(LuaManager::CustomLoader(n));
  EXPECT_EQ(log.CountContaining("names with \"..\" are not allowed"), 1);
}

// Bundle mode: a name inside the downloaded content is read as a file; other names go to the
// script bundles.
TEST_F(HostTest, BundleModeReadsContentPathsAndBundles) {
  UseBundleMode();
  testsupport::WriteFile(ContentRoot() + "/lua/extra/Tool.lua", "return 'tool'");
  std::string name = ContentRoot() + "/lua/extra/Tool";
  auto bytes = LuaManager::CustomLoader(name);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(Text(*bytes), "return 'tool'");
  EXPECT_EQ(name, ContentRoot() + "/lua/extra/Tool.lua");

  WriteBundle(ContentRoot() + "/framework.brelpak",
              {{"assets/lua/framework/base/BaseRequire.lua", "Loaded = (Loaded or 0) + 1"},
               {"assets/lua/framework/util/Strings.lua", "return 'strings'"}});
  LuaFileManager::Instance()->AddBundle("FrameWork.brelpak");
  ASSERT_EQ(LuaFileManager::Instance()->zipMap.count("framework"), 1u);
  std::string mod = "FrameWork.Util.Strings";
  bytes = LuaManager::CustomLoader(mod);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(Text(*bytes), "return 'strings'");

  // The whole start-up path: InitLuaEnv requires the framework module from the bundle.
  manager->InitLuaEnv();
  EXPECT_EQ(Eval("Loaded").AsInt(), 1);
  EXPECT_EQ(Eval("require('FrameWork/Util/Strings')").AsText(), "strings");
}

TEST_F(HostTest, BundleLackingTheAssetGivesNoneAndRequireReportsIt) {
  UseBundleMode();
  WriteBundle(ContentRoot() + "/lobby.brelpak", {{"lobby/Main.lua", "return 1"}});
  LuaFileManager::Instance()->AddBundle("lobby.brelpak");
  LogCapture log;
  std::string name = "lobby.Missing";
  EXPECT_FALSE(LuaManager::CustomLoader(name));
  EXPECT_EQ(log.CountContaining("bundle 'lobby' has no script 'Missing.lua'"), 1);
  std::string noBundle = "nobundle.Thing";
  EXPECT_FALSE(LuaManager::CustomLoader(noBundle));

  manager->InitLuaEnv();  // no framework bundle: the failed require is logged, the host goes on
  ASSERT_NE(manager->GetLuaEnv(), nullptr);
  const std::string err = Eval("select(2, pcall(require, 'lobby.Missing'))").AsText();
  EXPECT_NE(err.find("module 'lobby.Missing' not found"), std::string::npos) << err;
  EXPECT_NE(err.find("no shell script 'lobby.Missing'"), std::string::npos) << err;
}

TEST_F(HostTest, AddBundleByFileAndAlreadyLoaded) {
  UseBundleMode();
  auto* files = LuaFileManager::Instance();
  // A missing file is ignored.
  files->AddBundle("nothing.brelpak");
  EXPECT_TRUE(files->zipMap.empty());

  const std::string path = WriteBundle(ContentRoot() + "/game.brelpak", {{"game/Rules.lua", "return 'rules'"}});
  auto loaded = eng::AssetBundle::LoadFromFile(path);
  ASSERT_TRUE(loaded);
  files->AddBundle("GAME", loaded);  // lower-cased key
  EXPECT_EQ(files->zipMap.at("game"), loaded);
  files->AddBundle("Other", nullptr);  // nothing for a null bundle
  EXPECT_EQ(files->zipMap.count("other"), 0u);
  files->AddSearchBundle("MixedCase", loaded);  // stored as given
  EXPECT_EQ(files->zipMap.count("MixedCase"), 1u);
  auto bytes = files->ReadZipFile("Game/Rules");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(Text(*bytes), "return 'rules'");
}

TEST_F(HostTest, SearchPathsAndFindFile) {
  auto* files = LuaFileManager::Instance();
  const std::string a = dir.str() + "/a/?.lua", b = dir.str() + "/b/?.lua";
  EXPECT_TRUE(files->AddSearchPath(a));
  EXPECT_TRUE(files->AddSearchPath(b, true));
  EXPECT_FALSE(files->AddSearchPath(a, true));  // already there: not moved
  EXPECT_EQ(files->searchPaths, (std::vector<std::string>{b, a}));

  testsupport::WriteFile(dir.str() + "/a/mod.lua", "return 'a'");
  EXPECT_EQ(files->FindFile("mod"), dir.str() + "/a/mod.lua");
  EXPECT_EQ(files->FindFile("mod.lua"), dir.str() + "/a/mod.lua");  // ".lua" removed before "?"
  testsupport::WriteFile(dir.str() + "/b/mod.lua", "return 'b'");
  EXPECT_EQ(files->FindFile("mod"), dir.str() + "/b/mod.lua");  // list order
  EXPECT_FALSE(files->FindFile("absent"));

  EXPECT_EQ(files->FindFile(""), std::string());
  EXPECT_EQ(files->FindFile("/no/such/file"), "/no/such/file.lua");  // absolute: not tested
  EXPECT_EQ(files->FindFile("/no/such/file.lua"), "/no/such/file.lua");

  // ReadFile with beZip false reads through the search paths.
  files->beZip = false;
  auto bytes = files->ReadFile("mod");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(Text(*bytes), "return 'b'");
  EXPECT_FALSE(files->ReadFile("absent"));
  EXPECT_FALSE(files->ReadFile("/no/such/file"));

  EXPECT_TRUE(files->RemoveSearchPath(b));
  EXPECT_FALSE(files->RemoveSearchPath(b));
  EXPECT_EQ(Text(*files->ReadFile("mod")), "return 'a'");
  files->searchPaths.clear();
  EXPECT_FALSE(files->FindFile("mod"));
}

TEST_F(HostTest, LoadPBFileInBothModes) {
  auto* files = LuaFileManager::Instance();
  // Loose files: the script folder and the path concatenated as they are.
  testsupport::WriteFile(LuaDir() + "proto/game.pb", "PB-LOOSE");
  auto bytes = files->LoadPBFile("proto/game.pb");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(Text(*bytes), "PB-LOOSE");
  EXPECT_FALSE(files->LoadPBFile("proto/none.pb"));

  UseBundleMode();
  WriteBundle(ContentRoot() + "/proto.brelpak", {{"proto/game.pb", "PB-BUNDLE"}});
  files->AddBundle("proto.brelpak");
  bytes = files->LoadPBFile("proto/game.pb");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(Text(*bytes), "PB-BUNDLE");
  EXPECT_FALSE(files->LoadPBFile("proto/none.pb"));
}

TEST_F(HostTest, DisposeByNameAndFully) {
  UseBundleMode();
  auto* files = LuaFileManager::Instance();
  WriteBundle(ContentRoot() + "/lobby.brelpak", {{"lobby/Main.lua", "return 'lobby'"}});
  WriteBundle(ContentRoot() + "/share.brelpak", {{"share/Util.lua", "return 'share'"}});
  files->AddBundle("lobby.brelpak");
  files->AddBundle("share.brelpak");
  auto lobby = files->zipMap.at("lobby");
  ASSERT_TRUE(files->ReadZipFile("lobby/Main"));

  // Every bundle whose key occurs in the name is unloaded; the entry stays.
  LuaFileManager::Dispose("package_lobby.brelpak");
  EXPECT_FALSE(lobby->IsAlive());
  EXPECT_EQ(files->zipMap.count("lobby"), 1u);
  EXPECT_FALSE(files->ReadZipFile("lobby/Main"));
  EXPECT_TRUE(files->ReadZipFile("share/Util"));
  // Until the bundle is stored again.
  files->AddBundle("lobby.brelpak");
  auto again = files->ReadZipFile("lobby/Main");
  ASSERT_TRUE(again);
  EXPECT_EQ(Text(*again), "return 'lobby'");

  auto share = files->zipMap.at("share");
  files->AddSearchPath("/x/?.lua");
  files->beZip = false;
  LuaFileManager::Dispose();
  EXPECT_FALSE(share->IsAlive());
  auto* fresh = LuaFileManager::Instance();
  EXPECT_TRUE(fresh->zipMap.empty());
  EXPECT_TRUE(fresh->searchPaths.empty());
  EXPECT_TRUE(fresh->beZip);
  EXPECT_FALSE(fresh->ReadZipFile("share/Util"));
}

}  // namespace

// Compiled chunks are never loaded, whatever the path (Lua does not verify them: a crafted one
// crashes the VM): load, loadfile and dofile take text only even when asked for "b", and require
// refuses a module file that is a compiled chunk.
TEST_F(HostTest, OnlyTextChunksLoadOnEveryPath) {
  Init("");
  const std::string compiled = dir.str() + "/compiled.luac";
  Run("local f = assert(io.open(" + script::QuoteLuaString(compiled) +
      ", 'wb')) f:write(string.dump(function() return 42 end)) f:close()");
  Script("mods/Compiled.lua", Text(device::Util::GetFileBytes(compiled).value()));
  const std::string path = script::QuoteLuaString(compiled);
  struct Case {
    const char* what;
    std::string code;  // returns (ok, message)
  };
  const Case cases[] = {
      {"load", "local f, e = load(string.dump(function() return 1 end)) return f == nil, e"},
      {"load asking for b", "local f, e = load(string.dump(function() return 1 end), 'x', 'b') return f == nil, e"},
      {"load asking for bt", "local f, e = load(string.dump(function() return 1 end), 'x', 'bt', {}) return f == nil, e"},
      {"loadfile", "local f, e = loadfile(" + path + ") return f == nil, e"},
      {"loadfile asking for b", "local f, e = loadfile(" + path + ", 'b') return f == nil, e"},
      {"dofile", "local ok, e = pcall(dofile, " + path + ") return not ok, e"},
      {"require", "local ok, e = pcall(require, 'mods.Compiled') return not ok, e"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = Run(c.code);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_TRUE(r[0].AsBool());
    EXPECT_NE(r[1].AsText().find("attempt to load a binary chunk"), std::string::npos) << r[1].AsText();
  }
  // Text still loads through all of them, with their usual arguments.
  Script("mods/Text.lua", "return ...");
  const std::string text = script::QuoteLuaString(LuaDir() + "mods/Text.lua");
  EXPECT_EQ(Eval("load('return 1 + 1')()").AsInt(), 2);
  EXPECT_EQ(Eval("load('return x', 'named', 't', {x = 7})()").AsInt(), 7);
  EXPECT_EQ(Eval("loadfile(" + text + ")(5)").AsInt(), 5);
  EXPECT_EQ(Eval("select('#', dofile(" + text + "))").AsInt(), 0);
  EXPECT_EQ(Eval("coroutine.wrap(function() return dofile(" + text + ") end)()"), eng::Value());
}

// A module the shell's loader does not have is not found anywhere else: not on package.path (the
// working folder, the system's Lua folders), not on package.cpath, in either mode.
TEST_F(HostTest, RequireNeverFallsBackToLuasOwnSearchers) {
  testsupport::WriteFile(dir.str() + "/elsewhere/Stray.lua", "return 'stray'");
  for (bool bundles : {false, true}) {
    SCOPED_TRACE(bundles ? "bundle mode" : "loose mode");
    LuaManager::CloseLuaEnv();
    app::AppConfig::LuaBundleMode = bundles;
    Init("");
    EXPECT_EQ(Eval("#package.searchers").AsInt(), 2);
    auto r = Run("package.path = " + script::QuoteLuaString(dir.str() + "/elsewhere/?.lua") +
                 " local ok, e = pcall(require, 'Stray') return ok, e");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_FALSE(r[0].AsBool());
    EXPECT_NE(r[1].AsText().find("module 'Stray' not found"), std::string::npos) << r[1].AsText();
    EXPECT_EQ(r[1].AsText().find("elsewhere"), std::string::npos) << r[1].AsText();
  }
  app::AppConfig::LuaBundleMode = false;
}

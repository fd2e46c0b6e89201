// The pools, the bundle tables, the download worker and its queued records as the scripts reach
// them through the shell's bindings.
#include <gtest/gtest.h>

#include <filesystem>

#include "../content/content_env.h"
#include "core/AppConfig.h"
#include "content/ResDownLoadManager.h"
#include "engine/assets/bundle_writer.h"
#include "engine/engine.h"
#include "lua/binder/binder.h"
#include "shell/lua/ShellBindings.h"
#include "resources/LoopScrollResourceManager.h"
#include "resources/ResouseManager.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class LuaResources : public ::testing::Test {
 protected:
  void SetUp() override {
    app::AppConfig::ResBundleMode = true;
    script::ResouseManager::ResetForTests();
    RegisterShellBindings(binder_.state());
  }
  void TearDown() override { script::ResouseManager::ResetForTests(); }

  eng::ValueArray Run(const std::string& code) {
    eng::ValueArray out;
    std::string err;
    EXPECT_TRUE(binder_.Run(code, "test", &out, &err)) << err;
    return out;
  }

  eng::Engine engine_;
  lua::Binder binder_;
};

TEST_F(LuaResources, PoolsFromScripts) {
  eng::GameObject::Create("Cell");
  auto r = Run(R"(
    local template = GameObject.Find("Cell")
    local mgr = LoopScrollResourceManager.Instance
    assert(LoopScrollResourceManager.Instance == mgr)
    assert(mgr:GetObjectFromPool(template, true, 0) == nil)   -- no pool, none made
    mgr:InitPool(template, 3, PoolInflationType.DOUBLE)
    local pool = mgr.poolDict["Cell"]
    local resting = pool.availableCount
    local a = mgr:GetObjectFromPool(template, true, 0)
    local po = a:GetComponent("PoolObject")
    local handedOut = { a.name, a.activeSelf, po.poolName, po.isPooled, pool.objectsInUse }
    mgr:ReturnObjectToPool(a)
    mgr:ReturnTransformToPool(nil)
    return resting, pool.inflationType, pool.rootObj.name, handedOut[1], handedOut[2], handedOut[3],
           handedOut[4], handedOut[5], po.isPooled, pool.objectsInUse, a.activeSelf
  )");
  ASSERT_EQ(r.size(), 11u);
  EXPECT_EQ(r[0].AsInt(), 4);  // size 3 gives 4 resting copies
  EXPECT_EQ(r[1].AsInt(), 1);  // DOUBLE
  EXPECT_EQ(r[2].AsText(), "CellPool");
  EXPECT_EQ(r[3].AsText(), "Cell");
  EXPECT_TRUE(r[4].AsBool());
  EXPECT_EQ(r[5].AsText(), "Cell");
  EXPECT_FALSE(r[6].AsBool());
  EXPECT_EQ(r[7].AsInt(), 1);
  EXPECT_TRUE(r[8].AsBool());
  EXPECT_EQ(r[9].AsInt(), 0);
  EXPECT_FALSE(r[10].AsBool());
}

TEST_F(LuaResources, BundleTablesFromScripts) {
  testsupport::TempDir dir;
  eng::BundleWriter ui;
  ui.Add("assets/resproject/lobby/resources/prefab/loginui.prefab", std::string_view(R"({"objects":[{"name":"LoginUI"}]})"));
  const std::string path = dir.str() + "/lobby_ui.brelpak";
  ui.Write(path);
  auto r = Run(R"(
    ResouseManager.AddBundle("Lobby_UI.brelpak", ")" + path + R"(", true)
    local share = ResouseManager.GetShareObjs()
    local entry = share["lobby_ui.brelpak"]
    local template = entry:LoadTemplate("prefab/LoginUI")
    local sceneCount = 0
    for _ in pairs(ResouseManager.GetSceneObjs()) do sceneCount = sceneCount + 1 end
    local own = ResObjectArray.New()
    own:AddBundle("Other_UI.brelpak", entry.Bundle)
    return template ~= nil, sceneCount, own:Contains("other_ui.brelpak"), own:GetBUndle("OTHER_UI.BRELPAK") == entry.Bundle,
           own:LoadTemplate("prefab/LoginUI", "other_ui.brelpak") ~= nil, entry:LoadTA("x") == nil
  )");
  ASSERT_EQ(r.size(), 6u);
  EXPECT_TRUE(r[0].AsBool());
  EXPECT_EQ(r[1].AsInt(), 0);
  EXPECT_TRUE(r[2].AsBool());
  EXPECT_TRUE(r[3].AsBool());
  EXPECT_TRUE(r[4].AsBool());
  EXPECT_TRUE(r[5].AsBool());
}

// A pool made from a script is bounded: a size past the bound (InitPool, or GetObjectFromPool's
// autoCreate) is a Lua error and makes nothing, where it used to build a billion copies.
TEST_F(LuaResources, PoolSizesFromScriptsAreBounded) {
  eng::GameObject::Create("Big");
  auto r = Run(R"(
    local template = GameObject.Find("Big")
    local mgr = LoopScrollResourceManager.Instance
    local ok1, e1 = pcall(mgr.InitPool, mgr, template, 1e9, PoolInflationType.INCREMENT)
    local ok2, e2 = pcall(mgr.GetObjectFromPool, mgr, template, true, 2147483647)
    local ok3 = pcall(mgr.InitPool, mgr, template, 10001)
    assert(mgr.poolDict["Big"] == nil, "a refused size made a pool")
    mgr:InitPool(template, 5, PoolInflationType.INCREMENT)
    return ok1, e1, ok2, e2, mgr.poolDict["Big"].availableCount, ok3
  )");
  ASSERT_EQ(r.size(), 6u);
  EXPECT_FALSE(r[5].AsBool());
  EXPECT_FALSE(r[0].AsBool());
  EXPECT_NE(r[1].AsText().find("the pool size 1000000000 is more than the 10000 objects"), std::string::npos) << r[1].AsText();
  EXPECT_FALSE(r[2].AsBool());
  EXPECT_NE(r[3].AsText().find("autoCreate 2147483647"), std::string::npos) << r[3].AsText();
  EXPECT_EQ(r[4].AsInt(), 6);
}

// What LoadTemplate, LoadObject and LoadAsset give is a template; ConvertSceneObject and
// ConvertAnimClip pass it on (a texture gives none), and Object.Instantiate / GameObject.Instantiate
// make scene objects of it, at the root or under a parent, at a position.
TEST_F(LuaResources, ScriptsInstantiateLoadedTemplates) {
  testsupport::TempDir dir;
  eng::BundleWriter ui;
  ui.Add("assets/resproject/lobby/resources/prefab/dialog.prefab",
         std::string_view(R"({"objects":[{"name":"Dialog","children":[{"name":"Title"}]}]})"));
  const std::string path = dir.str() + "/lobby_ui.brelpak";
  ASSERT_TRUE(ui.Write(path));
  auto r = Run(R"(
    ResouseManager.AddBundle("lobby_ui.brelpak", ")" + path + R"(", false)
    local loaded = ResouseManager.LoadTemplate("prefab/Dialog", "lobby_ui.brelpak")
    local tpl = ResouseManager.ConvertSceneObject(loaded)
    assert(tpl ~= nil and ResouseManager.ConvertAnimClip(loaded) == tpl, "the template was not passed on")
    assert(ResouseManager.ConvertSceneObject(Texture2D.New(1, 1)) == nil)
    local parent = GameObject.New("Parent")
    parent.transform.position = Vector3(10, 0, 0)
    local a = Object.Instantiate(tpl)
    local b = GameObject.Instantiate(tpl, parent.transform)
    local c = Object.Instantiate(tpl, Vector3(1, 2, 3), Quaternion.Euler(0, 0, 0))
    local d = Object.Instantiate(a)                                   -- a live object
    local e = Object.Instantiate(tpl, parent.transform, true)
    local ok, err = pcall(Object.Instantiate, nil)
    return a.name, a.transform.childCount, b.transform.parent == parent.transform, b.transform.position.x,
           c.transform.position.y, d.name, e.transform.position.x, ok, err
  )");
  ASSERT_EQ(r.size(), 9u);
  EXPECT_EQ(r[0].AsText(), "Dialog(Clone)");
  EXPECT_EQ(r[1].AsInt(), 1);
  EXPECT_TRUE(r[2].AsBool());
  EXPECT_DOUBLE_EQ(r[3].AsDouble(), 10);  // local values of the template, under the parent
  EXPECT_DOUBLE_EQ(r[4].AsDouble(), 2);
  EXPECT_EQ(r[5].AsText(), "Dialog(Clone)(Clone)");
  EXPECT_DOUBLE_EQ(r[6].AsDouble(), 0);   // the world position it had at the root
  EXPECT_FALSE(r[7].AsBool());
  EXPECT_NE(r[8].AsText().find("The Object you want to instantiate is null."), std::string::npos) << r[8].AsText();
}

TEST_F(LuaResources, DownloaderAndItsRecordsFromScripts) {
  testsupport::TempDir dir;
  testing_content::UseDataRoot(dir.path().string());
  auto r = Run(R"(
    local m = ResDownLoadManager.Instance
    assert(m == ResDownLoadManager.Instance)
    m.MaxRetryCount = 5
    m.waitSleepTime = 250
    m:AddNotify(7006)
    m:AddNotify(7005, { "a.brelpak", "0123" })
    local q = m.NotifyQueue
    local n = q.Count
    local first, second = q:Get(), q:Get()
    local item = ResQueueItem.New(7001, { 0.85, 1 })
    q:Add(item)
    local third = q:Get()
    return n, first.eventType, #first.args, second.eventType, second.args[1], second.args[2], q:Get() == nil,
           m.MaxRetryCount, m.waitSleepTime, m.PauseDownLoad, m:IsDownLoading(1), third.eventType, third.args[1]
  )");
  ASSERT_EQ(r.size(), 13u);
  EXPECT_EQ(r[0].AsInt(), 2);
  EXPECT_EQ(r[1].AsInt(), 7006);
  EXPECT_EQ(r[2].AsInt(), 0);
  EXPECT_EQ(r[3].AsInt(), 7005);
  EXPECT_EQ(r[4].AsText(), "a.brelpak");
  EXPECT_EQ(r[5].AsText(), "0123");
  EXPECT_TRUE(r[6].AsBool());
  EXPECT_EQ(r[7].AsInt(), 5);
  EXPECT_EQ(r[8].AsInt(), 250);
  EXPECT_FALSE(r[9].AsBool());
  EXPECT_FALSE(r[10].AsBool());
  EXPECT_EQ(r[11].AsInt(), 7001);
  EXPECT_DOUBLE_EQ(r[12].AsDouble(), 0.85);
  content::ResDownLoadManager::Instance()->MaxRetryCount = 3;
  content::ResDownLoadManager::Instance()->waitSleepTime = 1000;
}

}  // namespace

// The engine's basic types driven by real scripts.
#include <cmath>

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/time.h"
#include "lua/engine/lua_engine.h"
#include "tests/lua_binder/fixture.h"
#include "tests/support/log_capture.h"

namespace {

using bindtest::BinderTest;
using testsupport::LogCapture;

// A component with a bound class, that counts what it receives.
struct Counter : eng::Behaviour {
  std::string_view TypeName() const override { return "ScriptCounter"; }
  int enables = 0, disables = 0;
  std::vector<std::string> messages;
  void OnEnable() override { ++enables; }
  void OnDisable() override { ++disables; }
  bool OnMessage(std::string_view method, const eng::Value& arg) override {
    messages.push_back(std::string(method) + "=" + arg.ToString());
    return true;
  }
};

class LuaEngineTest : public BinderTest {
 protected:
  eng::Engine engine;
  std::shared_ptr<eng::GameObject> root, child, leaf;

  void SetUp() override {
    eng::Application::ResetForTests();
    lua::OpenEngine(binder);
    binder.Class<Counter>("ScriptCounter")
        .Base<eng::Behaviour>()
        .Property<&Counter::enables>("enables")
        .Property<&Counter::disables>("disables");
    lua::RegisterComponentType("ScriptCounter", [] { return std::make_shared<Counter>(); });
    root = eng::GameObject::Create("root");
    child = eng::GameObject::Create("child");
    leaf = eng::GameObject::Create("leaf");
    child->transform().SetParent(&root->transform());
    leaf->transform().SetParent(&child->transform());
  }
  void TearDown() override { eng::Application::ResetForTests(); }
};

TEST_F(LuaEngineTest, SceneTreeFromScripts) {
  auto r = Run(R"(
    local root = GameObject.Find('root')
    local t = root.transform
    assert(t.childCount == 1 and t:GetChild(0).gameObject.name == 'child')
    assert(t:GetChild(5) == nil)
    local leaf = t:Find('child/leaf')
    assert(leaf.parent.parent == t and leaf.root == t)
    assert(GameObject.Find('root/child/leaf') == leaf.gameObject)

    local extra = GameObject('extra')
    extra.transform:SetParent(t)
    extra.transform:SetSiblingIndex(0)
    extra.tag = 'Player'
    extra.layer = 5
    local names = {}
    for i = 0, t.childCount - 1 do names[#names + 1] = t:GetChild(i).name end
    extra.transform.parent = nil

    root:SetActive(false)
    local hidden = leaf.gameObject.activeInHierarchy
    local self = leaf.gameObject.activeSelf
    local found = GameObject.Find('root')
    root:SetActive(true)
    return table.concat(names, ','), hidden, self, found == nil, extra.transform.parent == nil, extra.tag, extra.layer
  )");
  ASSERT_EQ(r.size(), 7u);
  EXPECT_EQ(r[0].AsText(), "extra,child");
  EXPECT_FALSE(r[1].AsBool());
  EXPECT_TRUE(r[2].AsBool());
  EXPECT_TRUE(r[3].AsBool());
  EXPECT_TRUE(r[4].AsBool());
  EXPECT_EQ(r[5].AsText(), "Player");
  EXPECT_EQ(r[6].AsInt(), 5);
}

TEST_F(LuaEngineTest, TransformsAndValueTypes) {
  root->transform().SetLocalPosition({10, 0, 0});
  auto r = Run(R"(
    local t = GameObject.Find('root/child').transform
    t.localPosition = Vector3.New(1, 2, 3) + Vector3.one
    t.localScale = Vector3(2, 2, 2)
    local p = t.position
    local leaf = t:Find('leaf')
    leaf.localPosition = Vector3.right
    local lp = leaf.position            -- scaled by the parent
    t.localEulerAngles = Vector3(0, 90, 0)
    local e = t.localEulerAngles
    local rotated = Quaternion.Euler(0, 90, 0) * Vector3.forward
    local q = Quaternion.Euler(Vector3(10, 20, 30))
    local back = q.eulerAngles
    return p.x, p.y, p.z, lp.x, e.y, rotated.x, rotated.z, back.x, back.y, back.z,
           tostring(Vector3(1, 2, 3)), Vector3(3, 4, 0).magnitude, Vector3(1, 2, 3) == Vector3(1, 2, 3),
           (Vector3.up * 2).y, Vector3.Dot(Vector3.up, Vector3.right), tostring(Color.red),
           Color(1, 1, 1) * 0.5 == Color(0.5, 0.5, 0.5, 0.5), Rect(0, 0, 2, 2):Contains(Vector2(1, 1)),
           Vector2(3, 4).normalized.y, getmetatable(p) == getmetatable(Vector3.zero)
  )");
  ASSERT_EQ(r.size(), 20u);
  EXPECT_FLOAT_EQ(r[0].AsDouble(), 12);
  EXPECT_FLOAT_EQ(r[1].AsDouble(), 3);
  EXPECT_FLOAT_EQ(r[2].AsDouble(), 4);
  EXPECT_FLOAT_EQ(r[3].AsDouble(), 14);
  EXPECT_NEAR(r[4].AsDouble(), 90, 1e-3);
  EXPECT_NEAR(r[5].AsDouble(), 1, 1e-5);
  EXPECT_NEAR(r[6].AsDouble(), 0, 1e-5);
  EXPECT_NEAR(r[7].AsDouble(), 10, 1e-3);
  EXPECT_NEAR(r[8].AsDouble(), 20, 1e-3);
  EXPECT_NEAR(r[9].AsDouble(), 30, 1e-3);
  EXPECT_EQ(r[10].AsText(), "(1.00, 2.00, 3.00)");
  EXPECT_DOUBLE_EQ(r[11].AsDouble(), 5);
  EXPECT_TRUE(r[12].AsBool());
  EXPECT_DOUBLE_EQ(r[13].AsDouble(), 2);
  EXPECT_DOUBLE_EQ(r[14].AsDouble(), 0);
  EXPECT_EQ(r[15].AsText(), "RGBA(1.000, 0.000, 0.000, 1.000)");
  EXPECT_TRUE(r[16].AsBool());
  EXPECT_TRUE(r[17].AsBool());
  EXPECT_DOUBLE_EQ(r[18].AsDouble(), 0.8);
  EXPECT_TRUE(r[19].AsBool());  // pushed values share the script-side metatable
  EXPECT_FLOAT_EQ(child->transform().localPosition().x, 2);
  // Constants are fresh values: changing one does not change the next.
  EXPECT_TRUE(Eval("(function() local z = Vector3.zero z.x = 5 return Vector3.zero.x == 0 end)()").AsBool());
}

TEST_F(LuaEngineTest, ComponentsByTypeName) {
  auto existing = root->AddComponent<Counter>();
  auto r = Run(R"(
    local root = GameObject.Find('root')
    local c = root:GetComponent('ScriptCounter')
    local asBehaviour = root:GetComponent('Behaviour')
    local t = root:GetComponent('Transform')
    local added = GameObject.Find('root/child'):AddComponent('ScriptCounter')
    c.enabled = false
    local disabledNow = c.enabled
    c.enabled = true
    return c == asBehaviour, t == root.transform, added.gameObject.name, added.enables, c.disables, disabledNow,
           c.gameObject == root, c.transform == root.transform, c.name, #root:GetComponents('Component'),
           root:GetComponent('Nothing') == nil, c:GetComponent('Transform') == root.transform, c.isActiveAndEnabled
  )");
  ASSERT_EQ(r.size(), 13u);
  EXPECT_TRUE(r[0].AsBool());
  EXPECT_TRUE(r[1].AsBool());
  EXPECT_EQ(r[2].AsText(), "child");
  EXPECT_EQ(r[3].AsInt(), 1);
  EXPECT_EQ(r[4].AsInt(), 1);
  EXPECT_FALSE(r[5].AsBool());
  EXPECT_TRUE(r[6].AsBool());
  EXPECT_TRUE(r[7].AsBool());
  EXPECT_EQ(r[8].AsText(), "root");
  EXPECT_EQ(r[9].AsInt(), 2);  // the transform and the counter
  EXPECT_TRUE(r[10].AsBool());
  EXPECT_TRUE(r[11].AsBool());
  EXPECT_TRUE(r[12].AsBool());
  EXPECT_EQ(existing->enables, 2);
  EXPECT_NE(child->GetComponent<Counter>(), nullptr);
  EXPECT_NE(RunError("GameObject.Find('root'):AddComponent('Unknown')")
                .find("GameObject.AddComponent: no component type 'Unknown' can be added"),
            std::string::npos);
}

TEST_F(LuaEngineTest, MessagesDestroyAndDontDestroyOnLoad) {
  auto counter = root->AddComponent<Counter>();
  Run(R"(
    local root = GameObject.Find('root')
    root:SendMessage('OnClick')
    root:SendMessage('OnDrop', GameObject.Find('root/child'))
    root:SendMessage('Score', 5)
    keep = GameObject('kept')
    Object.DontDestroyOnLoad(keep)
    doomed = GameObject.Find('root/child')
    GameObject.Destroy(doomed)
  )");
  ASSERT_EQ(counter->messages.size(), 3u);
  EXPECT_EQ(counter->messages[0], "OnClick=none");
  EXPECT_EQ(counter->messages[1], "OnDrop=GameObject(child)");
  EXPECT_EQ(counter->messages[2], "Score=5");
  engine.Step(1.0 / 60);
  EXPECT_TRUE(Eval("IsNull(doomed) and not IsNull(keep)").AsBool());
  EXPECT_TRUE(child->IsAlive() == false);
  EXPECT_EQ(eng::GameObject::Find("kept")->scene(), &engine.scenes().dontDestroyScene());
  EXPECT_NE(RunError("doomed:SetActive(true)").find("attempt to use a destroyed GameObject"), std::string::npos);
  EXPECT_NE(RunError("return doomed.transform").find("attempt to use a destroyed GameObject"), std::string::npos);
  // Destroy with a delay waits for scaled time.
  Run("later = GameObject('later') Object.Destroy(later, 0.05)");
  engine.Step(0.02);
  EXPECT_FALSE(Eval("IsNull(later)").AsBool());
  engine.Step(0.05);
  EXPECT_TRUE(Eval("IsNull(later)").AsBool());
}

TEST_F(LuaEngineTest, TimeApplicationAndDebug) {
  eng::Application::SetVersion("2.3.4");
  eng::Application::SetPlatform(eng::RuntimePlatform::Android);
  engine.Step(0.1);
  engine.Step(0.1);
  LogCapture log;
  auto r = Run(R"(
    Application.targetFrameRate = 30
    Time.timeScale = 0.5
    Application.OpenURL('https://example.invalid/page')
    Debug.Log('hello', 42, nil, {} ~= nil)
    Debug.LogWarning('careful')
    Debug.LogError(GameObject.Find('root'))
    return Time.deltaTime, Time.frameCount, math.type(Time.frameCount), Time.fixedDeltaTime, Application.version,
           Application.platform == RuntimePlatform.Android, Application.isMobilePlatform, Application.isEditor,
           Application.internetReachability == NetworkReachability.ReachableViaLocalAreaNetwork, Application.isPlaying
  )");
  ASSERT_EQ(r.size(), 10u);
  EXPECT_NEAR(r[0].AsDouble(), 0.1, 1e-9);
  EXPECT_EQ(r[1].AsInt(), 2);
  EXPECT_EQ(r[2].AsText(), "integer");
  EXPECT_DOUBLE_EQ(r[3].AsDouble(), 0.02);
  EXPECT_EQ(r[4].AsText(), "2.3.4");
  EXPECT_TRUE(r[5].AsBool());
  EXPECT_TRUE(r[6].AsBool());
  EXPECT_FALSE(r[7].AsBool());
  EXPECT_TRUE(r[8].AsBool());
  EXPECT_TRUE(r[9].AsBool());
  EXPECT_EQ(eng::Application::targetFrameRate(), 30);
  EXPECT_DOUBLE_EQ(eng::Time::timeScale(), 0.5);
  eng::Time::SetTimeScale(1);
  ASSERT_EQ(eng::Application::OpenedUrls().size(), 1u);
  EXPECT_EQ(eng::Application::OpenedUrls()[0], "https://example.invalid/page");
  auto infos = log.infos();
  EXPECT_NE(std::find(infos.begin(), infos.end(), "hello 42 nil true"), infos.end());
  ASSERT_EQ(log.warnings().size(), 1u);
  EXPECT_EQ(log.warnings()[0], "careful");
  ASSERT_EQ(log.errors().size(), 1u);
  EXPECT_EQ(log.errors()[0], "root (GameObject)");
  Run("Application.Quit(3)");
  EXPECT_TRUE(eng::Application::quitRequested());
  EXPECT_EQ(eng::Application::exitCode(), 3);
}

}  // namespace

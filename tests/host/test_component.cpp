// LuaComponent: building the script object on active and inactive objects, the events forwarded
// with their argument arrays, the lookups by module name in every spelling, modules and event
// functions that fail.
#include "engine/events.h"
#include "host/LuaComponent.h"
#include "tests/host/host_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using hosttest::HostTest;
using testsupport::LogCapture;
using script::LuaComponent;

// Every event function records (name, array length, whether args[0] is the object itself, the
// scene object at args[1], the extra value at args[2], the type of the array).
constexpr const char* kRecorder = R"(
local M = {}
local EVENTS = {'Awake', 'OnEnable', 'Start', 'OnDestroy', 'OnMouseDown', 'OnLevelWasLoaded',
  'OnApplicationPause', 'OnApplicationFocus', 'OnTriggerEnter', 'OnCollisionEnter', 'OnClick',
  'OnDoubleClick', 'OnHover', 'OnPress', 'OnSelect', 'OnScroll', 'OnDrag', 'OnDragStart', 'OnDragOver',
  'OnDragOut', 'OnDragEnd', 'OnKey', 'OnNavigate', 'OnPan', 'OnTooltip', 'OnDrop',
  'FishSpecialAnimationEvent', 'Update', 'LateUpdate', 'FixedUpdate', 'OnDisable', 'Custom'}
for _, name in ipairs(EVENTS) do
  M[name] = function(self, args, more)
    events[#events + 1] = {name = name, n = args.Length, selfok = rawequal(args[0], self), go = args[1],
                           extra = args[2], kind = type(args), more = more, module = self.module}
  end
end
function M.New() return setmetatable({module = MODULE_NAME}, {__index = M}) end
return M
)";

class ComponentTest : public HostTest {
 protected:
  void SetUp() override {
    Script("ui/Panel.lua", std::string("local MODULE_NAME = 'Panel'\n") + kRecorder);
    Script("ui/Other.lua", std::string("local MODULE_NAME = 'Other'\n") + kRecorder);
    Init("events = {}");
    script::RegisterLuaComponentType();
  }
  // The names of the recorded events, in order, and then forgets them.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    const int64_t n = Eval("#events").AsInt();
    for (int64_t i = 1; i <= n; ++i) out.push_back(Eval("events[" + std::to_string(i) + "].name").AsText());
    Run("events = {}");
    return out;
  }
  eng::Value Last(const std::string& field) { return Eval("events[#events]." + field); }
};

TEST_F(ComponentTest, AddOnAnActiveObjectBuildsAndWakes) {
  auto go = eng::GameObject::Create("Panel");
  auto obj = LuaComponent::AddLuaComponent(go, "ui/Panel.lua");
  ASSERT_TRUE(obj);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Awake", "OnEnable"}));
  auto c = go->GetComponent<LuaComponent>();
  EXPECT_EQ(c->m_LuaScriptFile, "ui/Panel.lua");
  EXPECT_EQ(c->m_LuaScriptFileInner, "ui.Panel");
  EXPECT_EQ(c->LuaModule(), obj);
  // The three fields.
  binder().SetGlobal("obj", obj);
  binder().SetGlobal("go", go);
  binder().SetGlobal("comp", c);
  EXPECT_TRUE(Eval("obj.gameObject == go").AsBool());
  EXPECT_TRUE(Eval("obj.transform == go.transform").AsBool());
  EXPECT_TRUE(Eval("obj.cshap == comp").AsBool());
  EXPECT_TRUE(Eval("comp.LuaModule == obj").AsBool());
  // Start at the next start pass; no per-frame forwarding even though the module has Update.
  Frame();
  Frame();
  engine.Step(0.05);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Start"}));
}

TEST_F(ComponentTest, AddOnAnInactiveObjectWaitsForActivation) {
  auto go = eng::GameObject::Create("Hidden");
  go->SetActive(false);
  EXPECT_FALSE(LuaComponent::AddLuaComponent(go, "ui.Panel"));
  EXPECT_TRUE(Take().empty());
  EXPECT_FALSE(go->activeSelf());
  EXPECT_FALSE(LuaComponent::GetLuaComponent(go));
  go->SetActive(true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"Awake", "OnEnable"}));
  EXPECT_TRUE(LuaComponent::GetLuaComponent(go));
  // Nothing on disable; OnEnable again on re-activation, Awake not.
  go->SetActive(false);
  go->SetActive(true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"OnEnable"}));
}

// The forwarded events and the arrays they carry.
TEST_F(ComponentTest, EventsAreForwardedWithTheirArrays) {
  auto go = eng::GameObject::Create("Target");
  auto other = eng::GameObject::Create("Other");
  auto dropped = eng::GameObject::Create("Dropped");
  for (auto& o : {go, other, dropped}) eng::GameObject::DontDestroyOnLoad(o);
  ASSERT_TRUE(LuaComponent::AddLuaComponent(go, "ui/Panel"));
  go->AddComponent<eng::Collider>();
  binder().SetGlobal("go", go);
  binder().SetGlobal("other", other);
  binder().SetGlobal("dropped", dropped);
  engine.scenes().SetLoader([](const std::string&, eng::Scene&, std::string&) { return true; });
  Frame();
  Take();

  enum About { Own, TheOther };
  struct Case {
    const char* event;
    std::function<void()> raise;
    About about;
    const char* extra;  // Lua expression for args[2], or nullptr when the array has two elements
  };
  std::vector<Case> cases = {
      {"OnMouseDown", [&] { EXPECT_TRUE(eng::RaisePointerDown(*go)); }, Own, nullptr},
      {"OnLevelWasLoaded", [&] { engine.scenes().LoadScene("Next"); }, Own, nullptr},
      {"OnApplicationPause", [&] { engine.SetApplicationPause(true); }, Own, "true"},
      {"OnApplicationPause", [&] { engine.SetApplicationPause(false); }, Own, "false"},
      {"OnApplicationFocus", [&] { engine.SetApplicationFocus(true); }, Own, "true"},
      {"OnApplicationFocus", [&] { engine.SetApplicationFocus(false); }, Own, "false"},
      {"OnTriggerEnter", [&] { eng::RaiseTriggerEnter(*go, *other); }, TheOther, nullptr},
      {"OnTriggerEnter", [&] { eng::RaiseTriggerEnter(*other, *go); }, TheOther, nullptr},
      {"OnCollisionEnter", [&] { eng::RaiseCollisionEnter(*go, *other); }, TheOther, nullptr},
      {"OnDrop", [&] { go->SendMessage("OnDrop", eng::Value(dropped)); }, Own, "dropped"},
      {"FishSpecialAnimationEvent", [&] { eng::RaiseAnimationEvent(*go, "FishSpecialAnimationEvent"); }, Own, nullptr},
  };
  for (const char* m : {"OnClick", "OnDoubleClick", "OnHover", "OnPress", "OnSelect", "OnScroll", "OnDrag",
                        "OnDragStart", "OnDragOver", "OnDragOut", "OnDragEnd", "OnKey", "OnNavigate", "OnPan",
                        "OnTooltip"}) {
    // A state value sent with the message is not passed on.
    cases.push_back({m, [&go, m] { EXPECT_TRUE(go->SendMessage(m, eng::Value(int64_t{5}))); }, Own, nullptr});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.event) + (c.extra ? std::string(" ") + c.extra : std::string()));
    c.raise();
    ASSERT_EQ(Eval("#events").AsInt(), 1);
    EXPECT_EQ(Last("name").AsText(), c.event);
    EXPECT_EQ(Last("kind").AsText(), "userdata");  // the array as one object
    EXPECT_TRUE(Last("selfok").AsBool());
    EXPECT_TRUE(Eval(std::string("events[1].go == ") + (c.about == Own ? "go" : "other")).AsBool());
    EXPECT_EQ(Last("n").AsInt(), c.extra ? 3 : 2);
    if (c.extra) {
      EXPECT_TRUE(Eval(std::string("events[1].extra == ") + c.extra).AsBool());
    }
    EXPECT_TRUE(Eval("events[1].more == nil").AsBool());  // exactly two arguments
    Take();
  }
  // No collider, no press.
  go->GetComponent<eng::Collider>()->SetEnabled(false);
  EXPECT_FALSE(eng::RaisePointerDown(*go));
  // Messages outside the forwarded set are not handled.
  EXPECT_FALSE(go->SendMessage("OnDisable"));
  EXPECT_FALSE(go->SendMessage("Custom"));
  EXPECT_TRUE(Take().empty());
  // OnDestroy, and the reference is gone afterwards.
  auto c = go->GetComponent<LuaComponent>();
  eng::Object::DestroyImmediate(go);
  EXPECT_EQ(Take(), (std::vector<std::string>{"OnDestroy"}));
  EXPECT_FALSE(c->LuaModule());
}

TEST_F(ComponentTest, LookupsByNameInEverySpelling) {
  auto go = eng::GameObject::Create("Two");
  auto panel = LuaComponent::AddLuaComponent(go, "ui/Panel.lua");
  auto other = LuaComponent::AddLuaComponent(go, "ui.Other");
  auto panel2 = LuaComponent::AddLuaComponent(go, "ui/Panel");
  ASSERT_TRUE(panel && other && panel2);
  EXPECT_EQ(LuaComponent::GetLuaComponent(go), panel);
  for (const char* spelling : {"ui/Panel.lua", "ui.Panel", "ui/Panel", "ui.Panel.lua", "ui/Panel.LUA", "ui.Panel.Lua"}) {
    SCOPED_TRACE(spelling);
    EXPECT_EQ(LuaComponent::GetLuaComponent(go, spelling), panel);
    auto all = LuaComponent::GetLuaComponents(go, spelling);
    ASSERT_TRUE(all);
    EXPECT_EQ(*all, (std::vector<std::shared_ptr<lua::LuaRef>>{panel, panel2}));
  }
  EXPECT_EQ(LuaComponent::GetLuaComponent(go, "ui/Other.lua"), other);
  EXPECT_FALSE(LuaComponent::GetLuaComponent(go, "ui/None"));
  EXPECT_FALSE(LuaComponent::GetLuaComponents(go, "ui/None"));  // none, not an empty list
  EXPECT_FALSE(LuaComponent::GetLuaComponent(go, "ui/panel"));  // names keep their case
  EXPECT_FALSE(LuaComponent::GetLuaComponent(nullptr));
  EXPECT_FALSE(LuaComponent::GetLuaComponent(nullptr, "ui.Panel"));

  // From scripts, the same.
  binder().SetGlobal("go", go);
  EXPECT_TRUE(Eval("LuaComponent.GetLuaComponent(go, 'ui/Panel.lua').module == 'Panel'").AsBool());
  EXPECT_TRUE(Eval("LuaComponent.GetLuaComponent(go, 'ui.Other').module == 'Other'").AsBool());
  EXPECT_EQ(Eval("#LuaComponent.GetLuaComponents(go, 'ui/Panel')").AsInt(), 2);
  EXPECT_TRUE(Eval("LuaComponent.GetLuaComponents(go, 'nothing') == nil").AsBool());
  EXPECT_TRUE(Eval("LuaComponent.GetLuaComponent(go) == LuaComponent.GetLuaComponent(go, 'ui/Panel')").AsBool());
  EXPECT_TRUE(Eval("LuaComponent.AddLuaComponent(go, 'ui/Other.lua').module == 'Other'").AsBool());

  // RemoveLuaComponent destroys the first match only (its OnDestroy is forwarded).
  Frame();
  Run("events = {}");
  LuaComponent::RemoveLuaComponent(go, "ui/Panel.lua");
  Frame();  // deferred destruction
  EXPECT_EQ(Take(), (std::vector<std::string>{"OnDestroy"}));
  EXPECT_EQ(LuaComponent::GetLuaComponent(go, "ui.Panel"), panel2);
  EXPECT_EQ(LuaComponent::GetLuaComponents(go, "ui.Panel")->size(), 1u);
  Run("LuaComponent.RemoveLuaComponent(go, 'ui/Panel')");
  Frame();
  EXPECT_FALSE(LuaComponent::GetLuaComponent(go, "ui.Panel"));
  EXPECT_EQ(LuaComponent::GetLuaComponents(go, "ui.Other")->size(), 2u);
}

TEST_F(ComponentTest, CallLuaFunctionAndCallLuaMethod) {
  auto go = eng::GameObject::Create("Caller");
  ASSERT_TRUE(LuaComponent::AddLuaComponent(go, "ui.Panel"));
  auto c = go->GetComponent<LuaComponent>();
  Take();
  c->CallLuaFunction("Custom", {eng::Value(int64_t{1}), eng::Value("two")});
  ASSERT_EQ(Eval("#events").AsInt(), 1);
  EXPECT_EQ(Last("n").AsInt(), 2);
  EXPECT_EQ(Eval("events[1].extra").AsInt(), 0);  // args[2] is outside a two-element array
  EXPECT_EQ(Eval("events[1].go").AsText(), "two");
  Take();
  c->CallLuaFunction("NotThere", {});
  EXPECT_FALSE(c->CallLuaMethod("Custom", {}));
  EXPECT_TRUE(Take().empty());
  binder().SetGlobal("comp", c);
  Run("comp:CallLuaFunction('Custom', {7, 8, 9})");
  EXPECT_EQ(Last("n").AsInt(), 3);
  EXPECT_TRUE(Eval("comp:CallLuaMethod('Custom') == nil").AsBool());
}

// A module that is missing, fails to compile, raises in New or gives no object: logged, the
// component stays inert. An event function that raises reaches the engine's dispatch of that
// event only.
TEST_F(ComponentTest, FailuresWhileBuildingLeaveTheComponentInert) {
  Script("bad/Syntax.lua", "local M = {");
  Script("bad/Raises.lua", "return {New = function() error('new broke') end}");
  Script("bad/Nothing.lua", "return {New = function() end}");
  struct Case {
    const char* module;
    const char* logged;  // in the SafeDoString line
  };
  const Case cases[] = {
      {"bad/Missing", "module 'bad.Missing' not found"},
      {"bad/Syntax.lua", "error loading module 'bad.Syntax' from the shell's loader"},
      {"bad/Raises", "bad/Raises.lua:1: new broke"},
      {"bad/Nothing", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.module);
    LogCapture log;
    auto go = eng::GameObject::Create("Broken");
    go->AddComponent<eng::Collider>();
    EXPECT_FALSE(LuaComponent::AddLuaComponent(go, c.module));
    auto errors = log.errors();
    ASSERT_EQ(errors.size(), c.logged ? 2u : 1u);
    if (c.logged) {
      EXPECT_EQ(errors[0].rfind("ScriptError: local tmp = require ('" + LuaComponent::NormalizeName(c.module) +
                                    "').New() return tmp\n", 0),
                0u)
          << errors[0];
      EXPECT_NE(errors[0].find(c.logged), std::string::npos) << errors[0];
    }
    EXPECT_EQ(errors.back(), "LuaComponent: the module '" + LuaComponent::NormalizeName(c.module) + "' gave no script object");
    // Inert: nothing forwarded, nothing raised, never retried.
    log.Clear();
    EXPECT_FALSE(eng::RaisePointerDown(*go));
    engine.SetApplicationPause(true);
    go->SetActive(false);
    go->SetActive(true);
    Frame();
    eng::Object::DestroyImmediate(go);
    EXPECT_TRUE(log.errors().empty());
  }
}

TEST_F(ComponentTest, RaisingEventFunctionsReachOnlyThatEvent) {
  Script("bad/Events.lua", R"(
    local M = {}
    function M.New() return setmetatable({}, {__index = M}) end
    function M:Awake(args) error('awake broke') end
    function M:OnClick(args) clicks = (clicks or 0) + 1 if clicks == 1 then error('click broke') end end
    return M)");
  LogCapture log;
  auto go = eng::GameObject::Create("Loud");
  ASSERT_TRUE(LuaComponent::AddLuaComponent(go, "bad.Events"));
  auto errors = log.errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("LuaComponent.Awake failed on 'Loud': bad/Events.lua:4: awake broke", 0), 0u) << errors[0];
  log.Clear();
  go->SendMessage("OnClick");
  go->SendMessage("OnClick");
  EXPECT_EQ(Eval("clicks").AsInt(), 2);
  errors = log.errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("LuaComponent.SendMessage failed on 'Loud': bad/Events.lua:5: click broke", 0), 0u) << errors[0];
}

}  // namespace

namespace {

// The array handed to event functions: 0-based elements, Length, #, Get, ToTable.
TEST_F(ComponentTest, TheEventArrayFromScripts) {
  Script("ui/Reader.lua", R"(
    local M = {}
    function M.New() return setmetatable({}, {__index = M}) end
    function M:Custom(args)
      seen = {len = args.Length, hash = #args, first = args[0], second = args:Get(1), past = args[2],
              negative = args[-1], fraction = args[0.5], table = args:ToTable(), getPast = args:Get(9)}
    end
    return M)");
  auto go = eng::GameObject::Create("Reader");
  ASSERT_TRUE(LuaComponent::AddLuaComponent(go, "ui.Reader"));
  go->GetComponent<LuaComponent>()->CallLuaFunction("Custom", {eng::Value("a"), eng::Value(int64_t{2})});
  EXPECT_EQ(Eval("seen.len").AsInt(), 2);
  EXPECT_EQ(Eval("seen.hash").AsInt(), 2);
  EXPECT_EQ(Eval("seen.first").AsText(), "a");
  EXPECT_EQ(Eval("seen.second").AsInt(), 2);
  EXPECT_TRUE(Eval("seen.past == nil and seen.negative == nil and seen.fraction == nil and seen.getPast == nil").AsBool());
  EXPECT_TRUE(Eval("#seen.table == 2 and seen.table[1] == 'a' and seen.table[2] == 2").AsBool());
}

}  // namespace

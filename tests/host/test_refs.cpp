// References across the two sides let go when their C++ owner dies: a LuaComponent's script
// object (and the component itself, which the script object points back at), the arrays handed
// to event functions, a script callback held by the host, bus handlers. Counted in the binder's
// live references and in the Lua registry, and seen from Lua through weak tables.
#include "host/LuaComponent.h"
#include "tests/host/host_fixture.h"
#include "tests/support/lua_refs.h"

namespace {

using hosttest::HostTest;
using script::LuaComponent;

class RefTest : public HostTest {
 protected:
  void SetUp() override {
    Script("ui/Widget.lua", R"(
      local M = {}
      function M.New() local o = setmetatable({}, {__index = M}) objects[#objects + 1] = o return o end
      function M:OnClick(args) clicks = clicks + 1 arrays[#arrays + 1] = args end
      return M)");
    Init("objects = setmetatable({}, {__mode = 'v'}) arrays = setmetatable({}, {__mode = 'v'}) clicks = 0");
    script::RegisterLuaComponentType();
  }
  int CountRegistryRefs() { return testsupport::CountRegistryRefs(L()); }
  void FullGc() {
    lua_gc(L(), LUA_GCCOLLECT);
    lua_gc(L(), LUA_GCCOLLECT);
  }
  int64_t Live(const char* weakTable) { return Eval(std::string("(function() local n = 0 for _ in pairs(") + weakTable + ") do n = n + 1 end return n end)()").AsInt(); }
};

TEST_F(RefTest, ComponentsLetGoOfTheirScriptObjects) {
  Frame();
  const int64_t liveBefore = binder().LiveRefCount();
  const int registryBefore = CountRegistryRefs();

  std::vector<std::weak_ptr<LuaComponent>> components;
  std::vector<std::shared_ptr<eng::GameObject>> objects;
  for (int i = 0; i < 50; ++i) {
    auto go = eng::GameObject::Create("W" + std::to_string(i));
    ASSERT_TRUE(LuaComponent::AddLuaComponent(go, "ui/Widget"));
    for (int k = 0; k < 4; ++k) go->SendMessage("OnClick");
    components.push_back(go->GetComponent<LuaComponent>());
    objects.push_back(go);
  }
  EXPECT_EQ(Eval("clicks").AsInt(), 200);
  EXPECT_EQ(binder().LiveRefCount(), liveBefore + 50);

  for (auto& go : objects) eng::Object::Destroy(go);
  objects.clear();
  Frame();  // deferred destruction: OnDestroy drops the components' references
  // The arrays handed to the event functions hold the script object too, until Lua collects them;
  // the housekeeping step of the next frame then releases what they held.
  FullGc();
  Frame();
  FullGc();
  EXPECT_EQ(binder().LiveRefCount(), liveBefore);
  EXPECT_EQ(CountRegistryRefs(), registryBefore);
  EXPECT_EQ(Live("objects"), 0);
  EXPECT_EQ(Live("arrays"), 0);
  // The script object pointed back at its component ("cshap"): that cycle is broken too.
  for (auto& w : components) EXPECT_TRUE(w.expired());
}

TEST_F(RefTest, ArraysOfEventsDoNotKeepTheScriptObject) {
  auto go = eng::GameObject::Create("Kept");
  ASSERT_TRUE(LuaComponent::AddLuaComponent(go, "ui.Widget"));
  Frame();
  const int64_t live = binder().LiveRefCount();
  for (int k = 0; k < 100; ++k) go->SendMessage("OnClick");
  EXPECT_EQ(Live("arrays"), 100);
  FullGc();
  Frame();
  EXPECT_EQ(binder().LiveRefCount(), live);
  EXPECT_EQ(Live("arrays"), 0);
  EXPECT_EQ(Live("objects"), 1);  // still owned by the live component
}

TEST_F(RefTest, ScriptCallbackHeldByTheHostIsReleasedAfterUse) {
  Script("LuaMain.lua", "function LuaMain() end");
  Frame();
  const int64_t live = binder().LiveRefCount();
  Run(R"(
    done = false
    callbacks = setmetatable({}, {__mode = 'v'})
    callbacks[1] = function() done = true end
    LuaManager.Instance:StartLogin(callbacks[1])
  )");
  EXPECT_EQ(binder().LiveRefCount(), live + 1);
  manager->OnLoginOk();
  EXPECT_TRUE(Eval("done").AsBool());
  Frame();
  FullGc();
  EXPECT_EQ(binder().LiveRefCount(), live);
  EXPECT_EQ(Live("callbacks"), 0);
}

// The housekeeping step runs before "Update" in the same frame: a function the bus dropped is
// collectable inside that frame's Update.
TEST_F(RefTest, HousekeepingRunsBeforeUpdate) {
  script::LuaManager::CloseLuaEnv();
  Init(R"(
    handlers = setmetatable({}, {__mode = 'v'})
    handlers[1] = function() end
    GameEvent.RegisterEvent('owner', GameEventType.G_LowMem, handlers[1])
    function Update() collectgarbage() collectgarbage() alive = handlers[1] ~= nil end
  )");
  Frame();
  EXPECT_TRUE(Eval("alive").AsBool());
  app::GameEvent::RemoveEvent("owner");
  Frame();
  EXPECT_FALSE(Eval("alive").AsBool());
}

}  // namespace

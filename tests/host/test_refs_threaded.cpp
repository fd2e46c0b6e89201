// A script reference dropped on another thread (a download worker finishing with a callback, a
// queue drained elsewhere) is only queued there; the host's per-frame housekeeping releases it on
// the main thread.
#include <thread>

#include "host/LuaComponent.h"
#include "tests/host/host_fixture.h"

namespace {

using hosttest::HostTest;

TEST_F(HostTest, ReferencesDroppedOnOtherThreadsAreReleasedByTheFrame) {
  Script("ui/Plain.lua", "return {New = function() return {} end}");
  Init("");
  script::RegisterLuaComponentType();
  auto go = eng::GameObject::Create("Plain");
  auto obj = script::LuaComponent::AddLuaComponent(go, "ui.Plain");
  ASSERT_TRUE(obj);
  Run("weak = setmetatable({}, {__mode = 'v'}) tables = {}");
  std::vector<std::shared_ptr<lua::LuaRef>> refs;
  for (int i = 0; i < 100; ++i) refs.push_back(std::dynamic_pointer_cast<lua::LuaRef>(
                                    Eval("(function() local t = {} weak[#weak + 1] = t return t end)()").AsScript()));
  Frame();
  const int64_t live = binder().LiveRefCount();

  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    std::vector<std::shared_ptr<lua::LuaRef>> mine(refs.begin() + w * 25, refs.begin() + (w + 1) * 25);
    workers.emplace_back([batch = std::move(mine), copy = obj]() mutable {
      batch.clear();  // the last owners: queued, not released here
      copy.reset();   // one of several owners: nothing happens
    });
  }
  refs.clear();
  for (auto& t : workers) t.join();
  EXPECT_EQ(binder().PendingReleaseCount(), 100u);
  EXPECT_EQ(binder().LiveRefCount(), live);

  Frame();
  EXPECT_EQ(binder().PendingReleaseCount(), 0u);
  EXPECT_EQ(binder().LiveRefCount(), live - 100);
  Run("collectgarbage() collectgarbage()");
  EXPECT_EQ(Eval("#weak").AsInt(), 0);
  // The component's own reference is untouched.
  EXPECT_EQ(script::LuaComponent::GetLuaComponent(go), obj);
}

}  // namespace

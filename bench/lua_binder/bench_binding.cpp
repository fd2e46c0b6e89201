// The binder against hand-written lua_CFunctions doing the same work, each measured as a Lua loop
// of 1,000 operations (the loop itself is common to both sides):
//   - a static function of two integers;
//   - a method call on an object, a property read and a property write;
//   - the per-frame housekeeping step with 10,000 live and 10,000 dropped references;
//   - a C++ call of a script function through a LuaRef against a raw lua_pcall.
// The raw peers use the usual idioms: luaL_checkudata / luaL_checkinteger, methods in an __index
// table; a type that also has properties needs an __index function (checked key by key).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/support/report.h"
#include "lua/binder/binder.h"

namespace {

constexpr int kOps = 1000;

// ---- the bound side ----

int64_t Add(int64_t a, int64_t b) { return a + b; }

struct Counter {
  int64_t value = 0;
  int64_t AddTo(int64_t d) { return value += d; }
  int64_t Get() const { return value; }
  void Set(int64_t v) { value = v; }
};

// ---- the raw side ----

struct RawCounter {
  int64_t value = 0;
};

int RawAdd(lua_State* L) {
  const lua_Integer a = luaL_checkinteger(L, 1);
  const lua_Integer b = luaL_checkinteger(L, 2);
  lua_pushinteger(L, a + b);
  return 1;
}

int RawCounterAdd(lua_State* L) {
  auto* c = static_cast<RawCounter*>(luaL_checkudata(L, 1, "RawCounter"));
  c->value += luaL_checkinteger(L, 2);
  lua_pushinteger(L, c->value);
  return 1;
}

int RawIndex(lua_State* L) {  // upvalue 1: methods
  auto* c = static_cast<RawCounter*>(luaL_checkudata(L, 1, "RawCounter"));
  size_t n = 0;
  const char* k = luaL_checklstring(L, 2, &n);
  if (n == 5 && std::memcmp(k, "value", 5) == 0) {
    lua_pushinteger(L, c->value);
    return 1;
  }
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(1));
  return 1;
}

int RawNewIndex(lua_State* L) {
  auto* c = static_cast<RawCounter*>(luaL_checkudata(L, 1, "RawCounter"));
  size_t n = 0;
  const char* k = luaL_checklstring(L, 2, &n);
  if (n == 5 && std::memcmp(k, "value", 5) == 0) {
    c->value = luaL_checkinteger(L, 3);
    return 0;
  }
  return luaL_error(L, "no property '%s'", k);
}

// "RawCounter" objects; withProperties: __index is RawIndex, else the methods table.
void PushRawCounter(lua_State* L, bool withProperties) {
  new (lua_newuserdatauv(L, sizeof(RawCounter), 0)) RawCounter();
  if (luaL_newmetatable(L, "RawCounter")) {
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, RawCounterAdd);
    lua_setfield(L, -2, "Add");
    if (withProperties) {
      lua_pushcclosure(L, RawIndex, 1);
      lua_setfield(L, -2, "__index");
      lua_pushcfunction(L, RawNewIndex);
      lua_setfield(L, -2, "__newindex");
    } else {
      lua_setfield(L, -2, "__index");
    }
  }
  lua_setmetatable(L, -2);
}

struct World {
  lua::Binder binder;
  std::shared_ptr<lua::LuaRef> loop;

  World() {
    binder.Module("Bench").Function<&Add>("Add").Raw("RawAdd", &RawAdd);
    binder.Class<Counter>("Counter")
        .Method<&Counter::AddTo>("Add")
        .Property<&Counter::Get, &Counter::Set>("value");
  }
  // Compiles `body` as the inner statement of a loop over i = 1..n with `o` and `f` in scope.
  void Compile(const char* body) {
    std::string code = std::string("return function(n, o, f) local s = 0 for i = 1, n do ") + body +
                       " end return s end";
    auto r = binder.RunOrThrow(code, "bench");
    loop = std::dynamic_pointer_cast<lua::LuaRef>(r.at(0).AsScript());
  }
};

// Runs the compiled loop once per iteration with the object at the top of the stack as `o` and
// the global function `fname` (or nil) as `f`.
void RunLoop(benchmark::State& state, World& w, const char* fname) {
  lua_State* L = w.binder.state();
  const int obj = lua_gettop(L);
  if (fname) {
    luaL_loadstring(L, (std::string("return ") + fname).c_str());
    lua_call(L, 0, 1);
  } else {
    lua_pushnil(L);
  }
  const int fn = lua_gettop(L);
  for (auto _ : state) {
    w.loop->Push(L);
    lua_pushinteger(L, kOps);
    lua_pushvalue(L, obj);
    lua_pushvalue(L, fn);
    if (lua_pcall(L, 3, 1, 0) != LUA_OK) {
      state.SkipWithError(lua_tostring(L, -1));
      lua_settop(L, 0);
      return;
    }
    benchmark::DoNotOptimize(lua_tointeger(L, -1));
    lua_pop(L, 1);
  }
  lua_settop(L, 0);
  state.SetItemsProcessed(state.iterations() * kOps);
}

void BM_StaticBinder(benchmark::State& state) {
  World w;
  w.Compile("s = f(i, 1)");
  lua_pushnil(w.binder.state());
  RunLoop(state, w, "Bench.Add");
}
void BM_StaticRaw(benchmark::State& state) {
  World w;
  w.Compile("s = f(i, 1)");
  lua_pushnil(w.binder.state());
  RunLoop(state, w, "Bench.RawAdd");
}

void BM_MethodBinder(benchmark::State& state) {
  World w;
  w.Compile("s = o:Add(1)");
  lua::Push(w.binder.state(), std::make_shared<Counter>());
  RunLoop(state, w, nullptr);
}
void BM_MethodRaw(benchmark::State& state) {
  World w;
  w.Compile("s = o:Add(1)");
  PushRawCounter(w.binder.state(), false);
  RunLoop(state, w, nullptr);
}
void BM_MethodRawWithProperties(benchmark::State& state) {
  World w;
  w.Compile("s = o:Add(1)");
  PushRawCounter(w.binder.state(), true);
  RunLoop(state, w, nullptr);
}

void BM_PropertyReadBinder(benchmark::State& state) {
  World w;
  w.Compile("s = o.value");
  lua::Push(w.binder.state(), std::make_shared<Counter>());
  RunLoop(state, w, nullptr);
}
void BM_PropertyReadRaw(benchmark::State& state) {
  World w;
  w.Compile("s = o.value");
  PushRawCounter(w.binder.state(), true);
  RunLoop(state, w, nullptr);
}

void BM_PropertyWriteBinder(benchmark::State& state) {
  World w;
  w.Compile("o.value = i");
  lua::Push(w.binder.state(), std::make_shared<Counter>());
  RunLoop(state, w, nullptr);
}
void BM_PropertyWriteRaw(benchmark::State& state) {
  World w;
  w.Compile("o.value = i");
  PushRawCounter(w.binder.state(), true);
  RunLoop(state, w, nullptr);
}

// One frame's housekeeping with `live` references held and `dropped` released since the last frame.
void BM_Housekeeping(benchmark::State& state) {
  const int live = static_cast<int>(state.range(0));
  const int dropped = static_cast<int>(state.range(1));
  lua::Binder binder;
  lua_State* L = binder.state();
  std::vector<std::shared_ptr<lua::LuaRef>> kept, batch;
  auto makeRefs = [&](std::vector<std::shared_ptr<lua::LuaRef>>& out, int n) {
    for (int i = 0; i < n; ++i) {
      lua_createtable(L, 0, 0);
      out.push_back(binder.Ref(-1));
      lua_pop(L, 1);
    }
  };
  makeRefs(kept, live);
  for (auto _ : state) {
    state.PauseTiming();
    makeRefs(batch, dropped);
    batch.clear();  // queued, not released
    state.ResumeTiming();
    benchmark::DoNotOptimize(binder.Housekeeping());
  }
  state.counters["live"] = static_cast<double>(binder.LiveRefCount());
}

// A C++ call of a script function with two numbers (the host's per-frame "Update"), through a
// LuaRef against a raw lua_pcall of the same function with the same traceback handler.
void BM_CallScriptLuaRef(benchmark::State& state) {
  lua::Binder binder;
  auto fn = std::dynamic_pointer_cast<lua::LuaRef>(
      binder.RunOrThrow("local n = 0 return function(dt, udt) n = n + dt end").at(0).AsScript());
  for (auto _ : state) fn->TryCall(0.016, 0.016);
}
void BM_CallScriptRaw(benchmark::State& state) {
  lua::Binder binder;
  lua_State* L = binder.state();
  binder.RunOrThrow("local n = 0 function Update(dt, udt) n = n + dt end");
  lua_getglobal(L, "Update");
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    lua_pushcfunction(L, lua::TracebackHandler);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushnumber(L, 0.016);
    lua_pushnumber(L, 0.016);
    if (lua_pcall(L, 2, 0, -4) != LUA_OK) state.SkipWithError("failed");
    lua_pop(L, 1);
  }
}

// Repeated, and compared by medians: the machine may be busy with other work.
#define PAIRED(bm) BENCHMARK(bm)->Repetitions(9)
PAIRED(BM_StaticBinder);
PAIRED(BM_StaticRaw);
PAIRED(BM_MethodBinder);
PAIRED(BM_MethodRaw);
PAIRED(BM_MethodRawWithProperties);
PAIRED(BM_PropertyReadBinder);
PAIRED(BM_PropertyReadRaw);
PAIRED(BM_PropertyWriteBinder);
PAIRED(BM_PropertyWriteRaw);
PAIRED(BM_CallScriptLuaRef);
PAIRED(BM_CallScriptRaw);
#undef PAIRED
BENCHMARK(BM_Housekeeping)
    ->Args({10000, 10000})
    ->Args({10000, 0})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  benchsupport::Report report(argc, argv);
  report.Run();
  report.Time("static function (2 integers) vs raw lua_CFunction", "BM_StaticBinder", "BM_StaticRaw", 1.5);
  report.Time("method call vs raw (methods in an __index table)", "BM_MethodBinder", "BM_MethodRaw", 1.5);
  report.Time("method call vs raw (__index function)", "BM_MethodBinder", "BM_MethodRawWithProperties", 1.5);
  report.Time("property read vs raw __index", "BM_PropertyReadBinder", "BM_PropertyReadRaw", 1.5);
  report.Time("property write vs raw __newindex", "BM_PropertyWriteBinder", "BM_PropertyWriteRaw", 1.5);
  report.Time("C++ -> Lua call (2 numbers) via LuaRef vs raw lua_pcall", "BM_CallScriptLuaRef", "BM_CallScriptRaw",
              report.kNoTarget);
  report.Time("housekeeping: 10,000 dropped vs none, 10,000 live", "BM_Housekeeping/10000/10000",
              "BM_Housekeeping/10000/0", report.kNoTarget);
  return report.Finish();
}

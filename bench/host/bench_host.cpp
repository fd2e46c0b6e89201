// The script host's per-frame calls against raw lua_pcall of the same Lua functions:
//   - Update(deltaTime, unscaledDeltaTime), LateUpdate(), FixedUpdate(fixedDeltaTime) through
//     LuaManager (housekeeping with nothing dropped, the time steps read from the clock) vs a
//     hand-written lua_pcall with the same traceback handler and the same numbers;
//   - the per-frame housekeeping step with 10,000 live and 10,000 dropped references (one frame's
//     Update through LuaManager), against the same frame with nothing dropped.
// The ratios are printed at the end; repetitions are interleaved at random. A second measurement
// (BM_Interleaved) alternates blocks of host and raw calls in one loop (less sensitive to a busy
// machine).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/support/report.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/time.h"
#include "lua/binder/binder.h"
#include "host/LuaManager.h"

namespace {

constexpr const char* kFrameFunctions = R"(
  local n, m, k = 0, 0, 0
  function Update(dt, udt) n = n + dt end
  function LateUpdate() m = m + 1 end
  function FixedUpdate(fdt) k = k + fdt end
)";

// An engine with a host object carrying LuaManager, its environment made and the frame functions
// bound, and the clock advanced by one frame so the time steps are real.
struct World {
  eng::Engine engine;
  std::shared_ptr<eng::GameObject> host;
  std::shared_ptr<script::LuaManager> manager;
  lua_State* L = nullptr;

  World() {
    eng::Log::Subscribe([](eng::LogLevel, const std::string&, const std::string&) {});
    host = eng::GameObject::Create("GameManager");
    manager = host->AddComponent<script::LuaManager>();
    if (!manager->CreateLuaEnv()) throw std::runtime_error("no Lua environment");
    L = manager->GetLuaState();
    manager->GetLuaEnv()->RunOrThrow(kFrameFunctions);
    manager->BindFrameFunctions();
    engine.Step(1.0 / 60);
  }
  ~World() { script::LuaManager::CloseLuaEnv(); }

  int GlobalRef(const char* name) {
    lua_getglobal(L, name);
    return luaL_ref(L, LUA_REGISTRYINDEX);
  }
};

// The raw peer: what a hand-written host does per call. False when the call failed.
inline bool RawCall(lua_State* L, int ref, int nargs, double a, double b) {
  lua_pushcfunction(L, lua::TracebackHandler);
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  if (nargs > 0) lua_pushnumber(L, a);
  if (nargs > 1) lua_pushnumber(L, b);
  const bool ok = lua_pcall(L, nargs, 0, -nargs - 2) == LUA_OK;
  lua_pop(L, ok ? 1 : 2);  // the handler, and the error when there is one
  return ok;
}

void BM_UpdateHost(benchmark::State& state) {
  World w;
  for (auto _ : state) w.manager->Update();
}
void BM_UpdateRaw(benchmark::State& state) {
  World w;
  const int ref = w.GlobalRef("Update");
  for (auto _ : state)
    if (!RawCall(w.L, ref, 2, eng::Time::deltaTime(), eng::Time::unscaledDeltaTime())) return state.SkipWithError("failed");
}

void BM_LateUpdateHost(benchmark::State& state) {
  World w;
  for (auto _ : state) w.manager->LateUpdate();
}
void BM_LateUpdateRaw(benchmark::State& state) {
  World w;
  const int ref = w.GlobalRef("LateUpdate");
  for (auto _ : state)
    if (!RawCall(w.L, ref, 0, 0, 0)) return state.SkipWithError("failed");
}

void BM_FixedUpdateHost(benchmark::State& state) {
  World w;
  for (auto _ : state) w.manager->FixedUpdate();
}
void BM_FixedUpdateRaw(benchmark::State& state) {
  World w;
  const int ref = w.GlobalRef("FixedUpdate");
  for (auto _ : state)
    if (!RawCall(w.L, ref, 1, eng::Time::fixedDeltaTime(), 0)) return state.SkipWithError("failed");
}

// One frame's Update through the host with `live` references held and `dropped` references
// released by C++ since the last frame.
void BM_FrameHousekeeping(benchmark::State& state) {
  const int live = static_cast<int>(state.range(0));
  const int dropped = static_cast<int>(state.range(1));
  World w;
  lua::Binder& binder = *w.manager->GetLuaEnv();
  std::vector<std::shared_ptr<lua::LuaRef>> kept, batch;
  auto makeRefs = [&](std::vector<std::shared_ptr<lua::LuaRef>>& out, int n) {
    for (int i = 0; i < n; ++i) {
      lua_createtable(w.L, 0, 0);
      out.push_back(binder.Ref(-1));
      lua_pop(w.L, 1);
    }
  };
  makeRefs(kept, live);
  for (auto _ : state) {
    state.PauseTiming();
    makeRefs(batch, dropped);
    batch.clear();  // queued for the next housekeeping step
    state.ResumeTiming();
    w.manager->Update();
  }
  state.counters["live"] = static_cast<double>(binder.LiveRefCount());
}

#define PAIRED(bm) BENCHMARK(bm)->Repetitions(9)
PAIRED(BM_UpdateHost);
PAIRED(BM_UpdateRaw);
PAIRED(BM_LateUpdateHost);
PAIRED(BM_LateUpdateRaw);
PAIRED(BM_FixedUpdateHost);
PAIRED(BM_FixedUpdateRaw);
#undef PAIRED
BENCHMARK(BM_FrameHousekeeping)
    ->Args({10000, 10000})
    ->Args({10000, 0})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5);

// The same comparison without Google Benchmark's one-after-the-other runs: blocks of calls of the
// host and of the raw peer alternate, so both see the same machine; the median block of each
// gives the time per call.
struct Interleaved {
  const char* label;
  double host = 0, raw = 0;
};

template <class HostCall, class PeerCall>
Interleaved MeasureInterleaved(const char* label, HostCall host, PeerCall raw) {
  using Clock = std::chrono::steady_clock;
  constexpr int kBlock = 256, kRounds = 4001;
  std::vector<double> h, r;
  h.reserve(kRounds);
  r.reserve(kRounds);
  auto block = [&](auto& call) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kBlock; ++i) call();
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / kBlock;
  };
  for (int i = 0; i < 200; ++i) {  // warm up
    host();
    raw();
  }
  for (int round = 0; round < kRounds; ++round) {
    if (round % 2) {
      h.push_back(block(host));
      r.push_back(block(raw));
    } else {
      r.push_back(block(raw));
      h.push_back(block(host));
    }
  }
  return {label, benchsupport::Median(h), benchsupport::Median(r)};
}

// Filled by BM_Interleaved: Update, LateUpdate, FixedUpdate.
Interleaved gInterleaved[3] = {{"Update(dt, udt)", 0, 0}, {"LateUpdate()", 0, 0}, {"FixedUpdate(fdt)", 0, 0}};
bool gRawFailed = false;

void BM_Interleaved(benchmark::State& state) {
  World w;
  const int update = w.GlobalRef("Update"), late = w.GlobalRef("LateUpdate"), fixed = w.GlobalRef("FixedUpdate");
  auto raw = [L = w.L](int ref, int nargs, double a, double b) {
    if (!RawCall(L, ref, nargs, a, b)) gRawFailed = true;
  };
  script::LuaManager& m = *w.manager;
  for (auto _ : state) {
    gInterleaved[0] = MeasureInterleaved("Update(dt, udt)", [&] { m.Update(); },
                                         [&] { raw(update, 2, eng::Time::deltaTime(), eng::Time::unscaledDeltaTime()); });
    gInterleaved[1] = MeasureInterleaved("LateUpdate()", [&] { m.LateUpdate(); }, [&] { raw(late, 0, 0, 0); });
    gInterleaved[2] = MeasureInterleaved("FixedUpdate(fdt)", [&] { m.FixedUpdate(); },
                                         [&] { raw(fixed, 1, eng::Time::fixedDeltaTime(), 0); });
  }
  if (gRawFailed) state.SkipWithError("a raw call failed");
}
BENCHMARK(BM_Interleaved)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The pairs differ by a few nanoseconds, less than the drift of a busy machine between two
  // benchmarks run one after the other: interleave the repetitions unless told otherwise.
  benchsupport::Report report(argc, argv, {.randomInterleaving = true});
  report.Run();
  report.Time("Update(dt, udt) via LuaManager vs raw lua_pcall", "BM_UpdateHost", "BM_UpdateRaw", 1.2);
  report.Time("LateUpdate() via LuaManager vs raw lua_pcall", "BM_LateUpdateHost", "BM_LateUpdateRaw", 1.2);
  report.Time("FixedUpdate(fdt) via LuaManager vs raw lua_pcall", "BM_FixedUpdateHost", "BM_FixedUpdateRaw", 1.2);
  for (const Interleaved& i : gInterleaved)
    report.Ratio(std::string(i.label) + " via LuaManager vs raw, interleaved blocks", "BM_Interleaved",
                 i.host * 1e-9, i.raw * 1e-9, benchsupport::Report::Better::Lower, 1.2, benchsupport::Quantity::Seconds);
  report.Time("frame: 10,000 dropped references vs none, 10,000 live", "BM_FrameHousekeeping/10000/10000",
              "BM_FrameHousekeeping/10000/0", report.kNoTarget);
  return report.Finish();
}

// A hostile game server flooding the connection, against a quiet connection, in one run. The
// frame loop is the player's: the real engine with NetComponent and the script host (a real Lua
// "CSToLuaSendNetMsg"), stepped at 60 frames per second in real time, sleeping until each frame's
// deadline. Every sixth frame the scripts' side sends a 64-byte request (timed) whose echo comes
// back among the flood. Phases, each NET_FLOOD_SECONDS long (default 10):
//   quiet   the connection carries only the requests and their echoes;
//   flood   the server writes empty frames as fast as the client takes them (the dev game server's
//           flood mode), then ends the flood;
//   flood1k the same with 1 KiB bodies.
// Printed per phase: frames per second, the frame's own work (median, 99th percentile), resident
// size (peak, and its growth over the quiet phase), messages delivered to the scripts, SendMessage
// times (median, worst). Targets: frames per second under flood at least 0.8x of quiet; resident
// size growing by at most 160 MiB; no SendMessage waiting 10 ms or more; every echo answered and
// the connection still up.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/report.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/object.h"
#include "host/LuaManager.h"
#include "lua/binder/binder.h"
#include "net/NetComponent.h"
#include "net/NetTcpClient.h"
#include "net/NetWorkManager.h"
#include "net/SimpleClient.h"
#include "tools/devserver/game/GameServer.h"

namespace {

using Clock = std::chrono::steady_clock;
using devserver::GameServer;
using benchsupport::Quantity;
using benchsupport::Report;

constexpr double kFps = 60;
constexpr uint32_t kRequest = 42;
constexpr double kMinFpsRatio = 0.8;
constexpr double kMaxRssGrowthMiB = 160;
constexpr double kMaxSendSeconds = 0.010;

constexpr const char* kScript = R"(
  received, echoes, bytes = 0, 0, 0
  function CSToLuaSendNetMsg(id, data, res)
    received = received + 1
    bytes = bytes + #data
    if id == 42 then echoes = echoes + 1 end
  end
)";

double Seconds() {
  const char* s = std::getenv("NET_FLOOD_SECONDS");
  const double v = s ? std::atof(s) : 10.0;
  return v > 0 ? v : 10.0;
}

double ResidentMiB() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

struct Phase {
  std::string name;
  double fps = 0, frameMedian = 0, frameP99 = 0, rssStart = 0, rssPeak = 0, sendMedian = 0, sendWorst = 0;
  long delivered = 0, echoesSent = 0, echoesAnswered = 0;
  bool connected = false;
};

struct Results {
  bool ran = false;
  std::string error;
  std::vector<Phase> phases;
} gResults;

// The player's world: the hub object with the network component and the script host.
struct World {
  World() {
    eng::Log::Subscribe([](eng::LogLevel, const std::string&, const std::string&) {});
    net::RegisterNetComponents();
    host = eng::GameObject::Create("GameManager");
    lua = host->AddComponent<script::LuaManager>();
    if (!lua->CreateLuaEnv()) throw std::runtime_error("no Lua environment");
    lua->GetLuaEnv()->RunOrThrow(kScript);
    host->AddComponent<net::NetComponent>();
    net::NetWorkManager::Instance()->OnStart();
  }
  ~World() {
    if (auto c = net::NetWorkManager::Instance()->currentClient()) c->DisConnect();
    script::LuaManager::CloseLuaEnv();
    host.reset();
    engine.DestroyAll();
  }

  long Global(const char* name) {
    lua_State* L = lua->GetLuaState();
    lua_getglobal(L, name);
    const long v = static_cast<long>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    return v;
  }

  eng::Engine engine;
  std::shared_ptr<eng::GameObject> host;
  std::shared_ptr<script::LuaManager> lua;
};

// Frames at 60 per second for `seconds`, as the player runs them.
Phase RunPhase(World& w, const std::string& name, double seconds) {
  auto* manager = net::NetWorkManager::Instance();
  Phase p;
  p.name = name;
  p.rssStart = p.rssPeak = ResidentMiB();
  const long receivedBefore = w.Global("received"), echoesBefore = w.Global("echoes");
  const std::vector<uint8_t> request(64, 7);
  std::vector<double> frames, sends;
  const auto start = Clock::now();
  long frame = 0;
  while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
    const auto t0 = Clock::now();
    w.engine.Step(1.0 / kFps);
    if (frame % 6 == 0) {
      const auto s0 = Clock::now();
      if (manager->SendMessage(kRequest, request)) ++p.echoesSent;
      sends.push_back(std::chrono::duration<double>(Clock::now() - s0).count());
    }
    frames.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    if (frame % 10 == 0) p.rssPeak = std::max(p.rssPeak, ResidentMiB());
    ++frame;
    std::this_thread::sleep_until(start + std::chrono::duration<double>(static_cast<double>(frame) / kFps));
  }
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  p.fps = static_cast<double>(frame) / elapsed;
  p.frameMedian = Percentile(frames, 0.5);
  p.frameP99 = Percentile(frames, 0.99);
  p.sendMedian = Percentile(sends, 0.5);
  p.sendWorst = Percentile(sends, 1.0);
  p.delivered = w.Global("received") - receivedBefore;
  p.echoesAnswered = w.Global("echoes") - echoesBefore;
  auto client = manager->currentClient();
  p.connected = client && client->IsActive() && client->m_TcpClient->IsConnected();
  return p;
}

// Frames until every echo asked for has come back (bounded), so that a phase's answers are counted
// in it: the echoes sent at its end are still travelling.
void Settle(World& w, Phase& p, long echoesBefore) {
  const auto until = Clock::now() + std::chrono::seconds(20);
  while (w.Global("echoes") - echoesBefore < p.echoesSent && Clock::now() < until) {
    w.engine.Step(1.0 / kFps);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  p.echoesAnswered = w.Global("echoes") - echoesBefore;
}

void BM_Flood(benchmark::State& state) {
  for (auto _ : state) {
    gResults = {};
    GameServer server;
    if (!server.Start(0)) {
      state.SkipWithError("the game server did not start");
      return;
    }
    try {
      World w;
      auto* manager = net::NetWorkManager::Instance();
      manager->Connect("127.0.0.1", server.port());
      for (int i = 0; i < 600 && !manager->currentClient()->IsActive(); ++i) {
        w.engine.Step(1.0 / kFps);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (!manager->currentClient()->IsActive()) {
        state.SkipWithError("no connection");
        return;
      }
      const double seconds = Seconds();
      struct Plan {
        const char* name;
        int body;  // -1: no flood
      };
      for (const Plan& plan : {Plan{"quiet", -1}, Plan{"flood", 0}, Plan{"flood1k", 1024}}) {
        if (plan.body >= 0) {
          const uint32_t n = static_cast<uint32_t>(plan.body);
          manager->SendMessage(GameServer::kCtlFlood,
                               std::vector<uint8_t>{uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)});
        }
        const long echoesBefore = w.Global("echoes");
        Phase p = RunPhase(w, plan.name, seconds);
        if (plan.body >= 0) manager->SendMessage(GameServer::kCtlFloodStop, std::vector<uint8_t>{});
        Settle(w, p, echoesBefore);
        gResults.phases.push_back(p);
      }
      gResults.ran = true;
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
    server.Stop();
  }
}
BENCHMARK(BM_Flood)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  Report report(argc, argv);
  report.Run();
  if (gResults.ran) {
    const Phase& quiet = gResults.phases[0];
    std::printf("\n%-8s %8s %12s %12s %10s %10s %11s %12s %12s %8s\n", "phase", "fps", "frame p50", "frame p99",
                "RSS peak", "RSS +", "delivered", "send p50", "send worst", "echoes");
    for (const Phase& p : gResults.phases)
      std::printf("%-8s %8.2f %12s %12s %7.1f MiB %6.1f MiB %11ld %12s %12s %4ld/%ld\n", p.name.c_str(), p.fps,
                  benchsupport::Format(p.frameMedian, Quantity::Seconds).c_str(),
                  benchsupport::Format(p.frameP99, Quantity::Seconds).c_str(), p.rssPeak, p.rssPeak - quiet.rssPeak,
                  p.delivered, benchsupport::Format(p.sendMedian, Quantity::Seconds).c_str(),
                  benchsupport::Format(p.sendWorst, Quantity::Seconds).c_str(), p.echoesAnswered, p.echoesSent);
    for (size_t i = 1; i < gResults.phases.size(); ++i) {
      const Phase& f = gResults.phases[i];
      report.Ratio("frames per second, " + f.name + " vs quiet", "BM_Flood", f.fps, quiet.fps, Report::Better::Higher,
                   kMinFpsRatio, Quantity::PerSecond);
      report.Ratio("frame p99, " + f.name + " vs quiet", "BM_Flood", f.frameP99, quiet.frameP99, Report::Better::Lower,
                   Report::kNoTarget, Quantity::Seconds);
      char detail[160];
      std::snprintf(detail, sizeof detail, "+%.1f MiB over quiet (%.1f MiB peak)", f.rssPeak - quiet.rssPeak, f.rssPeak);
      report.Check(f.name + ": resident size grows <= " + std::to_string(int(kMaxRssGrowthMiB)) + " MiB", "BM_Flood",
                   f.rssPeak - quiet.rssPeak <= kMaxRssGrowthMiB, detail);
      std::snprintf(detail, sizeof detail, "worst %s (quiet %s)", benchsupport::Format(f.sendWorst, Quantity::Seconds).c_str(),
                    benchsupport::Format(quiet.sendWorst, Quantity::Seconds).c_str());
      report.Check(f.name + ": SendMessage never waits 10 ms", "BM_Flood", f.sendWorst < kMaxSendSeconds, detail);
      std::snprintf(detail, sizeof detail, "%ld of %ld echoes, %ld messages delivered, %s", f.echoesAnswered,
                    f.echoesSent, f.delivered, f.connected ? "connected" : "NOT connected");
      report.Check(f.name + ": answered and connected", "BM_Flood",
                   f.connected && f.echoesSent > 0 && f.echoesAnswered == f.echoesSent, detail);
    }
  }
  return report.Finish();
}

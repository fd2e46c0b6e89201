// Against the dev server's game server on loopback:
//  - BM_Soak: the TCP client sends and receives frames of mixed sizes for a fixed time (default 2 s,
//    NET_SOAK_SECONDS overrides) with up to 32 in flight; every answer is checked by the sequence
//    number in its body, so a lost, duplicated, reordered or damaged frame fails the run and the
//    program.
//  - BM_RoundTripClient vs BM_RoundTripPlainAsio: one 64-byte message at a time, answered before the
//    next is sent; through NetWorkManager and the frame pump (OnUpdate run in a tight loop, packets
//    handed to a script sink), through the bare TCP client and its receive queue, and through a
//    plain blocking Asio client on the same server.
//  - BM_RoundTripInterleaved: the manager road and the plain Asio client in alternating blocks of
//    round trips on the same server, so that both see the same machine (a loaded or throttled
//    machine moves both); the ratio is the median of the blocks' ratios. This is the figure the
//    0.8x minimum applies to; the separate runs above are printed for scale.
#include <benchmark/benchmark.h>

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/report.h"
#include "net/NetClientSink.h"
#include "net/NetScriptSink.h"
#include "net/NetWorkManager.h"
#include "net/SimpleClient.h"
#include "net/NetTcpClient.h"
#include "net/ThreadSafeQueue.h"
#include "tools/devserver/game/GameServer.h"

namespace {

using Clock = std::chrono::steady_clock;

class QueueSink : public net::NetClientSink {
 public:
  void SendNetNotify(const net::NetNotify& n) override { last = n.status; }
  void AddReceivePackage(net::NetPacket&& p) override { packets.Enqueue(std::move(p)); }
  void RequestDisConnect() override {
    if (auto* c = client.load()) c->Close();
    packets.Clear();
  }
  std::atomic<net::NetTcpClient*> client{nullptr};
  std::atomic<net::ConnectionStatus> last{net::ConnectionStatus::NONE};
  net::ThreadSafeQueue<net::NetPacket> packets;
};

struct Rig {
  Rig() {
    server.Start(0);
    sink = std::make_shared<QueueSink>();
    client = std::make_unique<net::NetTcpClient>([s = sink] { return s; });
    sink->client = client.get();
    client->Connect("127.0.0.1", server.port());
  }
  ~Rig() {
    sink->client = nullptr;
    client.reset();
    server.Stop();
  }
  devserver::GameServer server;
  std::shared_ptr<QueueSink> sink;
  std::unique_ptr<net::NetTcpClient> client;
};

size_t SizeFor(uint32_t seq) {
  static constexpr size_t kSizes[] = {4, 17, 64, 300, 1024, 4000, 16384, 60000};
  return kSizes[(seq * 2654435761u >> 7) % 8];
}

std::vector<uint8_t> BodyFor(uint32_t seq) {
  std::vector<uint8_t> b(SizeFor(seq));
  b[0] = static_cast<uint8_t>(seq);
  b[1] = static_cast<uint8_t>(seq >> 8);
  b[2] = static_cast<uint8_t>(seq >> 16);
  b[3] = static_cast<uint8_t>(seq >> 24);
  for (size_t i = 4; i < b.size(); ++i) b[i] = static_cast<uint8_t>(seq + i);
  return b;
}

// What the soak saw (filled by BM_Soak, checked by main). Each answer carries the sequence number
// of its frame in its first four bytes (little endian) and is compared with that frame's body.
struct SoakResult {
  uint32_t sent = 0, answered = 0;  // answered: distinct frames answered
  uint64_t duplicated = 0, reordered = 0, damaged = 0, badSignatures = 0;
  bool ran = false;
  uint32_t lost() const { return sent - answered; }
  bool clean() const { return ran && sent > 0 && lost() == 0 && duplicated == 0 && reordered == 0 && damaged == 0 && badSignatures == 0; }
} g_soak;

void BM_Soak(benchmark::State& state) {
  const char* env = std::getenv("NET_SOAK_SECONDS");
  const double seconds = env ? std::atof(env) : 2.0;
  constexpr uint32_t kWindow = 32;
  for (auto _ : state) {
    Rig rig;
    if (!rig.client->IsConnected()) return state.SkipWithError("could not connect");
    SoakResult r;
    r.ran = true;
    std::vector<bool> seen;
    uint32_t next = 0;  // one past the highest sequence number answered
    uint64_t bytes = 0, answers = 0;
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    auto drainUntil = until + std::chrono::seconds(10);
    while (Clock::now() < drainUntil) {
      const bool sending = Clock::now() < until;
      while (sending && r.sent - r.answered < kWindow) {
        rig.client->SendData(devserver::GameServer::BuildFrame(7, BodyFor(r.sent)), 1);
        ++r.sent;
        seen.push_back(false);
      }
      bool any = false;
      while (auto p = rig.sink->packets.Dequeue()) {
        any = true;
        ++answers;
        bytes += p->dataBytes.size() + 32;
        const auto& b = p->dataBytes;
        const uint32_t seq = b.size() < 4 ? UINT32_MAX : uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
        if (seq >= r.sent || b != BodyFor(seq)) {
          ++r.damaged;
        } else if (seen[seq]) {
          ++r.duplicated;
        } else {
          seen[seq] = true;
          ++r.answered;
          if (seq < next) ++r.reordered;  // answered after a later frame
          next = std::max(next, seq + 1);
        }
      }
      if (!sending && r.answered == r.sent) break;
      if (!rig.client->IsConnected()) break;
      if (!any) std::this_thread::yield();
    }
    r.badSignatures = rig.server.badSignatures();
    g_soak = r;
    state.counters["sent"] = r.sent;
    state.counters["lost"] = r.lost();
    state.counters["items_per_second"] = benchmark::Counter(static_cast<double>(answers), benchmark::Counter::kIsRate);
    state.counters["bytes_per_second"] = benchmark::Counter(static_cast<double>(2 * bytes), benchmark::Counter::kIsRate);
    if (!r.clean()) state.SkipWithError("frames lost, duplicated, reordered or damaged, or a signature refused");
  }
}

constexpr int kRoundTrips = 5000;

void BM_RoundTripClient(benchmark::State& state) {
  Rig rig;
  const std::vector<uint8_t> body(64, 1);
  for (auto _ : state) {
    for (int i = 0; i < kRoundTrips; ++i) {
      rig.client->SendData(devserver::GameServer::BuildFrame(9, body), 1);
      std::optional<net::NetPacket> p;
      while (!(p = rig.sink->packets.Dequeue())) {
        if (!rig.client->IsConnected()) return state.SkipWithError("connection lost");
      }
      benchmark::DoNotOptimize(p->dataBytes.data());
    }
  }
  state.counters["items_per_second"] = benchmark::Counter(static_cast<double>(state.iterations() * kRoundTrips), benchmark::Counter::kIsRate);
}

struct CountingScript : net::NetScriptSink {
  bool CallNetMsg(uint32_t, const std::vector<uint8_t>& body, uint32_t) override {
    benchmark::DoNotOptimize(body.data());
    ++calls;
    return true;
  }
  int64_t calls = 0;
};

// One 64-byte message at a time through NetWorkManager and the frame pump, answered before the
// next goes; the client is held once, so that the pump's spin takes no lock of the manager.
class ManagerRoad {
 public:
  explicit ManagerRoad(uint16_t port) : manager_(net::NetWorkManager::Instance()) {
    manager_->SetScriptSink(script_);
    manager_->OnStart();
    manager_->Connect("127.0.0.1", port);
    manager_->OnUpdate();  // delivers CONNECTED: the client is active
    client_ = manager_->currentClient();
  }
  ~ManagerRoad() {
    manager_->DisConnect();
    manager_->SetScriptSink(nullptr);
  }
  bool connected() const { return client_ && client_->IsActive(); }
  // False when the connection was lost.
  bool RoundTrip() {
    const int64_t before = script_->calls;
    manager_->SendMessage(9, body_);
    while (script_->calls == before) {
      manager_->OnUpdate();
      if (!client_->IsActive()) return false;
    }
    return true;
  }

 private:
  net::NetWorkManager* manager_;
  std::shared_ptr<CountingScript> script_ = std::make_shared<CountingScript>();
  std::shared_ptr<net::SimpleClient> client_;
  const std::vector<uint8_t> body_ = std::vector<uint8_t>(64, 1);
};

// The same exchange through a plain blocking Asio client.
class PlainAsioRoad {
 public:
  explicit PlainAsioRoad(uint16_t port) : socket_(io_) {
    socket_.connect({asio::ip::make_address("127.0.0.1"), port});
    socket_.set_option(asio::ip::tcp::no_delay(true));
  }
  void RoundTrip() {
    asio::write(socket_, asio::buffer(devserver::GameServer::BuildFrame(9, body_)));
    asio::read(socket_, asio::buffer(head_));
    net::NetPacketHeader h;
    h.ToHeader(head_);
    answer_.resize(static_cast<size_t>(h.packetlen));
    asio::read(socket_, asio::buffer(answer_));
    benchmark::DoNotOptimize(answer_.data());
  }

 private:
  asio::io_context io_;
  asio::ip::tcp::socket socket_;
  const std::vector<uint8_t> body_ = std::vector<uint8_t>(64, 1);
  std::vector<uint8_t> head_ = std::vector<uint8_t>(32), answer_;
};

void BM_RoundTripManager(benchmark::State& state) {
  devserver::GameServer server;
  server.Start(0);
  ManagerRoad road(server.port());
  if (!road.connected()) return state.SkipWithError("could not connect");
  for (auto _ : state)
    for (int i = 0; i < kRoundTrips; ++i)
      if (!road.RoundTrip()) return state.SkipWithError("connection lost");
  state.counters["items_per_second"] = benchmark::Counter(static_cast<double>(state.iterations() * kRoundTrips), benchmark::Counter::kIsRate);
}

void BM_RoundTripPlainAsio(benchmark::State& state) {
  devserver::GameServer server;
  server.Start(0);
  PlainAsioRoad road(server.port());
  for (auto _ : state)
    for (int i = 0; i < kRoundTrips; ++i) road.RoundTrip();
  state.counters["items_per_second"] = benchmark::Counter(static_cast<double>(state.iterations() * kRoundTrips), benchmark::Counter::kIsRate);
}

// Median rates of the interleaved blocks (filled by BM_RoundTripInterleaved, printed by main).
struct Interleaved {
  double managerPerSecond = 0, plainPerSecond = 0, ratio = 0;
  int blocks = 0;
} g_interleaved;

using benchsupport::Median;

void BM_RoundTripInterleaved(benchmark::State& state) {
  constexpr int kBlock = 500;
  constexpr int kBlocks = 30;
  devserver::GameServer server;
  server.Start(0);
  ManagerRoad manager(server.port());
  if (!manager.connected()) return state.SkipWithError("could not connect");
  PlainAsioRoad plain(server.port());

  // Round trips per second over one block; negative when the connection was lost.
  auto managerBlock = [&]() -> double {
    const auto t0 = Clock::now();
    for (int i = 0; i < kBlock; ++i)
      if (!manager.RoundTrip()) return -1;
    return kBlock / std::chrono::duration<double>(Clock::now() - t0).count();
  };
  auto plainBlock = [&]() -> double {
    const auto t0 = Clock::now();
    for (int i = 0; i < kBlock; ++i) plain.RoundTrip();
    return kBlock / std::chrono::duration<double>(Clock::now() - t0).count();
  };

  std::vector<double> managerRates, plainRates, ratios;
  for (auto _ : state) {
    managerBlock();  // warm both roads
    plainBlock();
    for (int b = 0; b < kBlocks; ++b) {
      double m = 0, p = 0;
      if (b % 2) {  // alternate the order, so neither always runs second
        p = plainBlock();
        m = managerBlock();
      } else {
        m = managerBlock();
        p = plainBlock();
      }
      if (m < 0) return state.SkipWithError("connection lost");
      managerRates.push_back(m);
      plainRates.push_back(p);
      ratios.push_back(m / p);
    }
  }
  g_interleaved = {Median(managerRates), Median(plainRates), Median(ratios), static_cast<int>(ratios.size())};
  state.counters["manager_per_second"] = g_interleaved.managerPerSecond;
  state.counters["plain_per_second"] = g_interleaved.plainPerSecond;
  state.counters["ratio"] = g_interleaved.ratio;
}

BENCHMARK(BM_Soak)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundTripManager)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundTripClient)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundTripPlainAsio)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundTripInterleaved)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchsupport::Report report(argc, argv);
  report.Run();
  const SoakResult& s = g_soak;
  report.Check("soak: every frame answered once, in order", "BM_Soak", s.clean(),
               std::to_string(s.sent) + " sent, " + std::to_string(s.lost()) + " lost, " + std::to_string(s.duplicated) +
                   " duplicated, " + std::to_string(s.reordered) + " reordered, " + std::to_string(s.damaged) +
                   " damaged, " + std::to_string(s.badSignatures) + " bad signatures");
  // The interleaved blocks carry the target; the separate runs are printed for scale.
  report.Ratio("round trips, interleaved: NetWorkManager+pump vs plain Asio", "BM_RoundTripInterleaved",
               g_interleaved.managerPerSecond, g_interleaved.plainPerSecond, benchsupport::Report::Better::Higher, 0.8,
               benchsupport::Quantity::PerSecond, g_interleaved.ratio);
  report.Rate("round trips: NetWorkManager+pump vs plain Asio", "BM_RoundTripManager/real_time",
              "BM_RoundTripPlainAsio/real_time", "items_per_second", report.kNoTarget);
  report.Rate("round trips: bare TCP client vs plain Asio", "BM_RoundTripClient/real_time",
              "BM_RoundTripPlainAsio/real_time", "items_per_second", report.kNoTarget);
  return report.Finish();
}

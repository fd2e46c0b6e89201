// The receive cut-out (append to the cyclic buffer, cut out headers and bodies with their per-packet
// allocations) against memcpy of the same bytes, both in 51,200-byte chunks.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/support/report.h"
#include "net/NetPacketHeader.h"
#include "net/NetStateObject.h"

namespace {

constexpr size_t kChunk = 51200;
constexpr size_t kStreamBytes = size_t{8} << 20;

std::vector<uint8_t> MakeStream(size_t bodySize) {
  std::vector<uint8_t> body(bodySize, 0x3C), out;
  out.reserve(kStreamBytes + bodySize + 64);
  uint32_t type = 0;
  while (out.size() < kStreamBytes) {
    net::NetPacketHeader h(type++, static_cast<int32_t>(bodySize));
    const auto head = h.ToBytes();
    out.insert(out.end(), head.begin(), head.end());
    out.insert(out.end(), body.begin(), body.end());
  }
  return out;
}

void BM_CutOut(benchmark::State& state) {
  const size_t bodySize = static_cast<size_t>(state.range(0));
  const auto stream = MakeStream(bodySize);
  // The ring a default Linux socket gets (receive buffer 131,072 -> twice that); the chunks fed are
  // the 51,200 bytes of the minimum chunk buffer.
  net::NetStateObject so;
  so.InitWithReceiveBufferSize(131072);
  size_t packets = 0;
  const net::NetStateObject::PacketDeliver deliver = [&packets](net::NetPacket&& p) {
    benchmark::DoNotOptimize(p.dataBytes.data());
    ++packets;
  };
  for (auto _ : state) {
    for (size_t at = 0; at < stream.size(); at += kChunk) {
      const size_t n = std::min(kChunk, stream.size() - at);
      if (so.Append(stream.data() + at, n, deliver) != net::NetStateObject::Result::Ok) {
        state.SkipWithError("cut-out refused the stream");
        return;
      }
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
  state.counters["packets"] = benchmark::Counter(static_cast<double>(packets), benchmark::Counter::kIsRate);
}

void BM_Memcpy(benchmark::State& state) {
  const auto stream = MakeStream(static_cast<size_t>(state.range(0)));
  std::vector<uint8_t> dst(kChunk);
  for (auto _ : state) {
    for (size_t at = 0; at < stream.size(); at += kChunk) {
      const size_t n = std::min(kChunk, stream.size() - at);
      std::memcpy(dst.data(), stream.data() + at, n);
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}

BENCHMARK(BM_CutOut)->Arg(64)->Arg(1024)->Arg(65536);
BENCHMARK(BM_Memcpy)->Arg(64)->Arg(1024)->Arg(65536);

}  // namespace

int main(int argc, char** argv) {
  benchsupport::Report report(argc, argv, {.repetitions = 5});
  report.Run();
  report.Rate("cut-out vs memcpy, 64 B bodies", "BM_CutOut/64", "BM_Memcpy/64", "bytes_per_second", report.kNoTarget);
  report.Rate("cut-out vs memcpy, 1 KiB bodies", "BM_CutOut/1024", "BM_Memcpy/1024", "bytes_per_second", 0.25);
  report.Rate("cut-out vs memcpy, 64 KiB bodies", "BM_CutOut/65536", "BM_Memcpy/65536", "bytes_per_second",
              report.kNoTarget);
  return report.Finish();
}

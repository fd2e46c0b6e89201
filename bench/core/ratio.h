// Console output as usual, then each benchmark's rate against its peer in the same run (medians
// of the repetitions), with the ratio the subject must reach.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/run_times.h"

namespace appbench {

struct Pair {
  std::string subject, peer, counter;  // counter: "items_per_second" or "bytes_per_second"
  double minimum;                      // subject rate / peer rate must reach this
};

inline int Run(int argc, char** argv, const std::vector<Pair>& pairs) {
  std::vector<char*> args(argv, argv + argc);
  bool reps = false;
  for (char* a : args) reps = reps || std::string(a).starts_with("--benchmark_repetitions");
  // Repetitions interleaved in random order, so that a change of machine load hits a benchmark
  // and its peer alike; medians of 9.
  std::string r = "--benchmark_repetitions=9", agg = "--benchmark_report_aggregates_only=true",
              mix = "--benchmark_enable_random_interleaving=true";
  if (!reps) {
    args.push_back(r.data());
    args.push_back(agg.data());
    args.push_back(mix.data());
  }
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  benchsupport::RunTimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bool ok = true;
  std::printf("\n");
  for (const auto& p : pairs) {
    const double s = reporter.Counter(p.subject, p.counter).value_or(0);
    const double q = reporter.Counter(p.peer, p.counter).value_or(0);
    if (s <= 0 || q <= 0) {
      std::printf("ratio %s / %s: missing (filtered out?)\n", p.subject.c_str(), p.peer.c_str());
      continue;
    }
    const double ratio = s / q;
    const bool pass = ratio >= p.minimum;
    ok = ok && pass;
    std::printf("ratio %s / %s = %.3f (rate of the subject over its peer; needs >= %.3f) %s\n", p.subject.c_str(),
                p.peer.c_str(), ratio, p.minimum, pass ? "ok" : "BELOW");
  }
  benchmark::Shutdown();
  return ok ? 0 : 1;
}

}  // namespace appbench

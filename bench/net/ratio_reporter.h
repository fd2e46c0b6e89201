// Console output as usual, plus the ratios between a benchmark and its peer in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/run_times.h"

namespace netbench {

struct RatioPair {
  std::string subject, peer, counter, label;  // benchmark names: "BM_X/64", "BM_X/real_time"
  double minimum;                             // the ratio the subject must reach; 0: none
};

// Prints every ratio of the counters (medians of the repetitions when there are several, else the
// single run); false when one is below its minimum.
inline bool PrintRatios(const benchsupport::RunTimesReporter& reporter, const std::vector<RatioPair>& pairs) {
  auto scale = [](const std::string& counter, double v) { return counter == "bytes_per_second" ? v / 1e6 : v; };
  auto unit = [](const std::string& counter) { return counter == "bytes_per_second" ? "MB/s" : "/s"; };
  bool ok = true;
  std::printf("\n");
  for (const auto& p : pairs) {
    const auto s = reporter.Counter(p.subject, p.counter);
    const auto q = reporter.Counter(p.peer, p.counter);
    if (!s || !q || *q <= 0) {
      std::printf("ratio %-40s missing (was it filtered out?)\n", p.label.c_str());
      continue;
    }
    const double ratio = *s / *q;
    const bool pass = p.minimum <= 0 || ratio >= p.minimum;
    ok = ok && pass;
    std::printf("ratio %-40s %8.3fx  (%s %.1f vs %s %.1f %s)%s\n", p.label.c_str(), ratio, p.subject.c_str(),
                scale(p.counter, *s), p.peer.c_str(), scale(p.counter, *q), unit(p.counter),
                p.minimum > 0 ? (pass ? "  [>= min ok]" : "  [BELOW MIN]") : "");
  }
  return ok;
}

// Runs every benchmark (5 repetitions unless the command line says otherwise) and prints the ratios
// of the medians. Exit status 1 when a ratio is below its minimum.
inline int RunWithRatios(int argc, char** argv, const std::vector<RatioPair>& pairs, int repetitions = 5) {
  std::vector<char*> args(argv, argv + argc);
  bool hasRepetitions = false;
  for (char* a : args) hasRepetitions = hasRepetitions || std::string(a).rfind("--benchmark_repetitions", 0) == 0;
  std::string rep = "--benchmark_repetitions=" + std::to_string(repetitions);
  std::string aggregatesOnly = "--benchmark_report_aggregates_only=true";
  if (!hasRepetitions && repetitions > 1) {
    args.push_back(rep.data());
    args.push_back(aggregatesOnly.data());
  }
  argc = static_cast<int>(args.size());
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  benchsupport::RunTimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const bool ok = PrintRatios(reporter, pairs);
  benchmark::Shutdown();
  return ok ? 0 : 1;
}

}  // namespace netbench

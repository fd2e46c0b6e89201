// Console output plus, at the end, the ratio of each benchmark to its peer from the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/run_times.h"

namespace bindbench {

struct Ratio {
  std::string subject;  // benchmark name without the run settings: "BM_X" or "BM_X/10000/0"
  std::string peer;     // likewise
  std::string label;
  double limit;         // the target; 0 for none
};

inline int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchsupport::RunTimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-58s %10s %10s %8s %8s\n", "ratio (subject / peer, median time per iteration)", "subject", "peer", "ratio", "target");
  for (const auto& r : ratios) {
    // Medians of the repetitions when there are several, else the one run.
    const double s = reporter.RealTime(r.subject), p = reporter.RealTime(r.peer);
    if (s < 0 || p <= 0) continue;  // filtered out
    const double ratio = s / p;
    char target[32] = "-";
    if (r.limit > 0) std::snprintf(target, sizeof target, "<= %.2f%s", r.limit, ratio <= r.limit ? "" : " !");
    std::printf("%-58s %10.1f %10.1f %8.3f %8s\n", r.label.c_str(), s, p, ratio, target);
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace bindbench

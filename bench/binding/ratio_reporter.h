// Console output plus, at the end, the ratio of each benchmark to its peer from the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace bindbench {

struct Ratio {
  std::string subject;  // benchmark name
  std::string peer;     // benchmark name
  std::string label;
  double limit;         // the target; 0 for none
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Keeps, per benchmark, the median of its repetitions when there are several, else its one run
  // (in the run's time unit: ns unless the benchmark says otherwise).
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      // The name without the repetition count: "BM_X" or "BM_X/10000/0".
      const std::string name = r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        ns_[name] = r.GetAdjustedRealTime();
        medians_.insert(name);
      } else if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !medians_.count(name)) {
        ns_[name] = r.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double Time(const std::string& name) const {
    auto it = ns_.find(name);
    return it == ns_.end() ? -1 : it->second;
  }

 private:
  std::map<std::string, double> ns_;
  std::set<std::string> medians_;
};

inline int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-58s %10s %10s %8s %8s\n", "ratio (subject / peer, median time per iteration)", "subject", "peer", "ratio", "target");
  for (const auto& r : ratios) {
    const double s = reporter.Time(r.subject), p = reporter.Time(r.peer);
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

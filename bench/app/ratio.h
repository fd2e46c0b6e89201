// Console output as usual, then each benchmark's rate against its peer in the same run (medians
// of the repetitions), with the ratio the subject must reach.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace appbench {

struct Pair {
  std::string subject, peer, counter;  // counter: "items_per_second" or "bytes_per_second"
  double minimum;                      // subject rate / peer rate must reach this
};

class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs)
      if (!r.error_occurred)
        for (const auto& [name, c] : r.counters) values[r.benchmark_name() + "|" + name] = c.value;
  }
  double Get(const std::string& bench, const std::string& counter) const {
    auto it = values.find(bench + "_median|" + counter);
    if (it == values.end()) it = values.find(bench + "|" + counter);
    return it == values.end() ? 0 : it->second;
  }
  std::map<std::string, double> values;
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
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bool ok = true;
  std::printf("\n");
  for (const auto& p : pairs) {
    const double s = reporter.Get(p.subject, p.counter), q = reporter.Get(p.peer, p.counter);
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

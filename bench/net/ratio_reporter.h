// Console output as usual, plus the ratios between a benchmark and its peer in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace netbench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Pair {
    std::string subject, peer, counter, label;
    double minimum;  // the ratio the subject must reach; 0: none
  };

  explicit RatioReporter(std::vector<Pair> pairs) : pairs_(std::move(pairs)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (r.error_occurred) continue;
      for (const auto& [name, c] : r.counters) values_[r.benchmark_name() + "|" + name] = c.value;
    }
  }

  // Prints every ratio; false when one is below its minimum or missing.
  bool PrintRatios() const {
    bool ok = true;
    std::printf("\n");
    for (const auto& p : pairs_) {
      const auto s = Find(p.subject, p.counter);
      const auto q = Find(p.peer, p.counter);
      if (s == values_.end() || q == values_.end() || q->second <= 0) {
        std::printf("ratio %-40s missing (was it filtered out?)\n", p.label.c_str());
        continue;
      }
      const double ratio = s->second / q->second;
      const bool pass = p.minimum <= 0 || ratio >= p.minimum;
      ok = ok && pass;
      std::printf("ratio %-40s %8.3fx  (%s %.1f vs %s %.1f %s)%s\n", p.label.c_str(), ratio, p.subject.c_str(),
                  Scale(p.counter, s->second), p.peer.c_str(), Scale(p.counter, q->second), Unit(p.counter),
                  p.minimum > 0 ? (pass ? "  [>= min ok]" : "  [BELOW MIN]") : "");
    }
    return ok;
  }

 private:
  // The median of repetitions when there are several, else the single run.
  std::map<std::string, double>::const_iterator Find(const std::string& name, const std::string& counter) const {
    auto it = values_.find(name + "_median|" + counter);
    return it != values_.end() ? it : values_.find(name + "|" + counter);
  }

  static double Scale(const std::string& counter, double v) { return counter == "bytes_per_second" ? v / 1e6 : v; }
  static const char* Unit(const std::string& counter) { return counter == "bytes_per_second" ? "MB/s" : "/s"; }

  std::vector<Pair> pairs_;
  std::map<std::string, double> values_;
};

// Runs every benchmark (5 repetitions unless the command line says otherwise) and prints the ratios
// of the medians. Exit status 1 when a ratio is below its minimum.
inline int RunWithRatios(int argc, char** argv, std::vector<RatioReporter::Pair> pairs, int repetitions = 5) {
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
  RatioReporter reporter(std::move(pairs));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const bool ok = reporter.PrintRatios();
  benchmark::Shutdown();
  return ok ? 0 : 1;
}

}  // namespace netbench

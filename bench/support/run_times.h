// What every benchmark of a run measured, kept by name so that a program can print, after the
// console report, the ratio of a benchmark to its peer from the same run. Header-only.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace benchsupport {

// One benchmark's measurements. Times are per iteration, in the benchmark's time unit (ns unless
// it says otherwise).
struct Measured {
  // The name without the run settings: the function and its arguments ("BM_X", "BM_X/10000/0"),
  // where the full name may go on with "/min_time:2.000", "/repeats:9", "/real_time" and so on.
  std::string baseName;
  // The adjusted real time and the counters: those of the "median" aggregate when the benchmark
  // ran with repetitions, else those of its (last) run.
  double realTime = -1;
  std::map<std::string, double> counters;
  bool fromMedian = false;
  // The least real time over its runs (repetitions, or the same name registered several times):
  // for "best of N". Over the medians when only the aggregates are reported.
  double bestRealTime = -1;
  int runs = 0;  // the runs reported one by one
};

// The console report as usual, and each benchmark's measurements by name. Failed runs are left
// out, so a failed benchmark reads as missing.
class RunTimesReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) Record(r);
    ConsoleReporter::ReportRuns(runs);
  }

  // The benchmark whose full name is `name` ("BM_X/real_time", "BM_X/64"), else the first (by
  // full name) whose name without the run settings is `name`: "BM_X" finds "BM_X/real_time" and
  // "BM_X/repeats:9", "BM_X/10000/0" finds "BM_X/10000/0/repeats:5". Null when it did not run
  // (filtered out or failed).
  const Measured* Find(const std::string& name) const {
    if (auto it = measured_.find(name); it != measured_.end()) return &it->second;
    for (const auto& [full, m] : measured_)
      if (m.baseName == name) return &m;
    return nullptr;
  }

  // Find(name)'s real time; -1 when it did not run.
  double RealTime(const std::string& name) const {
    const Measured* m = Find(name);
    return m ? m->realTime : -1;
  }

  // Find(name)'s best real time over its runs; -1 when it did not run.
  double BestRealTime(const std::string& name) const {
    const Measured* m = Find(name);
    return m ? m->bestRealTime : -1;
  }

  // Find(name)'s user counter ("items_per_second", "bytes_per_second", ...); nothing when the
  // benchmark did not run or has no such counter.
  std::optional<double> Counter(const std::string& name, const std::string& counter) const {
    const Measured* m = Find(name);
    if (!m) return std::nullopt;
    auto it = m->counters.find(counter);
    if (it == m->counters.end()) return std::nullopt;
    return it->second;
  }

 private:
  void Record(const Run& r) {
    if (r.error_occurred) return;
    const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
    const bool single = r.run_type == Run::RT_Iteration && r.iterations > 0;
    if (!median && !single) return;  // the other aggregates: mean, stddev, cv, big-O
    Measured& m = measured_[r.run_name.str()];
    m.baseName = r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
    const double t = r.GetAdjustedRealTime();
    if (single) ++m.runs;
    if ((single || m.runs == 0) && (m.bestRealTime < 0 || t < m.bestRealTime)) m.bestRealTime = t;
    if (median || !m.fromMedian) {
      m.realTime = t;
      m.counters.clear();
      for (const auto& [name, c] : r.counters) m.counters[name] = c.value;
      m.fromMedian = median;
    }
  }

  std::map<std::string, Measured> measured_;
};

// The median of `v` (the mean of the middle two when their number is even); 0 when empty.
inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace benchsupport

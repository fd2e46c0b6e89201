// The one reporter of every benchmark program (see bench/README.md). A program runs its
// benchmarks through `Report`, then states its figures:
//   - Time:  a benchmark's time per iteration over its peer's from the same run, at most a target;
//   - Rate:  a benchmark's counter ("items_per_second", ...) over its peer's, at least a target;
//   - Ratio: a figure the program measured itself (interleaved blocks), lower or higher better;
//   - Check: a condition that must hold (a soak that lost no frame).
// Each line prints what was measured, the target and "ok" or "MISSED"; a line whose run failed or
// did not report (SkipWithError, a peer program that failed, a counter that is absent) prints
// "FAILED" and counts as a failure, never skipped. Every run that failed is listed, whether or not
// a line uses it. Finish() prints the table and returns the exit status: 1 when any target was
// missed or any run failed, else 0. Header-only.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace benchsupport {

// One benchmark's measurements.
struct Measured {
  // The name without the run settings: the function and its arguments ("BM_X", "BM_X/10000/0"),
  // where the full name may go on with "/min_time:2.000", "/repeats:9", "/real_time" and so on.
  std::string baseName;
  // Seconds of real time per iteration (adjusted for manual time) and the counters: those of the
  // "median" aggregate when the benchmark ran with repetitions, else those of its (last) run.
  double seconds = -1;
  std::map<std::string, double> counters;
  bool fromMedian = false;
  // The least seconds per iteration over its runs (repetitions, or the same name registered
  // several times): for "best of N".
  double bestSeconds = -1;
  int runs = 0;  // the runs that succeeded
};

// The console report, and each benchmark's measurements and failures by name. It receives every
// repetition (so that one failed repetition among nine is seen) and shows on the console only the
// aggregates of a repeated benchmark, its failed repetitions, and the single runs of the others.
class RunTimesReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const Run& r : runs) {
      Record(r);
      const bool repeatedRun = r.run_type == Run::RT_Iteration && r.repetitions > 1 && !r.error_occurred;
      if (!repeatedRun || !aggregatesOnly_) shown.push_back(r);
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
  }

  // Shows every repetition on the console as well (the aggregates follow them).
  void ShowEveryRepetition() { aggregatesOnly_ = false; }

  // The benchmark whose full name is `name` ("BM_X/real_time", "BM_X/64"), else the first (by
  // full name) whose name without the run settings is `name`: "BM_X" finds "BM_X/real_time" and
  // "BM_X/repeats:9", "BM_X/10000/0" finds "BM_X/10000/0/repeats:5". Null when no run of it
  // succeeded (filtered out or failed).
  const Measured* Find(const std::string& name) const {
    if (auto it = measured_.find(name); it != measured_.end()) return &it->second;
    for (const auto& [full, m] : measured_)
      if (m.baseName == name) return &m;
    return nullptr;
  }

  // The first error of a failed run of `name` (full name or name without run settings); nothing
  // when none of its runs failed.
  std::optional<std::string> Failure(const std::string& name) const {
    for (const auto& [full, f] : failures_)
      if (full == name || f.baseName == name) return f.message;
    return std::nullopt;
  }

  // Whether any run of `name` reported, successful or not.
  bool Ran(const std::string& name) const { return Find(name) || Failure(name); }

  // Seconds per iteration of Find(name); -1 when it did not run.
  double Seconds(const std::string& name) const {
    const Measured* m = Find(name);
    return m ? m->seconds : -1;
  }
  double BestSeconds(const std::string& name) const {
    const Measured* m = Find(name);
    return m ? m->bestSeconds : -1;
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

  struct Failed {
    std::string baseName, message;
    int count = 0;
  };
  // Every failed run by full name (one entry per name, with the first message).
  const std::map<std::string, Failed>& failures() const { return failures_; }

 private:
  static std::string BaseName(const Run& r) {
    return r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
  }

  void Record(const Run& r) {
    const std::string full = r.run_name.str();
    if (r.error_occurred) {
      Failed& f = failures_[full];
      if (f.count++ == 0) f = {BaseName(r), r.error_message.empty() ? "failed" : r.error_message, 1};
      return;
    }
    const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
    const bool single = r.run_type == Run::RT_Iteration && r.iterations > 0;
    if (!median && !single) return;  // the other aggregates: mean, stddev, cv, big-O
    Measured& m = measured_[full];
    m.baseName = BaseName(r);
    const double t = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
    if (single) ++m.runs;
    if ((single || m.runs == 0) && (m.bestSeconds < 0 || t < m.bestSeconds)) m.bestSeconds = t;
    if (median || !m.fromMedian) {
      m.seconds = t;
      m.counters.clear();
      for (const auto& [name, c] : r.counters) m.counters[name] = c.value;
      m.fromMedian = median;
    }
  }

  bool aggregatesOnly_ = true;
  std::map<std::string, Measured> measured_;
  std::map<std::string, Failed> failures_;
};

// The median of `v` (the mean of the middle two when their number is even); 0 when empty.
inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// What a measured value is, for printing it.
enum class Quantity { Seconds, PerSecond, BytesPerSecond, Number };

// Four significant digits, trailing zeros kept ("12.00", "469.2").
inline std::string Digits(double v) {
  char out[32];
  std::snprintf(out, sizeof out, "%#.4g", v);
  std::string s = out;
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

inline std::string Format(double v, Quantity q) {
  char out[48];
  if (q == Quantity::Seconds) {
    const char* unit = "s";
    double x = v;
    if (v < 1e-6) x = v * 1e9, unit = "ns";
    else if (v < 1e-3) x = v * 1e6, unit = "us";
    else if (v < 1) x = v * 1e3, unit = "ms";
    std::snprintf(out, sizeof out, "%s %s", Digits(x).c_str(), unit);
  } else if (q == Quantity::Number) {
    std::snprintf(out, sizeof out, "%s", Digits(v).c_str());
  } else {
    const char* prefix = "";
    double x = v;
    if (v >= 1e9) x = v / 1e9, prefix = "G";
    else if (v >= 1e6) x = v / 1e6, prefix = "M";
    else if (v >= 1e3) x = v / 1e3, prefix = "k";
    std::snprintf(out, sizeof out, "%s %s%s", Digits(x).c_str(), prefix, q == Quantity::BytesPerSecond ? "B/s" : "/s");
  }
  return out;
}

struct Options {
  int repetitions = 0;              // --benchmark_repetitions unless the command line sets it; 0: none
  bool randomInterleaving = false;  // --benchmark_enable_random_interleaving unless set
};

class Report {
 public:
  enum class Better { Lower, Higher };
  static constexpr double kNoTarget = 0;  // a figure printed for scale

  // Google Benchmark's flags from the command line, with `options` as defaults.
  Report(int argc, char** argv, Options options = {}) {
    std::vector<std::string> extra;
    auto given = [&](const char* flag) {
      for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind(flag, 0) == 0) return true;
      return false;
    };
    if (options.repetitions > 1 && !given("--benchmark_repetitions"))
      extra.push_back("--benchmark_repetitions=" + std::to_string(options.repetitions));
    if (options.randomInterleaving && !given("--benchmark_enable_random_interleaving"))
      extra.push_back("--benchmark_enable_random_interleaving=true");
    extra_ = extra;
    args_.assign(argv, argv + argc);
    for (auto& e : extra_) args_.push_back(e.data());
    int n = static_cast<int>(args_.size());
    benchmark::Initialize(&n, args_.data());
    args_.resize(static_cast<size_t>(n));
    if (n > 1) {
      for (int i = 1; i < n; ++i) std::fprintf(stderr, "%s: unknown argument '%s'\n", args_[0], args_[i]);
      badCommandLine_ = true;
    }
    const std::string filter = benchmark::GetBenchmarkFilter();
    filtered_ = !(filter.empty() || filter == "." || filter == "all");
  }
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;
  ~Report() { benchmark::Shutdown(); }

  // Runs the benchmarks the command line selects (none after a bad command line).
  void Run() {
    if (!badCommandLine_) benchmark::RunSpecifiedBenchmarks(&runs_);
  }
  RunTimesReporter& runs() { return runs_; }

  // The time per iteration of `subject` over `peer`'s (medians of repetitions): at most `atMost`.
  void Time(const std::string& label, const std::string& subject, const std::string& peer, double atMost) {
    AddPair(label, subject, peer, runs_.Seconds(subject), runs_.Seconds(peer), Better::Lower, atMost, Quantity::Seconds);
  }
  // The same over the least time of each (best of its runs).
  void BestTime(const std::string& label, const std::string& subject, const std::string& peer, double atMost) {
    AddPair(label, subject, peer, runs_.BestSeconds(subject), runs_.BestSeconds(peer), Better::Lower, atMost,
            Quantity::Seconds);
  }
  // The throughput of `subject` relative to `peer` doing the same work (the peer's time over the
  // subject's; the times are printed): at least `atLeast`.
  void Throughput(const std::string& label, const std::string& subject, const std::string& peer, double atLeast) {
    AddThroughput(label, subject, peer, runs_.Seconds(subject), runs_.Seconds(peer), atLeast);
  }
  // The same over the least time of each (best of its runs).
  void BestThroughput(const std::string& label, const std::string& subject, const std::string& peer, double atLeast) {
    AddThroughput(label, subject, peer, runs_.BestSeconds(subject), runs_.BestSeconds(peer), atLeast);
  }
  // `subject`'s counter over `peer`'s (a rate: "items_per_second", "bytes_per_second"): at least
  // `atLeast`.
  void Rate(const std::string& label, const std::string& subject, const std::string& peer, const std::string& counter,
            double atLeast) {
    const auto s = runs_.Counter(subject, counter), p = runs_.Counter(peer, counter);
    Line line{label, Better::Higher, atLeast, counter == "bytes_per_second" ? Quantity::BytesPerSecond : Quantity::PerSecond};
    if (!Resolve(line, subject) || !Resolve(line, peer)) return Add(line);
    if (!s || !p) {
      line.status = Status::Failed;
      line.why = "no counter '" + counter + "' in " + (!s ? subject : peer);
      return Add(line);
    }
    Measure(line, *s, *p);
  }
  // A figure the program measured itself within the benchmark `from` (subject and peer in
  // alternating blocks, say): subject / peer, `better` says which way, against `target`. `ratio`,
  // when given, is the figure itself (the median of the blocks' ratios, say), printed beside the
  // subject's and the peer's values.
  void Ratio(const std::string& label, const std::string& from, double subject, double peer, Better better,
             double target, Quantity q, std::optional<double> ratio = std::nullopt) {
    Line line{label, better, target, q};
    if (!Resolve(line, from)) return Add(line);
    Measure(line, subject, peer, ratio);
  }
  // A condition that must hold, measured within the benchmark `from`.
  void Check(const std::string& label, const std::string& from, bool ok, const std::string& detail) {
    Line line{label, Better::Lower, kNoTarget, Quantity::Number};
    line.check = true;
    line.measured = detail;
    if (Resolve(line, from)) line.status = ok ? Status::Ok : Status::Missed;
    Add(line);
  }

  // Prints the table and the failed runs; the exit status.
  int Finish() {
    int ok = 0, missed = 0, failed = 0, notRun = 0;
    int w = 24;
    for (const Line& l : lines_) w = std::max(w, static_cast<int>(l.label.size()));
    std::printf("\n%-*s %11s %11s %9s %10s  %s\n", w, "figure (subject / peer)", "subject", "peer", "measured", "target",
                "result");
    for (const Line& l : lines_) {
      std::string target = "-", result;
      if (!l.check && l.target > 0) {
        char t[32];
        std::snprintf(t, sizeof t, "%s %.2fx", l.better == Better::Lower ? "<=" : ">=", l.target);
        target = t;
      }
      switch (l.status) {
        case Status::Ok: result = l.check || l.target > 0 ? "ok" : "(for scale)"; ++ok; break;
        case Status::Missed: result = "MISSED"; ++missed; break;
        case Status::Failed: result = "FAILED: " + l.why; ++failed; break;
        case Status::NotRun: result = "not run (filtered out)"; ++notRun; break;
      }
      if (l.check) {
        std::printf("%-*s %44s  %s\n", w, l.label.c_str(), l.measured.c_str(), result.c_str());
      } else {
        std::printf("%-*s %11s %11s %9s %10s  %s\n", w, l.label.c_str(), l.subject.c_str(), l.peer.c_str(),
                    l.measured.c_str(), target.c_str(), result.c_str());
      }
    }
    int failedRuns = 0;
    for (const auto& [name, f] : runs_.failures()) {
      std::printf("failed run %s: %s%s\n", name.c_str(), f.message.c_str(),
                  f.count > 1 ? (" (" + std::to_string(f.count) + " runs)").c_str() : "");
      ++failedRuns;
    }
    if (badCommandLine_) std::printf("failed: unknown arguments on the command line\n");
    std::printf("result: %d ok, %d MISSED, %d FAILED, %d failed runs%s\n", ok, missed, failed, failedRuns,
                notRun ? (", " + std::to_string(notRun) + " not run").c_str() : "");
    std::fflush(stdout);
    return missed || failed || failedRuns || badCommandLine_ ? 1 : 0;
  }

 private:
  enum class Status { Ok, Missed, Failed, NotRun };
  struct Line {
    Line(std::string l, Better b, double t, Quantity q) : label(std::move(l)), better(b), target(t), quantity(q) {}
    std::string label;
    Better better;
    double target;
    Quantity quantity;
    bool check = false;
    Status status = Status::Failed;
    std::string subject = "-", peer = "-", measured = "-", why;
  };

  // False (with the line's status set) when `name` failed or did not run.
  bool Resolve(Line& line, const std::string& name) {
    if (auto f = runs_.Failure(name)) {
      line.status = Status::Failed;
      line.why = name + ": " + *f;
      return false;
    }
    if (!runs_.Find(name)) {
      line.status = filtered_ ? Status::NotRun : Status::Failed;
      line.why = name + " did not run";
      return false;
    }
    return true;
  }

  void AddPair(const std::string& label, const std::string& subject, const std::string& peer, double s, double p,
               Better better, double target, Quantity q) {
    Line line{label, better, target, q};
    if (!Resolve(line, subject) || !Resolve(line, peer)) return Add(line);
    Measure(line, s, p);
  }

  // Times of the same work: the figure is the peer's time over the subject's.
  void AddThroughput(const std::string& label, const std::string& subject, const std::string& peer, double s, double p,
                     double atLeast) {
    Line line{label, Better::Higher, atLeast, Quantity::Seconds};
    if (!Resolve(line, subject) || !Resolve(line, peer)) return Add(line);
    Measure(line, s, p, s > 0 ? p / s : -1);
  }

  void Measure(Line& line, double s, double p, std::optional<double> given = std::nullopt) {
    const double ratio = given ? *given : s / p;
    if (!(s > 0) || !(p > 0) || !std::isfinite(s) || !std::isfinite(p) || !(ratio > 0) || !std::isfinite(ratio)) {
      line.status = Status::Failed;
      line.why = "no measurement";
      return Add(line);
    }
    char m[32];
    std::snprintf(m, sizeof m, "%.3fx", ratio);
    line.subject = Format(s, line.quantity);
    line.peer = Format(p, line.quantity);
    line.measured = m;
    const bool pass = line.target <= 0 || (line.better == Better::Lower ? ratio <= line.target : ratio >= line.target);
    line.status = pass ? Status::Ok : Status::Missed;
    Add(line);
  }

  void Add(const Line& line) { lines_.push_back(line); }

  std::vector<std::string> extra_;
  std::vector<char*> args_;
  bool badCommandLine_ = false, filtered_ = false;
  RunTimesReporter runs_;
  std::vector<Line> lines_;
};

}  // namespace benchsupport

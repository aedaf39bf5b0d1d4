// Entry point shared by every benchmark program.
//
// Benchmarks are named "GROUP/ours" and "GROUP/REFERENCE". After the run, one line per
// reference is printed on standard output:
//     GROUP_vs_REFERENCE OURS_MS REFERENCE_MS RATIO
// where RATIO = reference time / our time (above 1 means ours is faster). A "GROUP/ours" run
// with an "allocations" counter (heap allocations per iteration) adds the line
//     GROUP_allocations COUNT
// and one with any further counter named "allocations_WHOSE" the line GROUP_allocations_WHOSE COUNT.
// Google Benchmark's own table goes to standard error.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  CollectingReporter() {
    SetOutputStream(&std::cerr);
    SetErrorStream(&std::cerr);
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    benchmark::ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const double ms = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
      std::string name = run.benchmark_name();
      // Drop Google Benchmark's decorations such as "/real_time" or "/iterations:10".
      for (const char* suffix : {"/real_time", "/manual_time"}) {
        const auto at = name.find(suffix);
        if (at != std::string::npos) name.erase(at);
      }
      const auto it = name.find("/iterations:");
      if (it != std::string::npos) name.erase(it);
      times_[name] = ms;
      for (const auto& [counter, value] : run.counters)
        if (counter == "allocations" || counter.rfind("allocations_", 0) == 0)
          allocations_[name + "\n" + counter] = value.value;
    }
  }

  void PrintComparisons() const {
    for (const auto& [name, ours] : times_) {
      const auto slash = name.rfind('/');
      if (slash == std::string::npos || name.substr(slash + 1) != "ours") continue;
      const std::string group = name.substr(0, slash);
      for (const auto& [other, ref] : times_) {
        if (other.size() <= group.size() + 1 || other.compare(0, group.size() + 1, group + "/") != 0)
          continue;
        const std::string refName = other.substr(group.size() + 1);
        if (refName == "ours" || refName.find('/') != std::string::npos) continue;
        std::printf("%s_vs_%s %.3f %.3f %.2f\n", group.c_str(), refName.c_str(), ours, ref,
                    ours > 0 ? ref / ours : 0.0);
      }
    }
    for (const auto& [key, count] : allocations_) {
      const auto newline = key.find('\n');
      const std::string name = key.substr(0, newline);
      const auto slash = name.rfind('/');
      if (slash != std::string::npos && name.substr(slash + 1) == "ours")
        std::printf("%s_%s %.0f\n", name.substr(0, slash).c_str(), key.substr(newline + 1).c_str(), count);
    }
    std::fflush(stdout);
  }

 private:
  std::map<std::string, double> times_;
  std::map<std::string, double> allocations_;  // "NAME\nCOUNTER"
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintComparisons();
  benchmark::Shutdown();
  return 0;
}

// The common main of the Google Benchmark programs: every case repeated many times with the
// repetitions of all cases interleaved, so that a neighbour's load hits both sides of a pair
// alike, and the median of each case kept for the ratios printed after the runs.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

// Keeps the median of every case as it is reported: CPU time, or wall time for the cases that
// measure it (UseRealTime/UseManualTime).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    for (const Run& R : Runs)
      if (R.run_type == Run::RT_Aggregate && R.aggregate_name == "median")
        Median[NameOf(R)] =
            R.run_name.time_type.empty() ? R.GetAdjustedCPUTime() : R.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(Runs);
  }
  // The function's name, with its arguments if it has any ("Case/1460").
  static std::string NameOf(const Run& R) {
    return R.run_name.args.empty() ? R.run_name.function_name
                                   : R.run_name.function_name + "/" + R.run_name.args;
  }
  // The median of a case, in the case's time unit, or 0 when it did not run.
  double Of(const std::string& Name) const {
    const auto Found = Median.find(Name);
    return Found == Median.end() ? 0.0 : Found->second;
  }

 private:
  std::map<std::string, double> Median;
};

// How a line that gives a figure and its goal ends.
inline const char* Verdict(bool Met) {
  return Met ? "goal met" : "goal NOT met";
}

// Reads Google Benchmark's flags from the command line, with the repetitions of all cases
// interleaved unless it says otherwise, and leaves the rest in argc and argv. Returns false when
// the command line holds something that Google Benchmark does not know.
inline bool Initialize(int& argc, char**& argv) {
  static std::vector<char*> Args;
  static char Interleave[] = "--benchmark_enable_random_interleaving=true";
  Args.assign(argv, argv + argc);
  Args.insert(Args.begin() + 1, Interleave);
  argc = static_cast<int>(Args.size());
  Args.push_back(nullptr);
  argv = Args.data();
  benchmark::Initialize(&argc, argv);
  return !benchmark::ReportUnrecognizedArguments(argc, argv);
}

// Runs the registered cases.
inline void Run(RatioReporter& Reporter) {
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
}

// Both at once, for a program that needs nothing else before the runs.
inline bool RunInterleaved(int argc, char** argv, RatioReporter& Reporter) {
  if (!Initialize(argc, argv)) return false;
  Run(Reporter);
  return true;
}

}  // namespace bench

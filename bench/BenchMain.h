#pragma once

#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "BenchErrorReporter.h"

// What every benchmark program does, so that CI can run them all alike (bench/README.md):
//  - `--brief` runs it in a few seconds: each benchmark for a short minimal time, or for the
//    fewer iterations it registers when `briefRun()`; the figures are rough, but every path still
//    runs and reports;
//  - `report` prints the figure that matters, a ratio to its same-run reference, against its
//    target, through `summary` (a line that starts "summary: ");
//  - the exit status is non-zero when a benchmark reported an error.

// True in a `--brief` run. Read from the process's own command line, so that it holds already
// where benchmarks are registered (`->Iterations(briefRun() ? 1 : 5)`), before `main`.
inline bool briefRun() {
  static const bool brief = [] {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string arg;
    for (bool first = true; std::getline(in, arg, '\0'); first = false) {
      if (!first && arg == "--brief") return true;
    }
    return false;
  }();
  return brief;
}

// A figure of the run, printed as one "summary: " line.
inline void summary(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void summary(const char* format, ...) {
  std::fputs("summary: ", stdout);
  va_list args;
  va_start(args, format);
  std::vfprintf(stdout, format, args);
  va_end(args);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// A benchmark program's main: runs the benchmarks asked for on the command line, then `report`
// (which may read the runs that measured).
inline int runBenchmarks(int argc, char** argv,
                         const std::function<void(const std::vector<benchmark::BenchmarkReporter::Run>&)>& report) {
  std::vector<char*> args;
  std::string minTime = "--benchmark_min_time=0.05";
  bool brief = false;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--brief") == 0) {
      brief = true;
      continue;
    }
    args.push_back(argv[i]);
  }
  // Given first, so that a minimal time on the command line still wins.
  if (brief) args.insert(args.begin() + 1, minTime.data());
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  BenchErrorReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  report(reporter.measured());
  for (const auto& error : reporter.errors()) std::fprintf(stderr, "benchmark error: %s\n", error.c_str());
  return reporter.errors().empty() ? 0 : 1;
}

inline int runBenchmarks(int argc, char** argv, const std::function<void()>& report) {
  return runBenchmarks(argc, argv, [&](const std::vector<benchmark::BenchmarkReporter::Run>&) { report(); });
}

// The main of a program whose benchmarks keep their figure in the counter `counter`: a summary
// line for each benchmark that measured, against `target` (at most; 0 when the figure has none).
inline int runBenchmarks(int argc, char** argv, const char* counter, double target) {
  return runBenchmarks(argc, argv, [&](const std::vector<benchmark::BenchmarkReporter::Run>& runs) {
    for (const auto& run : runs) {
      const auto found = run.counters.find(counter);
      if (found == run.counters.end()) continue;
      const double value = found->second.value;
      if (target > 0) {
        summary("%s %s: %.3gx (target at most %.2fx)%s", run.benchmark_name().c_str(), counter, value, target,
                value > target ? " ABOVE TARGET" : "");
      } else {
        summary("%s %s: %.3gx (reported, no target)", run.benchmark_name().c_str(), counter, value);
      }
    }
  });
}

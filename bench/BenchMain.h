#pragma once

#include <benchmark/benchmark.h>

#include <functional>

// A benchmark program's main: runs the benchmarks asked for on the command line, then `report`
// prints the figure that matters, a ratio to its same-run reference, against its target.
inline int runBenchmarks(int argc, char** argv, const std::function<void()>& report) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  report();
  return 0;
}

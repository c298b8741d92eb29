#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>
#include <vector>

// The console's table as usual, keeping the runs that ended in an error (a benchmark that cannot
// measure, because its server did not answer or its data changed, must fail its program, not
// leave a row of "ERROR OCCURRED" that nobody reads) and the runs that measured, for a summary
// drawn from their counters.
class BenchErrorReporter : public benchmark::ConsoleReporter {
 public:
  // In colour only on a terminal: a log or a pipe gets plain lines.
  BenchErrorReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.error_occurred) {
        errors_.push_back(run.benchmark_name() + ": " + run.error_message);
      } else if (run.run_type == Run::RT_Iteration) {
        measured_.push_back(run);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  const std::vector<std::string>& errors() const { return errors_; }
  const std::vector<Run>& measured() const { return measured_; }

 private:
  std::vector<std::string> errors_;
  std::vector<Run> measured_;
};

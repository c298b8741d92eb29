// Writing one small user-defaults key (set, then synchronize to disk) while the retry list
// `uploadError` holds 10 compositions, against the same write with the list empty, in the same
// run. The figure to watch is the ratio "queued / empty" printed at the end; the target is at
// most 2: large values must not make every write slow.
#include "BenchMain.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "kit/foundation/UserDefaults.h"

namespace {

constexpr int kQueued = 10;
// About what a 750 x 900 composition weighs as PNG; random bytes, as PNG data does not compress.
constexpr std::size_t kCompositionBytes = 700 * 1024;

double gEmptySeconds = 0, gQueuedSeconds = 0;

std::filesystem::path folder() {
  static const auto path = std::filesystem::temp_directory_path() / ("filmframe-defaults-bench-" + std::to_string(::getpid()));
  return path;
}

void writeOneKey(benchmark::State& state, bool queued, double& seconds) {
  const auto file = folder() / (queued ? "queued.defaults" : "empty.defaults");
  kit::UserDefaults defaults(file);
  if (queued) {
    std::mt19937 random(7);
    kit::Value list = kit::Value::array();
    for (int i = 0; i < kQueued; ++i) {
      kit::Bytes bytes(kCompositionBytes);
      for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
      list.push_back(kit::dataValue(std::move(bytes)));
    }
    defaults.setObject("uploadError", std::move(list));
  }
  defaults.synchronize();
  std::int64_t tick = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    defaults.setInteger("tick", ++tick);
    benchmark::DoNotOptimize(defaults.synchronize());
  }
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
            static_cast<double>(state.iterations());
}

void BM_SmallWriteListEmpty(benchmark::State& state) { writeOneKey(state, false, gEmptySeconds); }
void BM_SmallWriteTenQueued(benchmark::State& state) { writeOneKey(state, true, gQueuedSeconds); }

BENCHMARK(BM_SmallWriteListEmpty)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SmallWriteTenQueued)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::create_directories(folder());
  return runBenchmarks(argc, argv, [] {
  std::error_code error;
  std::filesystem::remove_all(folder(), error);
  if (gEmptySeconds > 0 && gQueuedSeconds > 0) {
    const double ratio = gQueuedSeconds / gEmptySeconds;
    summary("small write with %d queued / with none: %.2fx (%.3f ms against %.3f ms; target at most 2.00x)%s",
                kQueued, ratio, gQueuedSeconds * 1e3, gEmptySeconds * 1e3, ratio > 2 ? " ABOVE TARGET" : "");
  }
  });
}

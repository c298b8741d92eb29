// While 100 JPEG thumbnails download from the sample server and decode, the main queue only hands
// the finished pictures to their image views. The counter "longest_task_ms" is the longest single
// task the main queue ran meanwhile (target: under 16 ms, one frame), "ratio_to_frame" the same
// over 16 ms: the main thread never decodes.
#include "BenchMain.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "filmframe/server/Server.h"
#include "kit/foundation/RunLoop.h"
#include "kit/net/ImageCache.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/WebImage.h"

namespace {

constexpr int kPictures = 100;
constexpr double kFrameMs = 16;

void ImageCacheDownloads(benchmark::State& state) {
  // Drawn thumbnails: the figure is the app's decode and hand-over, not the server's photographs.
  filmframe::server::Server server({.dataDir = filmframe::server::Server::fixtureDataDir()});
  if (!server.start()) {
    state.SkipWithError("the sample server did not start");
    return;
  }
  auto& loop = kit::RunLoop::main();
  const auto folder = std::filesystem::temp_directory_path() / ("filmframe-bench-" + std::to_string(::getpid()));
  std::vector<std::shared_ptr<kit::ImageView>> views;
  for (int i = 0; i < kPictures; ++i) views.push_back(std::make_shared<kit::ImageView>());

  double longestMs = 0;
  int round = 0;
  for (auto _ : state) {
    // A fresh cache and fresh addresses each round: every picture comes over the wire.
    kit::ImageCache cache(folder / std::to_string(round));
    int done = 0;
    loop.drain();
    loop.resetLongestTask();
    for (int i = 0; i < kPictures; ++i) {
      const std::string url = server.baseUrl() + "/pic/thumb-" + std::to_string(i) + ".jpg?w=320&h=320&pattern=checks&r=" +
                              std::to_string(round);
      kit::setImageWithURL(views[std::size_t(i)], url, nullptr, [&done](const kit::ImageLoadResult&) { ++done; }, cache);
    }
    if (!loop.runUntil([&] { return done == kPictures; }, std::chrono::seconds(60))) {
      state.SkipWithError("the pictures did not all arrive");
      break;
    }
    const double ms = std::chrono::duration<double, std::milli>(loop.longestTask()).count();
    longestMs = std::max(longestMs, ms);
    ++round;
  }
  state.counters["longest_task_ms"] = longestMs;
  state.counters["ratio_to_frame"] = longestMs / kFrameMs;
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

}  // namespace

BENCHMARK(ImageCacheDownloads)->Unit(benchmark::kMillisecond)->Iterations(briefRun() ? 1 : 3)->UseRealTime();
int main(int argc, char** argv) { return runBenchmarks(argc, argv, "ratio_to_frame", 1.0); }

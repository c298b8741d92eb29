// The album picker's grid while 200 thumbnails load: rows of four are bound one main-queue task
// at a time, as a scrolling table binds them, and the pictures are decoded off the main thread.
// Reported: "longest_ms", the longest main-queue task meanwhile (target: below 16 ms, one
// frame), and "ratio", that task over one thumbnail decoded on the calling thread in the same run
// (below 1: the main queue never decodes).
#include "BenchMain.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/RunLoop.h"
#include "kit/graphics/Image.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/media/SyntheticCaptureDevice.h"
#include "studio/KeshAssetViewCell.h"

namespace {

constexpr int kAssets = 200;
constexpr int kColumns = 4;

void PickerGrid(benchmark::State& state) {
  kit::RunLoop::main().bindToCurrentThread();
  const auto folder = std::filesystem::temp_directory_path() / ("filmframe-picker-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  for (int i = 0; i < kAssets; ++i) {
    auto photo = kit::SyntheticCaptureDevice::scene(kit::CaptureDevicePosition::Back, 1024, 768, i);
    photo->writeJPEG((folder / ("IMG_" + std::to_string(1000 + i) + ".jpg")).string());
  }
  const auto assets = kit::PhotoAlbum::assetsInFolder(folder, "bench");

  // The reference: one thumbnail decoded here and now.
  auto r0 = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(assets.front().thumbnail(156));
  const auto decode = std::chrono::steady_clock::now() - r0;

  double longest = 0;
  for (auto _ : state) {
    std::vector<std::shared_ptr<KeshAssetViewCell>> rows;
    kit::RunLoop::main().resetLongestTask();
    for (int first = 0; first < kAssets; first += kColumns) {
      kit::DispatchQueue::main()->async([&rows, &assets, first] {
        auto cell = std::make_shared<KeshAssetViewCell>(kit::TableViewCellStyle::Default, KeshAssetViewCell::kIdentifier);
        std::vector<kit::PhotoAsset> row(assets.begin() + first, assets.begin() + std::min<int>(first + kColumns, kAssets));
        cell->bind(row, std::vector<bool>(row.size(), false), {}, 2, 2, kColumns, 2);
        rows.push_back(cell);
      });
    }
    auto loaded = [&] {
      if (rows.size() * kColumns < std::size_t(kAssets)) return false;
      for (const auto& row : rows)
        for (const auto& view : row->assetViews())
          if (!view->imageView()->image()) return false;
      return true;
    };
    if (!kit::RunLoop::main().runUntil(loaded, std::chrono::seconds(60))) state.SkipWithError("thumbnails never came");
    longest = std::max(longest, std::chrono::duration<double, std::milli>(kit::RunLoop::main().longestTask()).count());
    kit::DispatchQueue::waitForBackgroundWork();
    kit::RunLoop::main().drain();
  }
  state.counters["longest_ms"] = longest;
  state.counters["decode_ms"] = std::chrono::duration<double, std::milli>(decode).count();
  state.counters["ratio"] = longest / std::chrono::duration<double, std::milli>(decode).count();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

}  // namespace

BENCHMARK(PickerGrid)->Unit(benchmark::kMillisecond)->Iterations(briefRun() ? 1 : 3);
int main(int argc, char** argv) { return runBenchmarks(argc, argv, "ratio", 1.0); }

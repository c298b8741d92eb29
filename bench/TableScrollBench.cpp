// Scrolling a 200-row table of picture cells, a frame drawn at scale 2 after each step, against
// drawing the same number of visible cells built once and never moved. The counter "ratio" is the
// scrolling cost per frame over the still cost per frame (target: at most 1.10): reuse, labels
// that keep their laid-out lines and pictures from the memory cache keep a scrolled frame close
// to a still one.
#include "BenchMain.h"
#include "ScrollFrames.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/RunLoop.h"
#include "kit/net/ImageCache.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TableView.h"
#include "kit/ui/WebImage.h"

namespace {

constexpr int kRows = 200;
constexpr int kPictures = 16;
constexpr double kRowHeight = 64;
constexpr double kScale = 2;

double gScrolled = 0, gStill = 0;  // CPU seconds per frame

std::string pictureUrl(int i) { return "http://pictures.invalid/thumb-" + std::to_string(i) + ".jpg"; }

class PictureRows : public kit::TableViewDataSource {
 public:
  explicit PictureRows(kit::ImageCache& cache) : cache_(cache) {}
  std::int64_t numberOfRowsInSection(kit::TableView&, std::int64_t) override { return kRows; }
  std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView& table, const kit::IndexPath& path) override {
    auto cell = table.dequeueReusableCellWithIdentifier("picture", path);
    fill(*cell, path.row, cache_);
    return cell;
  }
  static void fill(kit::TableViewCell& cell, std::int64_t row, kit::ImageCache& cache) {
    // Every row's title is as long as any other's ("影片 007", "影片 142"): the still reference
    // shows the list's first rows, and titles that grow with the row number would give the
    // scrolled frames more glyphs to draw than the frames they are measured against.
    char title[32];
    std::snprintf(title, sizeof title, "影片 %03d", int(row));
    cell.textLabel()->setText(title);
    auto imageView = cell.imageView();
    kit::setImageWithURL(imageView, pictureUrl(int(row % kPictures)), nullptr, {}, cache);
  }

 private:
  kit::ImageCache& cache_;
};

void TableScroll(benchmark::State& state) {
  kit::Screen::main().setScale(kScale);
  const auto folder = std::filesystem::temp_directory_path() / ("filmframe-bench-" + std::to_string(::getpid()));
  kit::ImageCache cache(folder);
  for (int i = 0; i < kPictures; ++i) {
    const kit::Color color = kit::Color::fromRGB(0x203040u + 0x0a0b0cu * unsigned(i));
    cache.storeImage(pictureUrl(i), kit::Image::blank({56, 56}, color, kScale));
  }

  const kit::Rect frame(0, 0, 375, 667);
  auto rows = std::make_shared<PictureRows>(cache);
  auto table = std::make_shared<kit::TableView>(frame);
  table->setRowHeight(kRowHeight);
  table->registerCellFactory("picture", [] {
    return std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Default, "picture");
  });
  table->setDataSource(rows);
  table->reloadData();
  table->layoutIfNeeded();

  // The reference: as many cells as the table shows, filled once, in a still view.
  auto still = std::make_shared<kit::View>(frame);
  still->setBackgroundColor(kit::Color::white());
  const int visible = int(table->visibleCells().size());
  for (int i = 0; i < visible; ++i) {
    auto cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Default, "picture");
    cell->setFrame(kit::Rect(0, i * kRowHeight, frame.width(), kRowHeight));
    PictureRows::fill(*cell, i, cache);
    still->addSubview(cell);
  }
  still->layoutIfNeeded();

  BenchSurface surface(frame.size, kScale);
  const double bottom = kRows * kRowHeight - frame.height();
  double offset = 0;
  // One pass down the whole list unmeasured: it meets every row's text and picture for the first
  // time (glyph caches, the memory cache's first look-ups), which a person scrolling a list for a
  // while no longer pays.
  ScrollTimes warmUp;
  scrollRound(*table, *table, *still, bottom, offset, surface, kScale, warmUp, int(bottom / 23) + 1);
  ScrollTimes times;
  for (auto _ : state) scrollRound(*table, *table, *still, bottom, offset, surface, kScale, times);
  state.counters["ratio"] = scrollRatio(times);
  const double frames = 120.0 * double(state.iterations());
  gScrolled = std::chrono::duration<double>(times.scrolling).count() / frames;
  gStill = std::chrono::duration<double>(times.still).count() / frames;
  state.counters["cells_made"] = double(table->createdCellCount());
  state.counters["cells_visible"] = visible;
  kit::RunLoop::main().drain();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

}  // namespace

BENCHMARK(TableScroll)->Unit(benchmark::kMillisecond)->Iterations(briefRun() ? 1 : 5);

int main(int argc, char** argv) {
  return runBenchmarks(argc, argv, [] {
    if (gScrolled > 0 && gStill > 0) {
      const double ratio = gScrolled / gStill;
      summary("table scrolled frame / still frame: %.2fx (%.3f ms against %.3f ms of CPU per frame; target at most "
                  "1.10x)%s",
                  ratio, gScrolled * 1e3, gStill * 1e3, ratio > 1.10 ? " ABOVE TARGET" : "");
    }
  });
}

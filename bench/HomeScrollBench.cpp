// Scrolling the home page's mosaic of 48 tiles (4 blocks of twelve, each tile with its button and
// four shadow strips: 288 views that do not clip), a frame drawn at scale 2 after each step,
// against frames of the tiles one screen shows, standing still. The counter "ratio" is the
// scrolling cost per frame over the still cost per frame (target: at most 1.5): the renderer must
// skip the tiles out of view, not walk and draw them all.
#include "ScrollFrames.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <cstddef>
#include <string>

#include "content/HomeView.h"
#include "kit/foundation/RunLoop.h"
#include "kit/net/ImageCache.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ScrollView.h"

namespace {

constexpr int kTiles = 48;
constexpr double kScale = 2;

std::string pictureUrl(int i) { return "http://pictures.invalid/tile-" + std::to_string(i) + ".jpg"; }

void HomeScroll(benchmark::State& state) {
  kit::Screen::main().setScale(kScale);
  // The mosaic loads through the shared cache; its pictures are put in memory first.
  auto& cache = kit::ImageCache::shared();
  kit::Value records = kit::Value::array();
  for (int i = 0; i < kTiles; ++i) {
    const kit::Color color = kit::Color::fromRGB(0x304050u + 0x090a0bu * unsigned(i % 16));
    cache.storeImage(pictureUrl(i), kit::Image::blank({236, 262}, color, kScale));
    records.push_back({{"showpic", pictureUrl(i)}, {"movieid", std::to_string(1001 + i)}});
  }

  const kit::Rect frame(0, 0, 375, 603);
  auto scroll = std::make_shared<kit::ScrollView>(frame);
  scroll->setBackgroundColor(kit::Color::white());
  auto mosaic = std::make_shared<HomeView>();
  mosaic->setDataArr(records);
  mosaic->showInView(*scroll, 0);
  scroll->setContentSize({frame.width(), mosaic->frame().height()});

  // The reference: the tiles one screen shows, each with every view the mosaic gives it (picture,
  // button, shadow strips), standing still in a plain view, so that it draws only what it holds.
  const auto units = HomeView::unitsForWidth(frame.width());
  std::size_t firstScreen = 0;
  for (std::size_t i = 0; i < kTiles; ++i) {
    if (HomeView::tileFrame(i, units).y() < frame.height()) firstScreen = i + 1;
  }
  auto still = std::make_shared<kit::View>(frame);
  still->setBackgroundColor(kit::Color::white());
  auto stillTiles = std::make_shared<HomeView>();
  stillTiles->setDataArr(kit::Value(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(firstScreen)));
  stillTiles->showInView(*still, 0);
  kit::RunLoop::main().drain();

  BenchSurface surface(frame.size, kScale);
  const double bottom = mosaic->frame().height() - frame.height();
  double offset = 0;
  ScrollTimes times;
  for (auto _ : state) scrollRound(*scroll, *scroll, *still, bottom, offset, surface, kScale, times);
  state.counters["ratio"] = scrollRatio(times);
  state.counters["views"] = double(mosaic->subviews().size());
  kit::RunLoop::main().drain();
}

}  // namespace

BENCHMARK(HomeScroll)->Unit(benchmark::kMillisecond)->Iterations(briefRun() ? 1 : 5);
int main(int argc, char** argv) { return runBenchmarks(argc, argv, "ratio", 1.5); }

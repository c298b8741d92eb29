// A template switch on the regular-template composer (the layout pass, the overlay from the image
// cache's memory, both cells refitted: one main-queue task) against one full-screen render of the
// same composer at scale 2 in the same run. The figure to watch is the ratio "switch / render"
// printed at the end; the target is at most 2.
#include "BenchMain.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/Image.h"
#include "kit/net/ImageCache.h"
#include "kit/ui/Button.h"
#include "kit/ui/Renderer.h"
#include "studio/CommenMainFunc2ViewController.h"
#include "studio/TemplateCache.h"

namespace {

constexpr double kScale = 2;

// The fixture stores its images under the same strings the templates carry, so both must come from
// here. The reserved .invalid domain never resolves, so an address missing from the cache cannot
// bring in a picture from the network.
std::string url(int index, const std::string& name) {
  return "http://pictures.invalid/tpl-" + std::to_string(index) + "/" + name + ".png";
}

// Two templates: a still and a photo rectangle, then a full-area triangle still with a circle photo.
kit::Value templates() {
  kit::Value all = kit::Value::array();
  for (int i = 0; i < 2; ++i) {
    kit::Value t = kit::Value::object();
    t["uuid"] = "tpl-" + std::to_string(i);
    t["shortpic"] = url(i, "shortpic");
    t["basemap1"] = url(i, "basemap1");
    t["basemap2"] = url(i, "basemap2");
    t["isstills"] = "1";
    t["isphotograph"] = "1";
    if (i == 0) {
      // On the 1242 x 1490 area of the base maps, the still spans y 60 to 700 and the photo 760 to
      // 1400, 60 apart, both ending at x = 1182.
      t.update({{"juzhaoleixing", "0"}, {"stillsx", "60"}, {"stillsy", "60"}, {"stillswidth", "1122"},
                {"stillsheight", "640"}, {"paizhaoleixing", "0"}, {"photographx", "60"}, {"photography", "760"},
                {"photographwidth", "1122"}, {"photographheight", "640"}});
    } else {
      // The corners 0,0, 1242,0 and 0,1490 cover the upper left half of the area. The photo takes
      // the lower right quarter, 621 + 621 = 1242 and 745 + 745 = 1490; 310,372 is the middle of a
      // rectangle that size, and a radius of 250 stays inside it.
      t.update({{"juzhaoleixing", "1"}, {"stillsx", "0"}, {"stillsy", "0"}, {"stillswidth", "1242"},
                {"stillsheight", "1490"}, {"sjdiyi1", "0,0"}, {"sjdier1", "1242,0"}, {"sjdisan1", "0,1490"},
                {"paizhaoleixing", "2"}, {"photographx", "621"}, {"photography", "745"}, {"photographwidth", "621"},
                {"photographheight", "745"}, {"yxzhongxin2", "310,372"}, {"yxbanjing2", "250"}});
    }
    all.push_back(t);
  }
  return all;
}

struct Fixture {
  Fixture() {
    // The process id keeps runs side by side out of each other's folder.
    home = std::filesystem::temp_directory_path() / ("filmframe-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    // Set ahead of the defaults and caches used below, and replacing a value already in the
    // environment.
    setenv("FILMFRAME_HOME", home.c_str(), 1);
    kit::UserDefaults::standard().setBool("networkStatus", false);
    auto& cache = kit::ImageCache::shared();
    for (int i = 0; i < 2; ++i) {
      cache.storeImage(url(i, "basemap1"), kit::Image::blank({1242, 1490}, kit::Color::fromRGB(0x262c3a)));
      cache.storeImage(url(i, "basemap2"), kit::Image::blank({1242, 1490}, kit::Color::fromRGB(0xb03456)));
      cache.storeImage(url(i, "shortpic"), kit::Image::blank({150, 180}, kit::Color::fromRGB(0x84ccc9)));
    }
    const kit::Value all = templates();
    // Both records must be in before loadFormBoardData, which reads them back.
    TemplateCache::cacheRecord(all, 0);
    TemplateCache::cacheRecord(all, 1);
    composer = std::make_shared<CommenMainFunc2ViewController>();
    composer->loadViewIfNeeded();
    composer->loadFormBoardData();  // offline: from the cache just written
    for (const auto& view : composer->formBoardScroll()->subviews()) {
      if (auto button = std::dynamic_pointer_cast<kit::Button>(view)) buttons.push_back(button);
    }
  }
  ~Fixture() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code error;
    std::filesystem::remove_all(home, error);
  }
  std::filesystem::path home;
  std::shared_ptr<CommenMainFunc2ViewController> composer;
  std::vector<std::shared_ptr<kit::Button>> buttons;
};

// Built on the first call, before either benchmark starts its clock, and then shared, so the
// render draws the very composer that was switched.
Fixture& fixture() {
  static Fixture f;
  return f;
}

// Zero means not measured. The library may call a benchmark several times while settling its
// iteration count; each call overwrites the figure, so the last one stands.
double gSwitchSeconds = 0, gRenderSeconds = 0;

// CPU time of the calling thread only: waiting, and work done on other threads, are not counted.
double threadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_TemplateSwitch(benchmark::State& state) {
  auto& f = fixture();
  if (f.buttons.size() < 2) {
    state.SkipWithError("the templates did not load");
    return;
  }
  std::size_t i = 0;
  const double start = threadSeconds();
  for (auto _ : state) {
    // The index runs 1, 0, 1, 0, so successive iterations never choose the same template twice.
    f.composer->changeFormBoard(*f.buttons[++i % 2]);
    benchmark::DoNotOptimize(f.composer->formBoardModel().get());
  }
  gSwitchSeconds = (threadSeconds() - start) / static_cast<double>(state.iterations());
}

void BM_FullScreenRender(benchmark::State& state) {
  auto& f = fixture();
  // One untimed render first, so that work done only the first time stays out of the mean.
  kit::renderToImage(*f.composer->view(), kScale);
  const double start = threadSeconds();
  for (auto _ : state) {
    auto image = kit::renderToImage(*f.composer->view(), kScale);
    benchmark::DoNotOptimize(image.get());
  }
  gRenderSeconds = (threadSeconds() - start) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_TemplateSwitch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullScreenRender)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarks(argc, argv, [] {
    // With a filter that runs only one benchmark, the other figure stays 0 and no ratio is
    // printed. For example, 30 ms against 20 ms gives 1.50x; a ratio above 2 is marked but leaves
    // the exit status alone.
    if (gSwitchSeconds > 0 && gRenderSeconds > 0) {
      const double ratio = gSwitchSeconds / gRenderSeconds;
      summary("template switch / full-screen render: %.2fx (%.2f ms against %.2f ms of CPU; target at most 2.00x)%s",
                  ratio, gSwitchSeconds * 1e3, gRenderSeconds * 1e3, ratio > 2 ? " ABOVE TARGET" : "");
    }
  });
}

// The app's start to the home page's mosaic (24 tiles with their pictures), on the sample server
// over loopback against offline (the replies from the page cache, the pictures from the disk
// cache), both in the same run, turn about. The figure is offline time over online time (target
// at most 1.0): an offline start must not wait for a network that is not there. Each start begins
// with the memory cache of pictures emptied, as a new launch has it; the disk caches were filled
// by one online start before the measured ones.
#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "app/MainStoryboard.h"
#include "content/HomePageViewController.h"
#include "content/HomeView.h"
#include "core/WJUtility.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/NamedImage.h"
#include "kit/net/ImageCache.h"
#include "Harness.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Window.h"

namespace {

using Clock = std::chrono::steady_clock;

double gOnline = 0, gOffline = 0;
int gFailed = 0;

std::shared_ptr<HomePageViewController> homeOf(testsupport::App& app) {
  auto navigation = std::dynamic_pointer_cast<kit::NavigationController>(app.window()->rootViewController());
  return navigation && !navigation->viewControllers().empty()
             ? std::dynamic_pointer_cast<HomePageViewController>(navigation->viewControllers().front())
             : nullptr;
}

// Seconds from the start to a mosaic whose tiles all show their pictures; negative when it did
// not come within ten seconds.
double startToMosaic(testsupport::App& app, bool online) {
  kit::UserDefaults::standard().setBool("networkStatus", online);
  kit::ImageCache::shared().clearMemory();
  const auto placeholder = kit::NamedImage::named("image_holder4");
  const auto start = Clock::now();
  app.setRoot(kit::Storyboard::storyboardWithName(MainStoryboard::kName)->instantiateInitialViewController());
  auto page = homeOf(app);
  if (!page) return -1;
  const bool shown = app.runUntil(
      [&] {
        const auto& tiles = page->homeView()->imageViewArr();
        if (page->homeView()->count() != 24 || tiles.size() != 24) return false;
        for (const auto& tile : tiles) {
          if (!tile->image() || tile->image() == placeholder) return false;
        }
        return true;
      },
      std::chrono::seconds(10));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // What the start left running (the daily advert's pictures, the sign-in dot) ends before the next.
  app.runUntil([] { return false; }, std::chrono::milliseconds(300));
  kit::DispatchQueue::waitForBackgroundWork();
  app.drain();
  return shown ? seconds : -1;
}

void BM_HomeStartOfflineAgainstOnline(benchmark::State& state) {
  testsupport::App::Options options;
  options.manualClock = false;
  options.useSampleServer = true;
  testsupport::App app(options);
  testsupport::sampleServer().clearFaults();
  MainStoryboard::registerScenes();
  WJUtility::sharedInstance()->setupAOPHooks();
  if (startToMosaic(app, true) < 0) {
    state.SkipWithError("the first online start did not reach the mosaic");
    return;
  }
  double online = 0, offline = 0;
  for (auto _ : state) {
    const double on = startToMosaic(app, true);
    const double off = startToMosaic(app, false);
    if (on < 0 || off < 0) ++gFailed;
    online += on, offline += off;
  }
  gOnline = online / double(state.iterations());
  gOffline = offline / double(state.iterations());
  state.counters["ratio"] = gOffline / gOnline;
  app.setRoot(nullptr);
  app.drain();
}
BENCHMARK(BM_HomeStartOfflineAgainstOnline)->Unit(benchmark::kMillisecond)->Iterations(briefRun() ? 1 : 5);

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarks(argc, argv, [] {
    if (gFailed) std::printf("%d starts did not reach the mosaic in time\n", gFailed);
    if (gOnline > 0 && gOffline > 0) {
      const double ratio = gOffline / gOnline;
      summary("offline start to mosaic / online on loopback: %.2fx (%.0f ms against %.0f ms; target at most 1.0)%s",
                  ratio, gOffline * 1e3, gOnline * 1e3, ratio > 1.0 ? " ABOVE TARGET" : "");
    }
  });
}

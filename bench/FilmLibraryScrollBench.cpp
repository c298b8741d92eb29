// Scrolling the film library's grid of the tests' catalogue, every page of it paged in from the
// sample server over loopback as the screen does, with their posters already in memory (one slow pass over the grid loads
// them first), a frame of the whole window drawn at scale 2 after each step, against frames of
// the same screen standing still. The figure is the scrolled frame's cost over the still frame's
// (target at most 1.5): cells are reused and posters come from memory.
#include "BenchMain.h"
#include "ScrollFrames.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "app/MainStoryboard.h"
#include "content/PiankuViewController.h"
#include "core/WJUtility.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/UserDefaults.h"
#include "Harness.h"
#include "kit/ui/RefreshAutoFooter.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Window.h"

namespace {

// Fewer would fit in a few screens, and the scroll would meet the same cells over and over.
constexpr std::size_t kLeastMovies = 45;
constexpr double kScale = 2;

double gScrolled = 0, gStill = 0;

void BM_FilmLibraryScroll(benchmark::State& state) {
  testsupport::App::Options options;
  options.manualClock = false;
  options.useSampleServer = true;
  testsupport::App app(options);
  auto& server = testsupport::sampleServer();
  server.clearFaults();
  kit::UserDefaults::standard().setBool("networkStatus", true);
  MainStoryboard::registerScenes();
  WJUtility::sharedInstance()->setupAOPHooks();
  app.setRoot(kit::Storyboard::storyboardWithName(MainStoryboard::kName)->instantiateInitialViewController());
  WJUtility::sharedInstance()->pushControllerWithIdentifier(PiankuViewController::kIdentifier, std::nullopt);
  app.runUntil([] { return false; }, std::chrono::milliseconds(600));
  auto screen = std::dynamic_pointer_cast<PiankuViewController>(app.topViewController());
  if (!screen || !app.runUntil([&] { return !screen->dataSorceArr().empty(); }, std::chrono::seconds(10))) {
    state.SkipWithError("the film library did not open");
    return;
  }
  while (screen->refreshFooter()->state() != kit::RefreshState::NoMoreData) {
    const std::size_t shown = screen->dataSorceArr().size();
    screen->loadMore();
    const auto morePaged = [&] {
      return screen->dataSorceArr().size() > shown ||
             screen->refreshFooter()->state() == kit::RefreshState::NoMoreData;
    };
    if (!app.runUntil(morePaged, std::chrono::seconds(10))) break;
  }
  if (screen->dataSorceArr().size() < kLeastMovies) {
    const std::string error = "the library paged in " + std::to_string(screen->dataSorceArr().size()) +
                              " movies, fewer than the " + std::to_string(kLeastMovies) + " it scrolls through";
    state.SkipWithError(error.c_str());
    return;
  }

  auto grid = screen->collectionView();
  auto window = app.window();
  BenchSurface surface(window->bounds().size, kScale);
  grid->layoutIfNeeded();
  const double bottom = std::max(0.0, grid->contentSize().height - grid->bounds().height());
  // One slow pass loads every poster into memory.
  for (double y = 0; y <= bottom; y += grid->bounds().height() / 2) {
    grid->setContentOffset({0, y});
    window->layoutIfNeeded();
    kit::renderToSurface(*window, surface.surface, kScale);
    // Until the server hears nothing new for a moment: the posters this view asked for are in.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (std::size_t asked = SIZE_MAX; asked != server.requests().size() && std::chrono::steady_clock::now() < until;) {
      asked = server.requests().size();
      app.runUntil([&] { return false; }, std::chrono::milliseconds(60));
    }
  }
  kit::DispatchQueue::waitForBackgroundWork();
  app.drain();

  constexpr int kFrames = 120;
  double offset = 0;
  ScrollTimes times;
  for (auto _ : state) {
    scrollRound(*grid, *window, *window, bottom, offset, surface, kScale, times, kFrames);
    // Whatever the scrolling asked for (a poster dropped from memory) lands between rounds.
    app.drain();
  }
  gScrolled = std::chrono::duration<double>(times.scrolling).count() / double(kFrames * state.iterations());
  gStill = std::chrono::duration<double>(times.still).count() / double(kFrames * state.iterations());
  state.counters["ratio"] = gScrolled / gStill;
  state.counters["movies"] = double(screen->dataSorceArr().size());
  app.runUntil([] { return false; }, std::chrono::milliseconds(300));
  kit::DispatchQueue::waitForBackgroundWork();
  app.setRoot(nullptr);
  app.drain();
}
BENCHMARK(BM_FilmLibraryScroll)->Unit(benchmark::kMillisecond)->Iterations(briefRun() ? 1 : 5);

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarks(argc, argv, [] {
    if (gScrolled > 0 && gStill > 0) {
      const double ratio = gScrolled / gStill;
      summary("film library scrolled frame / still frame: %.2fx (%.2f ms against %.2f ms; target at most 1.5)%s",
                  ratio, gScrolled * 1e3, gStill * 1e3, ratio > 1.5 ? " ABOVE TARGET" : "");
    }
  });
}

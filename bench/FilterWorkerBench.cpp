// The filter camera with a 4000 x 3000 photo picked from the album (the astronaut photo of
// fixtures/ scaled up): the pick, three filter choices tapped in quick succession and "完成"
// tapped at once, the screen drawn at each step. Figures, against the same run:
//   - the longest the main thread was held by one piece of work (a tap, a task, a timer, a frame,
//     each kind shown apart) over the whole sequence (target at most 20 ms), next to what one
//     filter with its smoothing costs
//     when done in place, as the screen once did on the main thread;
//   - whether the last choice is the photo shown and handed back, and no earlier one showed;
//   - the reference: the longest of as many frames of the same screen at rest, which on a busy
//     machine is what the machine alone adds to a frame.
#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>
#include <memory>
#include <string>

#include "camera/ImageUtil.h"
#include "camera/Vuskaro.h"
#include "camera/VuskaroViewController.h"
#include "core/WJUtility.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/graphics/Context.h"
#include "kit/media/CaptureDevice.h"
#include "kit/media/ImagePickerController.h"
#include "kit/media/SyntheticCaptureDevice.h"
#include "Harness.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationController.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kPhoto = std::string(FILMFRAME_BENCH_FIXTURES) + "/astronaut.png";

// A brief run takes the same steps with a photo a sixteenth the size: the filters' time grows with
// the pixels, and a brief run only shows that every step still happens.
const int kPhotoWidth = briefRun() ? 1000 : 4000;
const int kPhotoHeight = briefRun() ? 750 : 3000;

kit::ImagePtr bigPhoto() {
  auto original = kit::Image::fromFile(kPhoto, 1);
  if (!original) return nullptr;
  kit::Context context(kPhotoWidth, kPhotoHeight, 1);
  context.drawBitmap(*original, kit::Rect(0, 0, kPhotoWidth, kPhotoHeight), kit::InterpolationQuality::High);
  auto image = context.makeImage();
  return image ? image->withAlphaFlag(false) : nullptr;
}

struct Figures {
  double longest = 0, longestFrame = 0, inPlace = 0, longestAtRest = 0;
  bool latestShown = false, latestHandedBack = false, staleShown = false;
};
Figures gFigures;

void BM_FilterCameraBigPick(benchmark::State& state) {
  const auto photo = bigPhoto();
  if (!photo) {
    state.SkipWithError(("cannot read " + kPhoto).c_str());
    return;
  }
  testsupport::App app;
  kit::CaptureDevice::setDevices({std::make_shared<kit::SyntheticCaptureDevice>(kit::CaptureDevicePosition::Back),
                                  std::make_shared<kit::SyntheticCaptureDevice>(kit::CaptureDevicePosition::Front)});
  WJUtility::sharedInstance()->setupAOPHooks();
  auto first = std::make_shared<kit::ViewController>();
  auto navigation = std::make_shared<kit::NavigationController>(first);
  app.setRoot(navigation);
  WJUtility::sharedInstance()->setCurrentNavigationController(navigation);
  kit::ImagePtr handedBack;
  const auto token = kit::NotificationCenter::defaultCenter().addObserver("useEditedImage", [&](const kit::Notification& n) {
    if (const auto* image = n.get<kit::ImagePtr>("Key")) handedBack = *image;
  });

  double longest = 0, inPlace = 0;
  for (auto _ : state) {
    handedBack = nullptr;
    auto camera = std::static_pointer_cast<VuskaroViewController>(Vuskaro::make());
    navigation->pushViewController(camera, false);
    app.advance(1);
    auto timed = [](const std::function<void()>& work) {
      const auto start = Clock::now();
      work();
      return std::chrono::duration<double>(Clock::now() - start).count();
    };
    auto held = [&](const std::function<void()>& work) { longest = std::max(longest, timed(work)); };
    int frames = 0;
    auto frame = [&](const std::function<void()>& work) {
      ++frames;
      gFigures.longestFrame = std::max(gFigures.longestFrame, timed(work));
    };
    // Each step of the way shows on the screen, drawn on the main thread as the host draws it.
    auto draw = [&] { benchmark::DoNotOptimize(app.screenshot().get()); };
    // The screen as the person sees it before tapping the album button: its own first drawing
    // (thumbnails, fonts) belongs to its opening, not to the pick.
    draw();
    kit::RunLoop::main().resetLongestTask();
    // The album picker as the album button opens it, and the person's pick.
    auto albumButton = std::make_shared<kit::Button>();
    albumButton->setTag(0);
    held([&] { camera->showcamera(albumButton.get()); });
    // The album slides up and shows its grid, drawn as it goes.
    for (int i = 0; i < 20; ++i) {
      app.advance(0.05);
      frame(draw);
    }
    kit::ImagePickingInfo info;
    info.originalImage = photo;
    held([&] { camera->imagePickerControllerDidFinishPicking(*camera->cameraUI(), photo, info); });
    // "正在读取图片" covers the screen until the photo is ready.
    app.runUntil(
        [&] {
          app.advance(0.05);
          frame(draw);
          return !camera->isStyling();
        },
        std::chrono::seconds(60));
    for (int id : {1, 2, 3}) {
      held([&] { app.tap(*camera->filterItemViews()[std::size_t(id)]); });
      app.advance(0.05);
    }
    held([&] { camera->rightAction(nullptr); });
    std::vector<kit::ImagePtr> seen;
    app.runUntil(
        [&] {
          app.advance(0.05);
          frame(draw);
          if (seen.empty() || seen.back() != camera->imageView()->image()) seen.push_back(camera->imageView()->image());
          return handedBack != nullptr;
        },
        std::chrono::seconds(60));
    longest = std::max(longest, std::chrono::duration<double>(kit::RunLoop::main().longestTask()).count());

    const auto expected = VuskaroViewController::beautiImageWithInputImage(ImageUtil::filteredImage(camera->originalImage(), 3));
    auto same = [](const kit::ImagePtr& a, const kit::ImagePtr& b) {
      if (!a || !b || a->pixelWidth() != b->pixelWidth() || a->pixelHeight() != b->pixelHeight()) return false;
      for (int y = 0; y < a->pixelHeight(); y += 97) {
        for (int x = 0; x < a->pixelWidth(); x += 89) {
          if (a->pixel(x, y) != b->pixel(x, y)) return false;
        }
      }
      return true;
    };
    gFigures.latestHandedBack = same(handedBack, expected);
    gFigures.latestShown = same(camera->imageView()->image(), expected);
    // What one choice costs worked out in place.
    const auto start = Clock::now();
    const auto stale = VuskaroViewController::beautiImageWithInputImage(ImageUtil::filteredImage(camera->originalImage(), 1));
    inPlace = std::max(inPlace, std::chrono::duration<double>(Clock::now() - start).count());
    for (const auto& image : seen) gFigures.staleShown = gFigures.staleShown || same(image, stale);
    app.advance(1);
    kit::DispatchQueue::waitForBackgroundWork();
    navigation->popToRootViewControllerAnimated(false);
    app.advance(1);

    // The reference: the same screen at rest (its live picture running, nothing worked out)
    // drawn as many times at the same pace.
    auto atRest = std::static_pointer_cast<VuskaroViewController>(Vuskaro::make());
    navigation->pushViewController(atRest, false);
    app.advance(1);
    draw();
    int restFrames = 0;
    app.runUntil(
        [&] {
          app.advance(0.05);
          gFigures.longestAtRest = std::max(gFigures.longestAtRest, timed(draw));
          return ++restFrames >= frames;
        },
        std::chrono::seconds(60));
    navigation->popToRootViewControllerAnimated(false);
    app.advance(1);
  }
  kit::NotificationCenter::defaultCenter().removeObserver(token);
  gFigures.longest = longest;
  gFigures.inPlace = inPlace;
  state.counters["longest_ms"] = longest * 1e3;
  state.counters["longest_frame_ms"] = gFigures.longestFrame * 1e3;
  state.counters["in_place_ms"] = inPlace * 1e3;
  state.counters["at_rest_frame_ms"] = gFigures.longestAtRest * 1e3;
  WJUtility::sharedInstance()->setCurrentNavigationController(nullptr);
  kit::CaptureDevice::resetDevices();
}
BENCHMARK(BM_FilterCameraBigPick)->Unit(benchmark::kMillisecond)->Iterations(briefRun() ? 1 : 2);

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarks(argc, argv, [] {
    const Figures& f = gFigures;
    if (f.longest > 0) {
      const double worst = std::max(f.longest, f.longestFrame);
      summary("%d x %d pick, three quick filter choices, \"完成\": main thread held at most %.1f ms (target at "
                  "most 20; one filter in place: %.0f ms)%s",
                  kPhotoWidth, kPhotoHeight, worst * 1e3, f.inPlace * 1e3, worst > 0.020 ? " ABOVE TARGET" : "");
      std::printf("  longest tap, call or task: %.1f ms; longest frame of the window: %.1f ms\n", f.longest * 1e3,
                  f.longestFrame * 1e3);
      std::printf("  reference, same run: longest of as many frames of the screen at rest: %.1f ms\n",
                  f.longestAtRest * 1e3);
      std::printf("last choice shown: %s; handed back: %s; an earlier choice showed: %s\n", f.latestShown ? "yes" : "NO",
                  f.latestHandedBack ? "yes" : "NO", f.staleShown ? "YES" : "no");
    }
  });
}

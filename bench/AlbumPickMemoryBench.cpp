// An 8000 x 8000 JPEG picked from the album the two ways a person picks it: the filter camera's
// own album button, and the composer's photo sheet ("从相册选择", the sheet as the composer shows
// it), each with a baseline JPEG and with a progressive one at full colour resolution (4:4:4),
// whose decoder holds every coefficient of the picture whatever the output scale. Each road runs
// from the tap that opens the album to the photo on the filter camera's screen. Figures per road:
//   - "peak_MB": how far the process's resident memory rose above the resting app, taken from
//     before the album opens (target: 200 MB for the baseline photo; the coefficient buffer,
//     8000 x 8000 x 3 x 2 bytes, plus 64 MB for the progressive one);
//   - "stall_ms": the longest the main thread was held by one task from the tap on the photo
//     until it is on screen (target at most 20 ms);
//   - the reference, same run: the bytes of the whole photo decoded once (8000 x 8000 x 4), and
//     each peak as a ratio to it (what a road that decodes the photo whole cannot go below).
#include "BenchMain.h"
#include "ProcessMemory.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "camera/VIRChangeUserImageView.h"
#include "camera/Vuskaro.h"
#include "camera/VuskaroViewController.h"
#include "core/WJUtility.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/graphics/LargeDecodeThread.h"
#include "kit/foundation/RunLoop.h"
#include "kit/graphics/Image.h"
#include "kit/media/CaptureDevice.h"
#include "kit/media/ImagePickerController.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/media/SyntheticCaptureDevice.h"
#include "Harness.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/StatusOverlay.h"

namespace {

constexpr int kSide = 8000;
constexpr double kMiB = 1024.0 * 1024.0;

using benchmem::resetPeak;
using benchmem::statusKb;

struct Road {
  double peakMiB = 0, stallMs = 0;
  int width = 0;
  bool measured = false;
};
Road gCamera[2], gSheet[2];  // baseline, progressive

// A flat 8000 x 8000 photo, as libjpeg writes it (baseline, colour subsampled) or progressive at
// full colour resolution.
bool writeBigPhoto(const std::filesystem::path& file, bool progressive) {
  if (!progressive) {
    const auto photo = kit::Image::blank({kSide, kSide}, kit::Color::fromRGBA8(180, 140, 90));
    return photo && photo->writeJPEG(file.string(), 0.8);
  }
  VipsImage *black = nullptr, *photo = nullptr;
  const double scale[] = {1, 1, 1}, offset[] = {180, 140, 90};
  bool ok = vips_black(&black, kSide, kSide, "bands", 3, nullptr) == 0 &&
            vips_linear(black, &photo, scale, offset, 3, "uchar", TRUE, nullptr) == 0;
  if (ok) {
    photo->Type = VIPS_INTERPRETATION_sRGB;
    ok = vips_jpegsave(photo, file.c_str(), "Q", 80, "interlace", TRUE, "subsample_mode", VIPS_FOREIGN_SUBSAMPLE_OFF,
                       nullptr) == 0;
  }
  for (VipsImage* image : {black, photo})
    if (image) g_object_unref(image);
  return ok;
}

// The app at rest on a navigation stack, an 8000 x 8000 photo in the album.
struct Stage {
  testsupport::App app;
  std::shared_ptr<kit::NavigationController> navigation;

  bool prepare(benchmark::State& state, bool progressive) {
    kit::CaptureDevice::setDevices({std::make_shared<kit::SyntheticCaptureDevice>(kit::CaptureDevicePosition::Back),
                                    std::make_shared<kit::SyntheticCaptureDevice>(kit::CaptureDevicePosition::Front)});
    const auto folder = kit::PhotoAlbum::picturesDirectory() / "big";
    std::filesystem::create_directories(folder);
    if (!writeBigPhoto(folder / "huge.jpg", progressive)) {
      state.SkipWithError("cannot write the 8000 x 8000 photo");
      return false;
    }
    // The screens' hooks stay installed for the process.
    static const bool hooked = (WJUtility::sharedInstance()->setupAOPHooks(), true);
    (void)hooked;
    navigation = std::make_shared<kit::NavigationController>(std::make_shared<kit::ViewController>());
    app.setRoot(navigation);
    WJUtility::sharedInstance()->setCurrentNavigationController(navigation);
    app.advance(1);
    return true;
  }
  ~Stage() {
    WJUtility::sharedInstance()->setCurrentNavigationController(nullptr);
    kit::CaptureDevice::resetDevices();
  }

  // From the tap that opens the album (`openAlbum`) to the photo on the filter camera's screen:
  // the memory's rise above where it stood before, and the longest main-thread task after the tap
  // on the photo.
  bool measure(benchmark::State& state, Road& road, const std::function<void()>& openAlbum,
               const std::function<std::shared_ptr<VuskaroViewController>()>& camera) {
    kit::DispatchQueue::waitForBackgroundWork();
    app.drain();
    // From the app at rest: the memory that decodes a moment ago kept for the next ones has gone back.
    app.runUntil([] { return kit::LargeDecodeThread::shared().isResting(); }, std::chrono::seconds(30));
    if (!resetPeak()) {
      state.SkipWithError("cannot reset the peak of resident memory (/proc/self/clear_refs)");
      return false;
    }
    const double before = statusKb("VmRSS");
    openAlbum();
    app.advance(1);
    auto picker = std::dynamic_pointer_cast<kit::ImagePickerController>(app.topViewController());
    if (!picker || !app.runUntil([&] { return picker->isListed(); }, std::chrono::seconds(60))) {
      state.SkipWithError("the album never opened");
      return false;
    }
    // The grid's thumbnails are in before the photo is tapped, as a person waits for them.
    app.runUntil(
        [&] {
          app.advance(0.05);
          return picker->cellAtIndex(0) && picker->cellAtIndex(0)->picture();
        },
        std::chrono::seconds(60));
    kit::RunLoop::main().resetLongestTask();
    app.tap(*picker->cellAtIndex(0));
    std::shared_ptr<VuskaroViewController> shown;
    const bool in = app.runUntil(
        [&] {
          app.advance(0.05);
          shown = camera();
          return shown && !shown->isReadingPhoto() && shown->originalImage() != nullptr &&
                 !kit::StatusOverlay::isVisible();
        },
        std::chrono::seconds(120));
    road.stallMs = std::max(road.stallMs, std::chrono::duration<double, std::milli>(kit::RunLoop::main().longestTask()).count());
    kit::DispatchQueue::waitForBackgroundWork();
    if (!in) {
      state.SkipWithError("the photo never reached the screen");
      return false;
    }
    road.peakMiB = std::max(road.peakMiB, (statusKb("VmHWM") - before) / 1024.0);
    road.width = shown->originalImage()->pixelWidth();
    road.measured = true;
    navigation->popToRootViewControllerAnimated(false);
    app.advance(1);
    return true;
  }
};

void BM_FilterCameraAlbumButton(benchmark::State& state) {
  Stage stage;
  const bool progressive = state.range(0) != 0;
  if (!stage.prepare(state, progressive)) return;
  for (auto _ : state) {
    auto camera = std::static_pointer_cast<VuskaroViewController>(Vuskaro::make());
    stage.navigation->pushViewController(camera, false);
    stage.app.advance(1);
    if (!stage.measure(
            state, gCamera[progressive], [&] { stage.app.tap(*camera->filterBtn()); }, [&] { return camera; }))
      return;
  }
}
BENCHMARK(BM_FilterCameraAlbumButton)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ComposerPhotoSheet(benchmark::State& state) {
  Stage stage;
  const bool progressive = state.range(0) != 0;
  if (!stage.prepare(state, progressive)) return;
  for (auto _ : state) {
    // As the composer's photo cell shows it.
    auto sheet = VIRChangeUserImageView::viewFromNib();
    sheet->setFrame(kit::Screen::main().bounds());
    sheet->setType(3);
    sheet->showInView(stage.navigation->view());
    stage.app.advance(0.5);
    if (!stage.measure(
            state, gSheet[progressive], [&] { stage.app.tap(*sheet->btn2()); },
            [&] { return std::dynamic_pointer_cast<VuskaroViewController>(stage.navigation->topViewController()); }))
      return;
  }
}
BENCHMARK(BM_ComposerPhotoSheet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void report(const char* name, const Road& road, double wholeMiB, double targetMiB) {
  if (!road.measured) return;
  summary("%s: memory rose %.0f MB at most (target %.0f)%s; the main thread was held "
          "%.1f ms at most (target 20)%s; the photo came in %d pixels wide",
          name, road.peakMiB, targetMiB, road.peakMiB > targetMiB ? " ABOVE TARGET" : "", road.stallMs,
          road.stallMs > 20 ? " ABOVE TARGET" : "", road.width);
  std::printf("  reference, same run: the whole photo decoded once is %.0f MB; the peak is %.2f of it\n", wholeMiB,
              road.peakMiB / wholeMiB);
}

}  // namespace

int main(int argc, char** argv) {
  if (VIPS_INIT(argv[0]) != 0) return 1;
  return runBenchmarks(argc, argv, [] {
    const double wholeMiB = static_cast<double>(kSide) * kSide * 4 / kMiB;
    const double coefficientsMiB = static_cast<double>(kSide) * kSide * 3 * 2 / kMiB;
    std::printf("8000 x 8000 JPEG picked from the album, from before the album opens:\n");
    report("  baseline, the filter camera's album button", gCamera[0], wholeMiB, 200);
    report("  baseline, the composer's photo sheet", gSheet[0], wholeMiB, 200);
    report("  progressive 4:4:4, the filter camera's album button", gCamera[1], wholeMiB, coefficientsMiB + 64);
    report("  progressive 4:4:4, the composer's photo sheet", gSheet[1], wholeMiB, coefficientsMiB + 64);
  });
}

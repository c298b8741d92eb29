// The filter camera with an 8000 x 8000 JPEG picked from the album, the way a person picks it:
// the album button, the photo's cell, and the wait until the photo is on the screen. Figures:
//   - "pick_peak_MB": how far the process's resident memory rose above where it stood before the
//     pick (target at most 400 MB);
//   - the reference, same run: the bytes of the whole photo decoded once (8000 x 8000 x 4), and
//     the peak as a ratio to it (what a screen that decodes the photo whole cannot go below).
#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "camera/Vuskaro.h"
#include "camera/VuskaroViewController.h"
#include "core/WJUtility.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/graphics/Image.h"
#include "kit/media/CaptureDevice.h"
#include "kit/media/ImagePickerController.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/media/SyntheticCaptureDevice.h"
#include "kit/testing/Harness.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationController.h"

namespace {

constexpr int kSide = 8000;
constexpr double kMiB = 1024.0 * 1024.0;

// A line of /proc/self/status in kB ("VmHWM", "VmRSS").
double statusKb(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1));
  }
  return 0;
}

// Starts the high-water mark of resident memory afresh from the current size.
bool resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  return static_cast<bool>(clear.flush());
}

struct Figures {
  double peakMiB = 0, wholeMiB = 0;
  int width = 0;
  bool measured = false;
};
Figures gFigures;

void BM_AlbumPickOf8000Square(benchmark::State& state) {
  kit::testing::App app;
  kit::CaptureDevice::setDevices({std::make_shared<kit::SyntheticCaptureDevice>(kit::CaptureDevicePosition::Back),
                                  std::make_shared<kit::SyntheticCaptureDevice>(kit::CaptureDevicePosition::Front)});
  const auto folder = kit::PhotoAlbum::picturesDirectory() / "big";
  std::filesystem::create_directories(folder);
  {
    const auto photo = kit::Image::blank({kSide, kSide}, kit::Color::fromRGBA8(180, 140, 90));
    if (!photo || !photo->writeJPEG((folder / "huge.jpg").string(), 0.8)) {
      state.SkipWithError("cannot write the 8000 x 8000 photo");
      return;
    }
  }
  WJUtility::sharedInstance()->setupAOPHooks();
  auto first = std::make_shared<kit::ViewController>();
  auto navigation = std::make_shared<kit::NavigationController>(first);
  app.setRoot(navigation);
  WJUtility::sharedInstance()->setCurrentNavigationController(navigation);

  for (auto _ : state) {
    auto camera = std::static_pointer_cast<VuskaroViewController>(Vuskaro::make());
    navigation->pushViewController(camera, false);
    app.advance(1);
    auto albumButton = std::make_shared<kit::Button>();
    albumButton->setTag(0);
    camera->showcamera(albumButton.get());
    auto picker = camera->cameraUI();
    app.runUntil([&] { return picker->isListed(); }, std::chrono::seconds(60));
    app.advance(1);
    kit::DispatchQueue::waitForBackgroundWork();

    if (!resetPeak()) {
      state.SkipWithError("cannot reset the peak of resident memory (/proc/self/clear_refs)");
      return;
    }
    const double before = statusKb("VmRSS");
    app.tap(*picker->cellAtIndex(0));
    app.runUntil(
        [&] {
          app.advance(0.05);
          return !camera->isReadingPhoto() && camera->originalImage() != nullptr;
        },
        std::chrono::seconds(120));
    kit::DispatchQueue::waitForBackgroundWork();
    gFigures.peakMiB = std::max(gFigures.peakMiB, (statusKb("VmHWM") - before) / 1024.0);
    gFigures.width = camera->originalImage() ? camera->originalImage()->pixelWidth() : 0;
    gFigures.measured = true;

    navigation->popToRootViewControllerAnimated(false);
    app.advance(1);
  }
  gFigures.wholeMiB = static_cast<double>(kSide) * kSide * 4 / kMiB;
  state.counters["pick_peak_MB"] = gFigures.peakMiB;
  state.counters["whole_photo_MB"] = gFigures.wholeMiB;
  WJUtility::sharedInstance()->setCurrentNavigationController(nullptr);
  kit::CaptureDevice::resetDevices();
}
BENCHMARK(BM_AlbumPickOf8000Square)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarks(argc, argv, [] {
    const Figures& f = gFigures;
    if (!f.measured) return;
    std::printf("8000 x 8000 JPEG picked from the album: memory rose %.0f MB at most (target at most 400)%s; the photo "
                "came in %d pixels wide\n",
                f.peakMiB, f.peakMiB > 400 ? " ABOVE TARGET" : "", f.width);
    std::printf("  reference, same run: the whole photo decoded once is %.0f MB; the pick's peak is %.2f of it\n",
                f.wholeMiB, f.peakMiB / f.wholeMiB);
  });
}

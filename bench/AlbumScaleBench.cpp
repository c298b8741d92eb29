// The album as a person has it, opened from the composer's photo sheet: thousands of camera
// photos (4000 x 3000 JPEGs, baseline and progressive), a few 8000 x 8000 ones (progressive at
// full colour resolution too) and a few of each other format, the benchmark's own photos linked
// many times over. For albums of 5,000 and 20,000 photos:
//   - "first_screen_ms": from the tap on "从相册选择" to every cell of the first screen drawn
//     (target at most 1000);
//   - "far_pick_ms": from a tap on the last photo, far down, to it on the filter camera's screen
//     (target at most 1000);
//   - "rise_MB": how far resident memory rose above the app at rest (target at most 150 at
//     both sizes: flat as the album grows);
//   - the reference, same run: one cell's thumbnail read on the calling thread, and each time as
//     a ratio to it.
// Brief runs (FILMFRAME_BENCH_BRIEF=1, or a --benchmark_min_time below one second) make albums
// of 500 and 2,000 photos without the 8000 x 8000 ones, to stay within seconds.
#include "BenchMain.h"
#include "ProcessMemory.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <vips/vips.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "camera/VIRChangeUserImageView.h"
#include "camera/VuskaroViewController.h"
#include "core/WJUtility.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/graphics/LargeDecodeThread.h"
#include "kit/media/CaptureDevice.h"
#include "kit/media/ImagePickerController.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/media/SyntheticCaptureDevice.h"
#include "Harness.h"
#include "kit/ui/Button.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/StatusOverlay.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool gBrief = false;

using benchmem::resetPeak;
using benchmem::statusKb;

// A picture with detail in every block, as a camera's has, written by libvips.
bool writePhoto(const fs::path& file, int width, int height, const char* options) {
  VipsImage *xyz = nullptr, *mixed = nullptr, *bytes = nullptr, *rgb = nullptr;
  bool ok = vips_xyz(&xyz, width, height, nullptr) == 0;
  const double a[] = {0.37, 0.61}, b[] = {0, 40};
  ok = ok && vips_linear(xyz, &mixed, a, b, 2, nullptr) == 0;
  ok = ok && vips_cast_uchar(mixed, &bytes, nullptr) == 0;
  VipsImage* bands[] = {bytes, bytes, bytes};
  ok = ok && vips_bandjoin(bands, &rgb, 3, nullptr) == 0;
  if (ok) {
    rgb->Type = VIPS_INTERPRETATION_sRGB;
    ok = vips_image_write_to_file(rgb, (file.string() + options).c_str(), nullptr) == 0;
  }
  if (!ok) {
    std::fprintf(stderr, "cannot write %s: %s\n", file.c_str(), vips_error_buffer());
    vips_error_clear();
  }
  for (VipsImage* image : {xyz, mixed, bytes, rgb})
    if (image) g_object_unref(image);
  return ok;
}

// The photos the album is made of, written once in a folder of their own.
std::vector<fs::path> gCameraPhotos, gBigPhotos, gOtherFormats;

bool makePhotos(const fs::path& folder) {
  if (!gCameraPhotos.empty()) return true;
  fs::create_directories(folder);
  struct Made {
    const char* name;
    int w, h;
    const char* options;
    std::vector<fs::path>* into;
  };
  std::vector<Made> made = {
      {"camera.jpg", 4000, 3000, "[Q=85]", &gCameraPhotos},
      {"camera-progressive.jpg", 4000, 3000, "[Q=85,interlace]", &gCameraPhotos},
      {"photo.webp", 4000, 3000, "[Q=80]", &gOtherFormats},
      {"photo.png", 2000, 1500, "", &gOtherFormats},
      {"photo.tif", 2000, 1500, "", &gOtherFormats},
      {"photo.gif", 1000, 750, "", &gOtherFormats},
      {"photo.heic", 4000, 3000, "[Q=60]", &gOtherFormats},
  };
  if (!gBrief) {
    made.push_back({"big.jpg", 8000, 8000, "[Q=85]", &gBigPhotos});
    made.push_back({"big-progressive-444.jpg", 8000, 8000, "[Q=85,interlace,subsample_mode=off]", &gBigPhotos});
  }
  for (auto m : made) {
    // Brief runs keep the camera's size but make the other formats small: their encoders are slow.
    if (gBrief && m.into == &gOtherFormats) m.w = 400, m.h = 300;
    const fs::path file = folder / m.name;
    if (!vips_foreign_find_save(file.c_str())) {
      std::printf("  (no saver for %s in this libvips: left out)\n", m.name);
      continue;
    }
    if (!writePhoto(file, m.w, m.h, m.options)) return false;
    m.into->push_back(file);
  }
  // Links share their photo's time: one time for all, so the album's order is the links' names.
  const auto taken = fs::file_time_type::clock::now();
  for (const auto* list : {&gCameraPhotos, &gBigPhotos, &gOtherFormats})
    for (const auto& file : *list) fs::last_write_time(file, taken);
  return !gCameraPhotos.empty();
}

// An album of `count` photos in Pictures/camera: links to the made photos, camera photos mostly,
// the other formats and the big ones scattered through the middle, a camera photo last.
bool makeAlbum(std::size_t count) {
  const fs::path album = kit::PhotoAlbum::picturesDirectory() / "camera";
  fs::remove_all(album);
  fs::create_directories(album);
  std::vector<fs::path> rare = gOtherFormats;
  rare.insert(rare.end(), gBigPhotos.begin(), gBigPhotos.end());
  const std::size_t stride = rare.empty() ? 0 : count / (rare.size() + 1);
  std::error_code ec;
  for (std::size_t i = 0; i < count; ++i) {
    fs::path source = gCameraPhotos[i % gCameraPhotos.size()];
    if (stride && i % stride == stride / 2 && i / stride < rare.size() && i + 1 < count) source = rare[i / stride];
    char name[48];
    std::snprintf(name, sizeof name, "IMG_%06zu%s", i, source.extension().c_str());
    fs::create_hard_link(source, album / name, ec);
    if (ec) {
      std::fprintf(stderr, "cannot link %s: %s\n", name, ec.message().c_str());
      return false;
    }
  }
  return true;
}

struct Figures {
  double firstScreenMs = 0, farPickMs = 0, riseMiB = 0, gridRiseMiB = 0;
  bool measured = false;
};
std::map<std::size_t, Figures> gFigures;
double gThumbnailMs = 0, gPickReadMs = 0;

void AlbumOfPhotos(benchmark::State& state) {
  const std::size_t count = static_cast<std::size_t>(state.range(0)) / (gBrief ? 10 : 1);
  testsupport::App app;
  kit::CaptureDevice::setDevices({std::make_shared<kit::SyntheticCaptureDevice>(kit::CaptureDevicePosition::Back),
                                  std::make_shared<kit::SyntheticCaptureDevice>(kit::CaptureDevicePosition::Front)});
  static const fs::path made = fs::temp_directory_path() / ("filmframe-album-bench-" + std::to_string(::getpid()));
  if (!makePhotos(made) || !makeAlbum(count)) {
    state.SkipWithError("cannot make the album");
    return;
  }
  // Making the photos (an 8000 x 8000 encode holds hundreds of megabytes) leaves what it freed out
  // of the app's figures.
  malloc_trim(0);
  if (gThumbnailMs == 0) {
    kit::PhotoAsset asset;
    asset.path = gCameraPhotos.front();
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(asset.thumbnail(180));
    gThumbnailMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(asset.image(VuskaroViewController::kLargestPhotoSide));
    gPickReadMs = std::chrono::duration<double, std::milli>(Clock::now() - t1).count();
  }
  static const bool hooked = (WJUtility::sharedInstance()->setupAOPHooks(), true);
  (void)hooked;
  auto navigation = std::make_shared<kit::NavigationController>(std::make_shared<kit::ViewController>());
  app.setRoot(navigation);
  WJUtility::sharedInstance()->setCurrentNavigationController(navigation);
  app.advance(1);

  Figures& figures = gFigures[count];
  for (auto _ : state) {
    auto sheet = VIRChangeUserImageView::viewFromNib();
    sheet->setFrame(kit::Screen::main().bounds());
    sheet->setType(3);
    sheet->showInView(navigation->view());
    app.advance(0.5);
    kit::DispatchQueue::waitForBackgroundWork();
    app.drain();
    // From the app at rest: the memory that decodes a moment ago kept for the next ones has gone back.
    app.runUntil([] { return kit::LargeDecodeThread::shared().isResting(); }, std::chrono::seconds(30));
    if (!resetPeak()) {
      state.SkipWithError("cannot reset the peak of resident memory (/proc/self/clear_refs)");
      break;
    }
    const double before = statusKb("VmRSS");

    const auto tapped = Clock::now();
    app.tap(*sheet->btn2());
    std::shared_ptr<kit::ImagePickerController> picker;
    auto firstScreenDrawn = [&] {
      app.advance(0.02);
      picker = std::dynamic_pointer_cast<kit::ImagePickerController>(app.topViewController());
      if (!picker || !picker->isListed() || picker->assets().empty()) return false;
      const auto shown = picker->grid()->indexPathsForVisibleItems();
      if (shown.empty()) return false;
      for (const auto& path : shown) {
        const auto cell = picker->cellAtIndex(static_cast<std::size_t>(path.row));
        if (!cell || !cell->picture()) return false;
      }
      return true;
    };
    if (!app.runUntil(firstScreenDrawn, std::chrono::seconds(120))) {
      state.SkipWithError("the first screen of the album never came");
      break;
    }
    figures.firstScreenMs = std::chrono::duration<double, std::milli>(Clock::now() - tapped).count();
    figures.gridRiseMiB = (statusKb("VmHWM") - before) / 1024.0;

    // A fling to the end, and the last photo tapped as soon as its cell is there.
    const auto grid = picker->grid();
    grid->setContentOffset({0, std::max(0.0, grid->contentSize().height - grid->bounds().height())});
    app.advance(0.02);
    const std::size_t last = picker->assets().size() - 1;
    if (!app.runUntil([&] { return picker->cellAtIndex(last) != nullptr; }, std::chrono::seconds(10))) {
      state.SkipWithError("the last photo's cell never came");
      break;
    }
    const auto picked = Clock::now();
    app.tap(*picker->cellAtIndex(last));
    std::shared_ptr<VuskaroViewController> camera;
    const bool in = app.runUntil(
        [&] {
          app.advance(0.02);
          camera = std::dynamic_pointer_cast<VuskaroViewController>(navigation->topViewController());
          return camera && !camera->isReadingPhoto() && camera->originalImage() && !kit::StatusOverlay::isVisible();
        },
        std::chrono::seconds(120));
    if (!in) {
      state.SkipWithError("the far photo never reached the filter camera");
      break;
    }
    figures.farPickMs = std::chrono::duration<double, std::milli>(Clock::now() - picked).count();
    kit::DispatchQueue::waitForBackgroundWork();
    figures.riseMiB = (statusKb("VmHWM") - before) / 1024.0;
    figures.measured = true;
    navigation->popToRootViewControllerAnimated(false);
    app.advance(1);
  }
  WJUtility::sharedInstance()->setCurrentNavigationController(nullptr);
  kit::CaptureDevice::resetDevices();
}
BENCHMARK(AlbumOfPhotos)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

void report() {
  std::printf("The album from the composer's photo sheet (reference, same run: one camera photo's thumbnail read in "
              "%.1f ms, the photo read for the filter camera in %.1f ms, each on the calling thread):\n",
              gThumbnailMs, gPickReadMs);
  for (const auto& [count, f] : gFigures) {
    if (!f.measured) continue;
    summary("%zu photos: first screen %.0f ms (target 1000)%s, %.1f thumbnails' time; far pick %.0f ms (target "
                "1000)%s, %.1f reads' time; memory rose %.0f MB to the first screen, %.0f MB in all (target 150)%s",
                count, f.firstScreenMs, f.firstScreenMs > 1000 ? " ABOVE TARGET" : "", f.firstScreenMs / gThumbnailMs,
                f.farPickMs, f.farPickMs > 1000 ? " ABOVE TARGET" : "", f.farPickMs / gPickReadMs, f.gridRiseMiB,
                f.riseMiB, f.riseMiB > 150 ? " ABOVE TARGET" : "");
  }
}

}  // namespace

int main(int argc, char** argv) {
  gBrief = briefRun();
  if (VIPS_INIT(argv[0]) != 0) return 1;
  const int status = runBenchmarks(argc, argv, report);
  const fs::path made = fs::temp_directory_path() / ("filmframe-album-bench-" + std::to_string(::getpid()));
  std::error_code ec;
  fs::remove_all(made, ec);
  return status;
}

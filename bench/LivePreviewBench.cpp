// The home camera screen showing a live feed of 1280 x 720 frames at 30 frames a second, each
// frame converted from the camera's RGB bytes as a webcam's are, and the window drawn at scale 2
// after each, against converting the same frames and scaling each into the preview's pixels
// alone. The figure is the main thread's CPU time per frame of the screen over the reference's
// (target at most 1.5): a preview must not redraw more than it shows.
#include "BenchMain.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <malloc.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "camera/SCCaptureCameraController.h"
#include "camera/SCCaptureSessionManager.h"
#include "camera/SCNavigationController.h"
#include "core/WJUtility.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Timer.h"
#include "kit/graphics/Context.h"
#include "kit/media/CaptureDevice.h"
#include "kit/media/CaptureFrameSource.h"
#include "kit/media/CaptureVideoPreviewView.h"
#include "kit/media/PictureCaptureDevice.h"
#include "kit/media/SyntheticCaptureDevice.h"
#include "Harness.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Renderer.h"
#include "kit/ui/Window.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720, kFrames = 90;
constexpr double kScale = 2;

double threadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The frames as a webcam hands them over: packed RGB bytes.
std::vector<std::vector<unsigned char>> rgbFrames() {
  std::vector<std::vector<unsigned char>> frames;
  for (int i = 0; i < kit::SyntheticCaptureDevice::kFramesPerCycle; ++i) {
    auto scene = kit::SyntheticCaptureDevice::scene(kit::CaptureDevicePosition::Back, kWidth, kHeight, i);
    std::vector<unsigned char> rgb;
    rgb.reserve(std::size_t(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const std::uint32_t p = scene->pixel(x, y);
        rgb.insert(rgb.end(), {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                               static_cast<unsigned char>(p)});
      }
    }
    frames.push_back(std::move(rgb));
  }
  return frames;
}

const std::vector<std::vector<unsigned char>>& frames() {
  static const auto all = rgbFrames();
  return all;
}

kit::ImagePtr convert(const std::vector<unsigned char>& rgb) {
  std::vector<std::uint32_t> pixels(std::size_t(kWidth) * kHeight);
  const unsigned char* in = rgb.data();
  for (auto& p : pixels) {
    p = 0xff000000u | std::uint32_t(in[0]) << 16 | std::uint32_t(in[1]) << 8 | in[2];
    in += 3;
  }
  return kit::Image::fromPixels(kWidth, kHeight, std::move(pixels), 1, kit::ImageOrientation::Up, false);
}

// A feed that converts each frame when it is due, as the capture thread would.
class Feed : public kit::CaptureFrameSource {
 public:
  void start() override {
    if (!timer_) timer_ = kit::Timer::scheduled(std::chrono::microseconds(33333), true, [this](kit::Timer&) { next(); });
  }
  void stop() override {
    if (timer_) timer_->invalidate();
    timer_.reset();
  }
  bool isRunning() const override { return timer_ != nullptr; }
  ~Feed() override { stop(); }

 private:
  void next() { deliver(convert(frames()[index_++ % frames().size()])); }
  std::size_t index_ = 0;
  std::shared_ptr<kit::Timer> timer_;
};

class FeedCamera : public kit::CaptureDevice {
 public:
  FeedCamera() : kit::CaptureDevice("Bench feed", kit::CaptureDevicePosition::Back) { setHasFlash(false); }
  kit::Size cleanAperture() const override { return {kWidth, kHeight}; }
  std::shared_ptr<kit::CaptureFrameSource> makeFrameSource() override { return std::make_shared<Feed>(); }
  kit::ImagePtr captureStill(double factor) override { return kit::PictureCaptureDevice::zoomed(convert(frames()[0]), factor); }
};

struct HomeSide : SCNavigationControllerDelegate {
  bool willDismissNavigationController(SCNavigationController&) override { return true; }
  void didTakePicture(SCNavigationController&, const kit::ImagePtr&) override {}
};

double gScreen = 0, gReference = 0;

void BM_HomeCameraPreview(benchmark::State& state) {
  frames();
  testsupport::App app;
  kit::CaptureDevice::setDevices({std::make_shared<FeedCamera>()});
  WJUtility::sharedInstance()->setupAOPHooks();
  auto first = std::make_shared<kit::ViewController>();
  auto navigation = std::make_shared<kit::NavigationController>(first);
  app.setRoot(navigation);
  WJUtility::sharedInstance()->setCurrentNavigationController(navigation);
  auto home = std::make_shared<HomeSide>();
  auto camera = std::make_shared<SCNavigationController>();
  camera->setScNaigationDelegate(home);
  camera->showCameraWithParentController(first);
  app.advance(1);
  auto window = app.window();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(window->bounds().width() * kScale),
                                                        int(window->bounds().height() * kScale));
  kit::renderToSurface(*window, surface, kScale);

  auto screen = std::dynamic_pointer_cast<SCCaptureCameraController>(camera->topViewController());
  if (!screen || !screen->captureManager() || !screen->captureManager()->previewLayer()) {
    state.SkipWithError("the home camera did not open");
    cairo_surface_destroy(surface);
    return;
  }
  const kit::Size preview = screen->captureManager()->previewLayer()->bounds().size;
  double screenTime = 0, referenceTime = 0;
  for (auto _ : state) {
    double start = threadSeconds();
    for (int f = 0; f < kFrames; ++f) {
      app.advance(1.0 / 30);
      kit::renderToSurface(*window, surface, kScale);
    }
    screenTime += threadSeconds() - start;

    start = threadSeconds();
    kit::Context context(int(preview.width * kScale), int(preview.height * kScale), kScale);
    for (int f = 0; f < kFrames; ++f) {
      auto frame = convert(frames()[std::size_t(f) % frames().size()]);
      // Aspect fill: the frame's height fills the preview, its sides cut.
      const double h = preview.height, w = h * kWidth / kHeight;
      context.drawImage(frame, kit::Rect((preview.width - w) / 2, 0, w, h));
      benchmark::DoNotOptimize(context.cairo());
    }
    referenceTime += threadSeconds() - start;
  }
  cairo_surface_destroy(surface);
  gScreen = screenTime / double(kFrames * state.iterations());
  gReference = referenceTime / double(kFrames * state.iterations());
  state.counters["ratio"] = gScreen / gReference;
  // The preview shows the feed (not a still picture): its picture is one of the feed's frames.
  const auto shown = screen->captureManager()->previewLayer()->image();
  state.counters["shown_width"] = shown ? shown->pixelWidth() : 0;
  camera->dismissViewControllerAnimated(false);
  app.advance(1);
  kit::DispatchQueue::waitForBackgroundWork();
  WJUtility::sharedInstance()->setCurrentNavigationController(nullptr);
  kit::CaptureDevice::resetDevices();
}
BENCHMARK(BM_HomeCameraPreview)->Unit(benchmark::kMillisecond)->Iterations(briefRun() ? 1 : 3);

}  // namespace

int main(int argc, char** argv) {
  // Frames are large: kept in the heap rather than mapped and faulted in afresh each time, so what
  // ran before (which moves the allocator's own threshold) tilts neither side.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  return runBenchmarks(argc, argv, [] {
  if (gScreen > 0 && gReference > 0) {
    const double ratio = gScreen / gReference;
    summary("home camera preview / converting and scaling alone: %.2fx (%.2f ms against %.2f ms a frame; "
                "target at most 1.5)%s",
                ratio, gScreen * 1e3, gReference * 1e3, ratio > 1.5 ? " ABOVE TARGET" : "");
  }
  });
}

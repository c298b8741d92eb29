// The filter camera's skin smoothing against OpenCV's bilateral filter (diameter 15, colour sigma
// 30, space sigma 7), one thread each, on the astronaut photo (fixtures/) at 750 x 1000 with
// noise of sigma 6 added (the clean photo is already so smooth that leaving it alone would score
// well). Figures, each against a reference measured in the same run:
//   - time of our smoothing over the bilateral filter's (target at most 0.15);
//   - how close our result comes to the bilateral filter's: PSNR at least 35 dB, and the distance
//     to it at most 0.7 of the noisy input's;
//   - on a 4000 x 3000 photo, the cost at radius 35 over the cost at radius 7 (the cost must not
//     grow with the radius: about 1).
#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "kit/graphics/Context.h"
#include "kit/graphics/Filters.h"
#include "kit/graphics/Image.h"

namespace {

// The calling thread's CPU time, so other work on a busy machine tilts neither side.
struct Clock {
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::nanoseconds;
  static time_point now() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
  }
};

const std::string kPhoto = std::string(FILMFRAME_BENCH_FIXTURES) + "/astronaut.png";

// The picture's colours as OpenCV's BGR bytes.
cv::Mat bgrOf(const kit::Image& image) {
  cv::Mat bgr(image.pixelHeight(), image.pixelWidth(), CV_8UC3);
  for (int y = 0; y < bgr.rows; ++y) {
    auto* row = bgr.ptr<std::uint8_t>(y);
    for (int x = 0; x < bgr.cols; ++x) {
      const std::uint32_t p = image.pixel(x, y);
      row[x * 3] = std::uint8_t(p);
      row[x * 3 + 1] = std::uint8_t(p >> 8);
      row[x * 3 + 2] = std::uint8_t(p >> 16);
    }
  }
  return bgr;
}

kit::ImagePtr noisy(const kit::Image& clean, double sigma) {
  std::mt19937 random(6);
  std::normal_distribution<double> noise(0, sigma);
  std::vector<std::uint32_t> pixels;
  pixels.reserve(std::size_t(clean.pixelWidth()) * std::size_t(clean.pixelHeight()));
  auto channel = [&](std::uint32_t v) {
    const long n = std::lround(double(v & 0xff) + noise(random));
    return std::uint32_t(n < 0 ? 0 : (n > 255 ? 255 : n));
  };
  for (int y = 0; y < clean.pixelHeight(); ++y) {
    for (int x = 0; x < clean.pixelWidth(); ++x) {
      const std::uint32_t p = clean.pixel(x, y);
      pixels.push_back(0xff000000u | channel(p >> 16) << 16 | channel(p >> 8) << 8 | channel(p));
    }
  }
  return kit::Image::fromPixels(clean.pixelWidth(), clean.pixelHeight(), std::move(pixels), 1, kit::ImageOrientation::Up,
                                false);
}

kit::ImagePtr photo(int width, int height) {
  auto original = kit::Image::fromFile(kPhoto, 1);
  if (!original) return nullptr;
  if (original->pixelWidth() == width && original->pixelHeight() == height) return original;
  kit::Context context(width, height, 1);
  context.drawBitmap(*original, kit::Rect(0, 0, width, height), kit::InterpolationQuality::High);
  auto image = context.makeImage();
  return image ? image->withAlphaFlag(false) : nullptr;
}

struct Figures {
  double ratio = 0, inputPsnr = 0, outputPsnr = 0, distance = 0, radiusGrowth = 0, small = 0, large = 0;
};
Figures gFigures;

void BM_SmoothingAgainstBilateral(benchmark::State& state) {
  cv::setNumThreads(1);
  const auto clean = photo(750, 1000);
  if (!clean) {
    state.SkipWithError(("cannot read " + kPhoto).c_str());
    return;
  }
  const auto input = noisy(*clean, 6);
  const cv::Mat in = bgrOf(*input);
  cv::Mat reference;
  cv::bilateralFilter(in, reference, 15, 30, 7);
  kit::ImagePtr ours;
  Clock::duration oursTime{}, theirsTime{};
  for (auto _ : state) {
    auto start = Clock::now();
    ours = kit::Filters::smoothSkin(input, 1.0, 7);
    benchmark::DoNotOptimize(ours.get());
    oursTime += Clock::now() - start;
    start = Clock::now();
    cv::Mat theirs;
    cv::bilateralFilter(in, theirs, 15, 30, 7);
    benchmark::DoNotOptimize(theirs.data);
    theirsTime += Clock::now() - start;
  }
  const cv::Mat out = bgrOf(*ours);
  gFigures.ratio = std::chrono::duration<double>(oursTime).count() / std::chrono::duration<double>(theirsTime).count();
  gFigures.inputPsnr = cv::PSNR(in, reference);
  gFigures.outputPsnr = cv::PSNR(out, reference);
  gFigures.distance = cv::norm(out, reference, cv::NORM_L2) / cv::norm(in, reference, cv::NORM_L2);
  state.counters["ratio"] = gFigures.ratio;
  state.counters["psnr_dB"] = gFigures.outputPsnr;
  state.counters["distance"] = gFigures.distance;
}
BENCHMARK(BM_SmoothingAgainstBilateral)->Unit(benchmark::kMillisecond)->Iterations(briefRun() ? 1 : 8);

// A brief run shows the radius' cost on a photo a sixteenth the size: still far wider than the
// largest radius, and seconds quicker.
const int kBigWidth = briefRun() ? 1000 : 4000;
const int kBigHeight = briefRun() ? 750 : 3000;

void BM_SmoothingBigPhotoAcrossRadius(benchmark::State& state) {
  const auto big = photo(kBigWidth, kBigHeight);
  if (!big) {
    state.SkipWithError(("cannot read " + kPhoto).c_str());
    return;
  }
  Clock::duration small{}, large{};
  for (auto _ : state) {
    auto start = Clock::now();
    benchmark::DoNotOptimize(kit::Filters::smoothSkin(big, 1.0, 7).get());
    small += Clock::now() - start;
    start = Clock::now();
    benchmark::DoNotOptimize(kit::Filters::smoothSkin(big, 1.0, 35).get());
    large += Clock::now() - start;
  }
  gFigures.small = std::chrono::duration<double>(small).count() / double(state.iterations());
  gFigures.large = std::chrono::duration<double>(large).count() / double(state.iterations());
  gFigures.radiusGrowth = gFigures.large / gFigures.small;
  state.counters["radius35_over_radius7"] = gFigures.radiusGrowth;
}
BENCHMARK(BM_SmoothingBigPhotoAcrossRadius)->Unit(benchmark::kMillisecond)->Iterations(briefRun() ? 1 : 3);

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarks(argc, argv, [] {
    const Figures& f = gFigures;
    if (f.ratio > 0) {
      summary("smoothing / bilateral filter: %.3fx (target at most 0.15)%s", f.ratio, f.ratio > 0.15 ? " ABOVE TARGET" : "");
      std::printf("against the bilateral result: input %.2f dB, ours %.2f dB (at least 35), distance %.2f of the input's "
                  "(at most 0.7)%s\n",
                  f.inputPsnr, f.outputPsnr, f.distance, f.outputPsnr < 35 || f.distance > 0.7 ? " OFF TARGET" : "");
    }
    if (f.radiusGrowth > 0) {
      summary("%d x %d, radius 35 / radius 7: %.2fx (%.0f ms against %.0f ms; must not grow)%s", kBigWidth, kBigHeight,
              f.radiusGrowth,
                  f.large * 1e3, f.small * 1e3, f.radiusGrowth > 1.25 ? " GROWS" : "");
    }
  });
}

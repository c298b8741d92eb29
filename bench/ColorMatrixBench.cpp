// The filter camera's colour matrix (LOMO) on a 750 x 1000 photo against OpenCV's cv::transform
// with the same 4 x 5 matrix on the same pixels.
//
// The counter "ratio" is the time of our loop divided by the time of cv::transform, both measured
// in the same iterations; the target is 0.5 or less. The photo is drawn here (smooth gradients
// with grain, like a portrait's skin and background), not read from a file. The figure is
// reported, not asserted.
#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "kit/graphics/Filters.h"

namespace {

constexpr int kWidth = 750, kHeight = 1000;

const kit::ColorMatrix kLomo = {1.7f, 0.1f, 0.1f, 0, -73.1f, 0,    1.7f, 0.1f, 0, -73.1f,
                                0,    0.1f, 1.6f, 0, -73.1f, 0,    0,    0,    1, 0};

std::vector<std::uint32_t> makePhoto() {
  std::mt19937 random(750);
  std::normal_distribution<double> grain(0, 6);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
  auto byte = [](double v) { return static_cast<std::uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double r = 200 - 80.0 * y / kHeight + grain(random);
      const double g = 150 - 40.0 * x / kWidth + grain(random);
      const double b = 110 + 60.0 * (x + y) / (kWidth + kHeight) + grain(random);
      pixels[static_cast<std::size_t>(y) * kWidth + x] = 0xff000000u | (byte(r) << 16) | (byte(g) << 8) | byte(b);
    }
  }
  return pixels;
}

void BM_ColorMatrixLomo(benchmark::State& state) {
  const std::vector<std::uint32_t> photo = makePhoto();
  std::vector<std::uint32_t> out(photo.size());
  // The same words seen by OpenCV as B, G, R, A bytes; its matrix rows follow that order.
  const cv::Mat source(kHeight, kWidth, CV_8UC4, const_cast<std::uint32_t*>(photo.data()));
  cv::Mat reference;
  const float m[4][5] = {
      {kLomo[12], kLomo[11], kLomo[10], kLomo[13], kLomo[14]},
      {kLomo[7], kLomo[6], kLomo[5], kLomo[8], kLomo[9]},
      {kLomo[2], kLomo[1], kLomo[0], kLomo[3], kLomo[4]},
      {0, 0, 0, 1, 0},
  };
  const cv::Mat matrix(4, 5, CV_32F, const_cast<float*>(&m[0][0]));
  using Clock = std::chrono::steady_clock;
  Clock::duration ours{}, theirs{};
  for (auto _ : state) {
    auto start = Clock::now();
    kit::Filters::applyColorMatrixPremultiplied(photo.data(), out.data(), photo.size(), kLomo);
    benchmark::DoNotOptimize(out.data());
    ours += Clock::now() - start;
    start = Clock::now();
    cv::transform(source, reference, matrix);
    benchmark::DoNotOptimize(reference.data);
    theirs += Clock::now() - start;
  }
  state.counters["ratio"] = std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(theirs).count();
}
BENCHMARK(BM_ColorMatrixLomo)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv, "ratio", 0.5); }

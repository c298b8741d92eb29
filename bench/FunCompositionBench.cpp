// The fun-template save: a 750 x 840 composition (the shot under an overlay with a transparent
// middle) drawn the way the screen draws its composition area at scale 2 and encoded as PNG,
// against libvips compositing the same two pictures and encoding the same PNG. The counter
// "ratio" is our time over libvips' time (target: at most 1.0).
#include "BenchMain.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "kit/graphics/Context.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/Path.h"
#include "kit/media/SyntheticCaptureDevice.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Renderer.h"
#include "kit/ui/Screen.h"

namespace {

constexpr int kWidth = 750, kHeight = 840;
constexpr double kScale = 2;

// The overlay: a band round a transparent middle, as the sample server draws fun overlays.
kit::ImagePtr overlay() {
  kit::Context context(kWidth, kHeight, 1);
  const double band = kWidth / 10.0;
  kit::Path frame = kit::Path::rect({0, 0, double(kWidth), double(kHeight)});
  context.fillPath(frame, kit::Color(0.85, 0.31, 0.24, 1));
  context.clearRect({band, band, kWidth - 2 * band, kHeight - 2 * band});
  return context.makeImage();
}

// Straight (not premultiplied) RGBA bytes of a picture, what libvips takes in.
std::vector<std::uint8_t> rgba(const kit::Image& image) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(std::size_t(image.pixelWidth()) * image.pixelHeight() * 4);
  for (int y = 0; y < image.pixelHeight(); ++y)
    for (int x = 0; x < image.pixelWidth(); ++x) {
      const kit::Color c = image.getPixel(x, y);
      for (double v : {c.r, c.g, c.b, c.a}) bytes.push_back(std::uint8_t(v * 255 + 0.5));
    }
  return bytes;
}

void FunComposition(benchmark::State& state) {
  if (VIPS_INIT("FunCompositionBench")) {
    state.SkipWithError("libvips did not start");
    return;
  }
  kit::Screen::main().setScale(kScale);
  const kit::ImagePtr shot = kit::SyntheticCaptureDevice::scene(kit::CaptureDevicePosition::Front, kWidth, kHeight, 0);
  const kit::ImagePtr frame = overlay();

  // The screen's composition area: the shot aspect-fit under the overlay stretched to the area.
  const kit::Rect area(0, 0, kWidth / kScale, kHeight / kScale);
  auto edit = std::make_shared<kit::View>(area);
  auto photo = std::make_shared<kit::ImageView>(area);
  photo->setContentMode(kit::ContentMode::AspectFit);
  photo->setImage(shot);
  photo->setTransform(kit::AffineTransform::scale(-1, 1));
  edit->addSubview(photo);
  auto overlayView = std::make_shared<kit::ImageView>(area);
  overlayView->setImage(frame);
  edit->addSubview(overlayView);

  const auto shotBytes = rgba(*shot);
  const auto frameBytes = rgba(*frame);

  std::chrono::steady_clock::duration ours{}, reference{}, rendering{};
  std::size_t ourBytes = 0, theirBytes = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    const kit::ImagePtr picture = kit::renderToImage(*edit, kScale);
    auto tr = std::chrono::steady_clock::now();
    const auto png = picture->encodePNG();
    auto t1 = std::chrono::steady_clock::now();
    rendering += tr - t0;

    VipsImage* base = vips_image_new_from_memory(shotBytes.data(), shotBytes.size(), kWidth, kHeight, 4, VIPS_FORMAT_UCHAR);
    VipsImage* top = vips_image_new_from_memory(frameBytes.data(), frameBytes.size(), kWidth, kHeight, 4, VIPS_FORMAT_UCHAR);
    // Four bands of bytes are sRGB with alpha; libvips reads raw memory as plain bands otherwise.
    base->Type = VIPS_INTERPRETATION_sRGB;
    top->Type = VIPS_INTERPRETATION_sRGB;
    VipsImage* flipped = nullptr;
    VipsImage* composite = nullptr;
    void* buffer = nullptr;
    std::size_t length = 0;
    if (vips_flip(base, &flipped, VIPS_DIRECTION_HORIZONTAL, nullptr) ||
        vips_composite2(flipped, top, &composite, VIPS_BLEND_MODE_OVER, nullptr) ||
        vips_pngsave_buffer(composite, &buffer, &length, nullptr)) {
      state.SkipWithError(vips_error_buffer());
    }
    auto t2 = std::chrono::steady_clock::now();
    g_free(buffer);
    for (VipsImage* image : {base, top, flipped, composite})
      if (image) g_object_unref(image);
    ours += t1 - t0;
    reference += t2 - t1;
    ourBytes = png.size();
    theirBytes = length;
  }
  state.counters["ratio"] = reference.count() > 0 ? double(ours.count()) / double(reference.count()) : 0;
  state.counters["render_share"] = ours.count() > 0 ? double(rendering.count()) / double(ours.count()) : 0;
  state.counters["png_kb"] = double(ourBytes) / 1024;
  state.counters["vips_png_kb"] = double(theirBytes) / 1024;
}

}  // namespace

BENCHMARK(FunComposition)->Unit(benchmark::kMillisecond)->Iterations(briefRun() ? 1 : 10);
int main(int argc, char** argv) { return runBenchmarks(argc, argv, "ratio", 1.0); }

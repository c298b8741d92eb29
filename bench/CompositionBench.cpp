// Saving a composition: the composer's area (the triangle still from a 1242 x 900 picture, the
// circle photo from a 750 x 1334 one, the overlay and all four texts) captured through the view
// tree at scale 2, then encoded as PNG. References in the same run:
//  - capture: the same layers drawn straight with Cairo and Pango (target: capture at most 1.3x);
//  - encode: libvips compositing the layers and saving a PNG at compression 6 (target: our
//    encoder at most 1.5x), when libvips is installed.
// The three pictures are compared; they should agree within 2 per channel.
#include "BenchMain.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "filmframe/server/Server.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/Context.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/TextLayout.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "studio/CommenMainFunc2ViewController.h"

#ifdef FILMFRAME_HAVE_VIPS
#include <vips/vips.h>
#endif

namespace {

// The reference pictures are drawn at this scale and the screen is set to 2 as well. The two must
// stay equal, because compare() counts pictures of different pixel sizes as wholly different.
constexpr double kScale = 2;

// Sets up a composer against a local sample server: it chooses a film still, posts a synthetic
// camera photo, then waits for the pictures and fills in the texts. The order matters, since the
// environment variables are set before the composer is made and the texts are set after the
// pictures have had their time to load. If a step fails, `loaded` stays false and the benchmarks
// skip themselves.
struct Fixture {
  Fixture() {
    // The process id in the name keeps two runs at the same time from sharing a folder, which the
    // destructor deletes.
    home = std::filesystem::temp_directory_path() / ("filmframe-composition-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    setenv("FILMFRAME_HOME", home.c_str(), 1);
    server = std::make_unique<filmframe::server::Server>(
        filmframe::server::Server::Options{.dataDir = filmframe::server::Server::fixtureDataDir()});
    // Leaving here keeps `composer` null and `loaded` false, so a benchmark must check `loaded`
    // before it touches the composer.
    if (!server->start()) return;
    setenv("FILMFRAME_API_BASE", server->baseUrl().c_str(), 1);
    kit::Screen::main().setSize({375, 667});
    kit::Screen::main().setScale(2);
    kit::UserDefaults::standard().setBool("networkStatus", true);
    composer = std::make_shared<CommenMainFunc2ViewController>();
    composer->setupQueryData(kit::Value{{"movieId", "1001"}});
    composer->loadViewIfNeeded();
    auto& loop = kit::RunLoop::main();
    // Waits up to 30 seconds for more than one form board. The result is not looked at here,
    // because a list that did not arrive shows up below as a still that does not load.
    loop.runUntil([&] { return composer->formBoardArr().size() > 1; }, std::chrono::seconds(30));
    for (const auto& view : composer->formBoardScroll()->subviews()) {
      if (auto button = std::dynamic_pointer_cast<kit::Button>(view); button && button->tag() == 1) {
        composer->changeFormBoard(*button);
      }
    }
    // A back-camera photo of a phone's screen size.
    std::vector<std::uint32_t> pixels(750 * 1334);
    // Opaque pixels, with red growing along x and green along y, so a shifted or badly scaled
    // photo shows up in the comparison. At x = 375, y = 667 both come to 127, giving 0xff7f7f60.
    for (int y = 0; y < 1334; ++y)
      for (int x = 0; x < 750; ++x) pixels[y * 750 + x] = 0xff000000u | (static_cast<std::uint32_t>(x * 255 / 750) << 16) | (static_cast<std::uint32_t>(y * 255 / 1334) << 8) | 0x60u;
    kit::NotificationCenter::defaultCenter().post(
        "useEditedImage", nullptr, {{"Key", kit::Image::fromPixels(750, 1334, std::move(pixels), 2)}, {"isFontCamera", "0"}});
    // True when the still in place is the one 1242 pixels wide and the overlay has its image.
    // After 60 seconds without both it is false. The drawing functions below use the overlay's
    // image without a null check and depend on this.
    loaded = loop.runUntil(
        [&] {
          const auto still = composer->imageJzEditView()->imageview()->image();
          return still && still->pixelWidth() == 1242 && composer->bringPosterView()->image();
        },
        std::chrono::seconds(60));
    if (composer->ypTextView()) composer->ypTextView()->setText("好看的电影，值得一看");
    if (composer->addressBtn()) composer->addressBtn()->setTitle(std::string("三里屯影城"));
    composer->removeEditImageView();
  }
  // The composer goes before the server it talks to, and the folder goes last, once the server has
  // stopped. The error_code overload keeps a failed removal from throwing out of the destructor.
  ~Fixture() {
    composer.reset();
    if (server) server->stop();
    std::error_code error;
    std::filesystem::remove_all(home, error);
  }

  std::filesystem::path home;
  std::unique_ptr<filmframe::server::Server> server;
  std::shared_ptr<CommenMainFunc2ViewController> composer;
  bool loaded = false;
};

// Built on the first call and shared by the benchmarks, which call it before they start their
// clocks, so loading is not part of a figure.
Fixture& fixture() {
  static Fixture f;
  return f;
}

// One of the composition's layers drawn straight into `context` (area coordinates).
void drawCell(kit::Context& context, RizivImageEditView& cell, kit::View& area) {
  if (cell.isHidden() || !cell.realCellArea()) return;
  auto picture = cell.imageview()->image();
  if (!picture) return;
  context.save();
  // The cell's path is in the cell's own coordinates, while its frame is in the area's. The origin
  // moves to the cell for the path clip and back again for the frame clip, and what is drawn must
  // lie inside both.
  context.translate(cell.frame().x(), cell.frame().y());
  context.clipToPath(*cell.realCellArea());
  context.translate(-cell.frame().x(), -cell.frame().y());
  context.clipToRect(cell.frame());
  const auto& view = *cell.imageview();
  // The content mode places the picture within the image view's bounds. Converting that rectangle
  // to the area takes in the offsets of the views in between.
  context.drawImage(*picture,
                    view.convertRect(kit::rectForContentMode(view.contentMode(), picture->size(), view.bounds()), &area));
  context.restore();
}

// A text box as the text view sets it: vertical from the right edge, or wrapped from the left.
void drawTextView(kit::Context& context, kit::TextView& box) {
  if (box.text().empty()) return;
  const kit::EdgeInsets inset = box.textContainerInset();
  // Font, spacing, indent and the wrapping limit must all be set before layout.size() is read,
  // since the size depends on them.
  kit::TextLayout layout(box.text(), box.font(), box.textColor());
  layout.setLineSpacing(box.lineSpacing());
  layout.setFirstLineHeadIndent(box.firstLineHeadIndent());
  kit::Point origin;
  if (box.isVertical()) {
    // Columns start at the right edge, so the origin is found by going back from the content
    // width. With a content width of 120, no right inset and a layout 40 wide, x is 120 - 0 - 5 -
    // 40 = 75. The height limit is kept at 1 or more for a box smaller than its insets.
    layout.setVertical(true);
    layout.setMaxHeight(std::max(1.0, box.bounds().height() - inset.top - inset.bottom));
    origin = {box.contentSize().width - inset.right - 5 - layout.size().width, inset.top};
  } else {
    // The 10 is a padding of 5 on either side, and the origin starts after the left one. A box 200
    // wide with no insets wraps at 190 and begins at x = 5.
    layout.setMaxWidth(std::max(1.0, box.bounds().width() - inset.left - inset.right - 10));
    origin = {inset.left + 5, inset.top};
  }
  // The frame is used as area coordinates without conversion, so the box has to be a direct
  // subview of the area. The clip is set before the origin moves into the box.
  context.save();
  context.clipToRect(box.frame());
  context.translate(box.frame().x(), box.frame().y());
  context.drawText(layout, origin);
  context.restore();
}

// Draws the title on one line, centred vertically in its label. For a label at y = 10 with height
// 20 and text 14 high, the text starts at 13. A button outside the view tree is skipped, as the
// capture would not contain it either.
void drawButtonTitle(kit::Context& context, kit::Button& button, kit::View& area) {
  if (!button.superview()) return;
  auto label = button.titleLabel();
  kit::TextLayout layout(label->text(), label->font(), button.currentTitleColor());
  const kit::Rect frame = label->convertRect(label->bounds(), &area);
  layout.setMaxWidth(frame.width());
  layout.setNumberOfLines(1);
  context.drawText(layout, {frame.x(), frame.y() + (frame.height() - layout.size().height) / 2});
}

// The layers, each on its own transparent picture of the area at scale 2.
std::vector<kit::ImagePtr> drawLayers(CommenMainFunc2ViewController& composer) {
  kit::View& area = *composer.contentView();
  // The content size covers the whole composition, including what is scrolled out of view.
  const kit::Size size = composer.contentView()->contentSize();
  std::vector<kit::ImagePtr> layers;
  auto layer = [&](auto draw) {
    kit::Context context = kit::Context::forSize(size, kScale);
    draw(context);
    layers.push_back(context.makeImage());
  };
  // Layers are pushed from bottom to top: pictures, overlay, texts. The libvips benchmark blends
  // them in this order.
  layer([&](kit::Context& c) {
    drawCell(c, *composer.imageJzEditView(), area);
    drawCell(c, *composer.imagePhotoView(), area);
  });
  layer([&](kit::Context& c) { c.drawImage(*composer.bringPosterView()->image(), composer.bringPosterView()->frame()); });
  layer([&](kit::Context& c) {
    if (composer.addressBtn()) drawButtonTitle(c, *composer.addressBtn(), area);
    if (composer.shijianBtn()) drawButtonTitle(c, *composer.shijianBtn(), area);
    if (composer.taiciTextView()) drawTextView(c, *composer.taiciTextView());
    if (composer.ypTextView()) drawTextView(c, *composer.ypTextView());
  });
  return layers;
}

// The layers drawn one over the other in a single Cairo pass (the reference drawing).
kit::ImagePtr drawStraight(CommenMainFunc2ViewController& composer) {
  kit::View& area = *composer.contentView();
  kit::Context context = kit::Context::forSize(composer.contentView()->contentSize(), kScale);
  // Keep the order and the set of calls the same as in drawLayers(), or the two references will
  // show different compositions.
  drawCell(context, *composer.imageJzEditView(), area);
  drawCell(context, *composer.imagePhotoView(), area);
  context.drawImage(*composer.bringPosterView()->image(), composer.bringPosterView()->frame());
  if (composer.addressBtn()) drawButtonTitle(context, *composer.addressBtn(), area);
  if (composer.shijianBtn()) drawButtonTitle(context, *composer.shijianBtn(), area);
  if (composer.taiciTextView()) drawTextView(context, *composer.taiciTextView());
  if (composer.ypTextView()) drawTextView(context, *composer.ypTextView());
  return context.makeImage();
}

// How far two pictures are apart: `most` is the largest difference in a channel, from 0 to 255.
struct Difference {
  int most = 0;
  double overTwo = 0;  // share of pixels differing by more than 2 in a channel
};

// Compares all four bytes of a pixel, alpha included, and reads the data as one run of width x
// height pixels without row padding. Pictures of unequal size get the worst result, 255 and a
// share of 1. A pixel whose channels differ by 4, 4, 0 and 0 raises `most` to 4 and is counted
// once.
Difference compare(const kit::Image& a, const kit::Image& b) {
  Difference d;
  if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return {255, 1};
  std::size_t over = 0;
  const std::size_t count = static_cast<std::size_t>(a.pixelWidth()) * static_cast<std::size_t>(a.pixelHeight());
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t p = a.data()[i], q = b.data()[i];
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      worst = std::max(worst, std::abs(static_cast<int>((p >> shift) & 0xff) - static_cast<int>((q >> shift) & 0xff)));
    }
    d.most = std::max(d.most, worst);
    if (worst > 2) ++over;
  }
  d.overTwo = static_cast<double>(over) / static_cast<double>(count);
  return d;
}

// Seconds per iteration, where 0 means the benchmark did not run and its summary is left out. The
// library may call a benchmark several times while it looks for an iteration count, and the last
// call's figure stays.
double gCapture = 0, gStraight = 0, gEncode = 0, gVipsEncode = 0;
kit::ImagePtr gCaptured, gStraightPicture, gVipsPicture;

// To be called after the loop, when the iteration count is complete: 0.5 s over 20 iterations
// gives 0.025.
double seconds(std::chrono::steady_clock::time_point start, const benchmark::State& state) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
         static_cast<double>(state.iterations());
}

void BM_CaptureThroughViews(benchmark::State& state) {
  auto& f = fixture();
  if (!f.loaded) return state.SkipWithError("the composition did not load");
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // Storing the result also releases the previous picture inside the timed loop. BM_DrawStraight
    // does the same, so the cost falls on both sides of the ratio.
    gCaptured = f.composer->captureComposition();
    benchmark::DoNotOptimize(gCaptured.get());
  }
  gCapture = seconds(start, state);
}

void BM_DrawStraight(benchmark::State& state) {
  auto& f = fixture();
  if (!f.loaded) return state.SkipWithError("the composition did not load");
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    gStraightPicture = drawStraight(*f.composer);
    benchmark::DoNotOptimize(gStraightPicture.get());
  }
  gStraight = seconds(start, state);
}

void BM_EncodePng(benchmark::State& state) {
  auto& f = fixture();
  if (!f.loaded) return state.SkipWithError("the composition did not load");
  // Captured before the clock starts, so the figure is the encoding alone.
  const auto picture = f.composer->captureComposition();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(picture->encodePNG().size());
  gEncode = seconds(start, state);
}

// UseRealTime makes the library go by wall time, which is also what seconds() measures.
BENCHMARK(BM_CaptureThroughViews)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawStraight)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodePng)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef FILMFRAME_HAVE_VIPS
// Straight (not premultiplied) RGBA bytes of a picture, as libvips takes them.
std::vector<unsigned char> rgba(const kit::Image& image) {
  std::vector<unsigned char> out;
  const std::size_t count = static_cast<std::size_t>(image.pixelWidth()) * static_cast<std::size_t>(image.pixelHeight());
  out.reserve(count * 4);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t p = image.data()[i];
    const unsigned a = p >> 24;
    // Undoes the premultiplication, rounding to nearest: c = 64 with a = 128 gives (16320 + 64) /
    // 128 = 128. Alpha 0 gives 0 instead of dividing by zero, and the result is capped at 255 to
    // fit a byte.
    auto straight = [&](unsigned c) { return a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a); };
    out.push_back(static_cast<unsigned char>(straight((p >> 16) & 0xff)));
    out.push_back(static_cast<unsigned char>(straight((p >> 8) & 0xff)));
    out.push_back(static_cast<unsigned char>(straight(p & 0xff)));
    out.push_back(static_cast<unsigned char>(a));
  }
  return out;
}

void BM_VipsCompositeAndSave(benchmark::State& state) {
  auto& f = fixture();
  if (!f.loaded) return state.SkipWithError("the composition did not load");
  // Drawing the layers and converting their bytes stay outside the timing.
  const auto layers = drawLayers(*f.composer);
  std::vector<std::vector<unsigned char>> bytes;
  for (const auto& layer : layers) bytes.push_back(rgba(*layer));
  const int width = layers[0]->pixelWidth(), height = layers[0]->pixelHeight();
  std::string png;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    std::vector<VipsImage*> in;
    for (auto& b : bytes) {
      // libvips does not copy this memory, so `bytes` must outlive the images made from it, which
      // are released at the end of the iteration.
      VipsImage* image = vips_image_new_from_memory(b.data(), b.size(), width, height, 4, VIPS_FORMAT_UCHAR);
      image->Type = VIPS_INTERPRETATION_sRGB;
      in.push_back(image);
    }
    // One blend mode for each layer laid over those below it, so three layers take two modes.
    std::vector<int> modes(in.size() - 1, VIPS_BLEND_MODE_OVER);
    VipsImage* composed = nullptr;
    VipsImage* cast = nullptr;
    void* buffer = nullptr;
    std::size_t length = 0;
    // These calls return 0 on success, and the chain stops at the first failure, leaving later
    // outputs null and `png` as it was. libvips works on demand, so much of the compositing
    // happens while the save pulls the pixels.
    if (vips_composite(in.data(), &composed, static_cast<int>(in.size()), modes.data(), nullptr) == 0 &&
        vips_cast_uchar(composed, &cast, nullptr) == 0 &&
        vips_pngsave_buffer(cast, &buffer, &length, "compression", 6, nullptr) == 0) {
      png.assign(static_cast<const char*>(buffer), length);
    }
    // g_free accepts null but g_object_unref does not, hence the checks on the two outputs.
    g_free(buffer);
    if (cast) g_object_unref(cast);
    if (composed) g_object_unref(composed);
    for (auto* image : in) g_object_unref(image);
  }
  gVipsEncode = seconds(start, state);
  // Decoded after the timing, for the comparison with the capture in main().
  gVipsPicture = kit::Image::fromData(png);
}
BENCHMARK(BM_VipsCompositeAndSave)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef FILMFRAME_HAVE_VIPS
  // Must come before other libvips calls; a result other than 0 means it could not start.
  if (VIPS_INIT(argv[0])) return 1;
#endif
  return runBenchmarks(argc, argv, [] {
  // Both figures are needed, as a benchmark filter may have left one out, and the check also
  // prevents a division by zero. 24 ms against 20 ms prints 1.20x, while 27 ms gives 1.35x and the
  // mark.
  if (gCapture > 0 && gStraight > 0) {
    const double ratio = gCapture / gStraight;
    summary("capture through the views / straight drawing: %.2fx (%.2f ms against %.2f ms; target at most 1.30x)%s",
                ratio, gCapture * 1e3, gStraight * 1e3, ratio > 1.3 ? " ABOVE TARGET" : "");
  }
  // The libvips time includes compositing the layers, while ours is the encoding without the
  // capture. Without libvips its figure stays 0 and nothing is printed.
  if (gEncode > 0 && gVipsEncode > 0) {
    const double ratio = gEncode / gVipsEncode;
    summary("our PNG encoding / libvips composite and save: %.2fx (%.2f ms against %.2f ms; target at most 1.50x)%s",
                ratio, gEncode * 1e3, gVipsEncode * 1e3, ratio > 1.5 ? " ABOVE TARGET" : "");
  }
  // The variable's value is a path prefix: "out/a" gives out/a-capture.png and out/a-straight.png.
  // A file that cannot be opened is skipped silently.
  if (const char* dump = std::getenv("COMPOSITION_BENCH_DUMP"); dump && gCaptured && gStraightPicture) {
    // Both pictures as PNG files, to look at where they differ.
    auto write = [](const std::string& file, const std::vector<std::uint8_t>& bytes) {
      if (FILE* out = std::fopen(file.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
      }
    };
    write(std::string(dump) + "-capture.png", gCaptured->encodePNG());
    write(std::string(dump) + "-straight.png", gStraightPicture->encodePNG());
  }
  if (gCaptured && gStraightPicture) {
    const auto d = compare(*gCaptured, *gStraightPicture);
    std::printf("capture against straight drawing: largest difference %d, %.3f%% of pixels beyond 2\n", d.most,
                d.overTwo * 100);
  }
  if (gCaptured && gVipsPicture) {
    const auto d = compare(*gCaptured, *gVipsPicture);
    std::printf("capture against libvips: largest difference %d, %.3f%% of pixels beyond 2\n", d.most, d.overTwo * 100);
  }
  // The fixture is a function static, destroyed after main() returns. Releasing the composer here
  // lets it go while the rest of the program's static objects still exist.
  fixture().composer.reset();
  });
}

// The sample activity page (text, three pictures, a table, a style sheet) at 375 x 667 and scale
// 2, two figures, each a ratio to a reference measured in the same run:
//   - parsed, laid out and drawn by the page engine, against the page's text drawn straight with
//     Pango in the same column (target at most 3x). The two take turns of a few pages and texts,
//     so that both meet the same load of a shared machine, and are compared by their medians;
//     the parsing and styling of the page is measured alone too and printed beside it;
//   - a frame of the web view scrolled since the last one, against a frame of the view standing
//     still (target at most 1.5x).
#include "BenchMain.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "filmframe/server/Server.h"
#include "kit/foundation/RunLoop.h"
#include "kit/graphics/Context.h"
#include "kit/graphics/FontSystem.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/TextLayout.h"
#include "kit/ui/Renderer.h"
#include "kit/ui/WebPage.h"
#include "kit/ui/WebView.h"
#include "kit/ui/Window.h"

namespace {

constexpr double kWidth = 375, kHeight = 667, kScale = 2;
const std::string kBase = "http://127.0.0.1:8960";

std::string readSample(const std::string& name) {
  std::ifstream in(filmframe::server::Server::fixtureDataDir() / "web" / name, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (std::size_t at = text.find("{{base}}"); at != std::string::npos; at = text.find("{{base}}", at)) {
    text.replace(at, 8, kBase);
  }
  return text;
}

double threadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Sample {
  std::string html = readSample("activity.html");
  kit::WebPage::StyleSheets sheets{{kBase + "/web/style.css", readSample("style.css")}};
  // The pictures as the server draws them: the pixel size its address asks for.
  std::map<std::string, kit::ImagePtr> pictures;
  std::string text;
  Sample() {
    kit::installBundledFonts();
    kit::WebPage page(html, kBase + "/web/activity.html", sheets);
    text = page.text();
    for (const auto& url : page.imageUrls()) {
      auto number = [&](const std::string& key) {
        const std::size_t at = url.find(key + "=");
        return at == std::string::npos ? 100.0 : std::stod(url.substr(at + key.size() + 1));
      };
      pictures[url] = kit::Image::blank({number("w"), number("h")}, kit::Color::fromRGB(0xf5a623));
    }
  }
};

Sample& sample() {
  static Sample s;
  return s;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
  return values[values.size() / 2];
}

double gEngine = 0, gParse = 0, gPango = 0, gScrolled = 0, gStill = 0;
std::size_t gPairs = 0;

// One page opened as a person opening it causes: a new page from its text, its style sheet and
// pictures handed over as the web view hands them, laid out and drawn over the view's white.
void openPage(const Sample& s, kit::Context& ctx) {
  kit::WebPage page(s.html, kBase + "/web/activity.html", s.sheets);
  for (const auto& url : page.imageUrls()) page.setImage(url, s.pictures.at(url));
  page.layout({kWidth, kHeight});
  ctx.fillRect(kit::Rect(0, 0, kWidth, kHeight), kit::Color::white());
  page.draw(ctx, kit::Rect(0, 0, kWidth, kHeight));
  benchmark::DoNotOptimize(ctx.cairo());
}

void drawTextStraight(const Sample& s, kit::Context& ctx) {
  kit::TextLayout layout(s.text, kit::Font("PingFang SC", 15));
  layout.setMaxWidth(kWidth - 32);
  ctx.fillRect(kit::Rect(0, 0, kWidth, kHeight), kit::Color::white());
  ctx.drawText(layout, {16, 16});
  benchmark::DoNotOptimize(ctx.cairo());
}

// Pages and texts go in turns of a few each: a turn long enough that each keeps its own caches
// warm as it would alone, short enough that both meet the same moments of a shared machine.
void BM_ActivityPageAgainstStraightPango(benchmark::State& state) {
  constexpr int kTurn = 8;
  auto& s = sample();
  if (s.html.empty()) return state.SkipWithError("the catalogue's activity page could not be read");
  kit::Context ctx(int(kWidth * kScale), int(kHeight * kScale), kScale);
  std::vector<double> engine, pango;
  for (auto _ : state) {
    const double start = threadSeconds();
    for (int i = 0; i < kTurn; ++i) openPage(s, ctx);
    const double between = threadSeconds();
    for (int i = 0; i < kTurn; ++i) drawTextStraight(s, ctx);
    engine.push_back((between - start) / kTurn);
    pango.push_back((threadSeconds() - between) / kTurn);
  }
  gEngine = median(engine);
  gPango = median(pango);
  gPairs = engine.size();
  state.counters["engine_ms"] = gEngine * 1e3;
  state.counters["pango_ms"] = gPango * 1e3;
}

void BM_ActivityPageParsedOnly(benchmark::State& state) {
  auto& s = sample();
  if (s.html.empty()) return state.SkipWithError("the catalogue's activity page could not be read");
  std::vector<double> times;
  for (auto _ : state) {
    const double start = threadSeconds();
    kit::WebPage page(s.html, kBase + "/web/activity.html", s.sheets);
    benchmark::DoNotOptimize(&page);
    times.push_back(threadSeconds() - start);
  }
  gParse = median(times);
}

// The web view as the app shows it, its page and pictures from a sample server.
struct Screen {
  filmframe::server::Server server;
  std::shared_ptr<kit::Window> window = std::make_shared<kit::Window>(kit::Rect(0, 0, kWidth, kHeight));
  std::shared_ptr<kit::WebView> web = std::make_shared<kit::WebView>(kit::Rect(0, 0, kWidth, kHeight));
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(kWidth * kScale), int(kHeight * kScale));
  Screen() {
    server.start();
    window->addSubview(web);
    web->loadRequest(server.baseUrl() + "/web/activity.html");
    kit::RunLoop::main().runUntil([&] { return !web->isLoading(); }, std::chrono::seconds(10));
    // The pictures come after the page.
    kit::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(1000));
  }
  ~Screen() { cairo_surface_destroy(surface); }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
};

Screen& screen() {
  static Screen s;
  return s;
}

void BM_WebViewFrameStandingStill(benchmark::State& state) {
  auto& s = screen();
  s.web->setContentOffset({0, 100});
  kit::renderToSurface(*s.window, s.surface, kScale);
  const double start = threadSeconds();
  for (auto _ : state) {
    kit::renderToSurface(*s.window, s.surface, kScale);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(s.surface));
  }
  gStill = (threadSeconds() - start) / double(state.iterations());
}

void BM_WebViewFrameScrolled(benchmark::State& state) {
  auto& s = screen();
  const double room = std::max(1.0, s.web->contentSize().height - kHeight);
  double y = 0;
  const double start = threadSeconds();
  for (auto _ : state) {
    y = y + 7 > room ? 0 : y + 7;
    s.web->setContentOffset({0, y});
    kit::renderToSurface(*s.window, s.surface, kScale);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(s.surface));
  }
  gScrolled = (threadSeconds() - start) / double(state.iterations());
}

BENCHMARK(BM_ActivityPageAgainstStraightPango)->Unit(benchmark::kMillisecond)->MinTime(briefRun() ? 0.3 : 2);
BENCHMARK(BM_ActivityPageParsedOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebViewFrameStandingStill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebViewFrameScrolled)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarks(argc, argv, [] {
    if (gEngine > 0 && gPango > 0) {
      const double ratio = gEngine / gPango;
      summary("page engine / straight Pango: %.2fx (medians %.2f ms against %.2f ms over %zu turns each; target at most 3x)%s",
                  ratio, gEngine * 1e3, gPango * 1e3, gPairs, ratio > 3 ? " ABOVE TARGET" : "");
      if (gParse > 0) {
        std::printf("  of which parsing and styling inside the engine: %.2f ms; layout and drawing: %.2f ms (%.2fx Pango)\n",
                    gParse * 1e3, (gEngine - gParse) * 1e3, (gEngine - gParse) / gPango);
      }
    }
    if (gScrolled > 0 && gStill > 0) {
      const double ratio = gScrolled / gStill;
      summary("scrolled frame / still frame: %.2fx (%.2f ms against %.2f ms; target at most 1.5x)%s", ratio,
                  gScrolled * 1e3, gStill * 1e3, ratio > 1.5 ? " ABOVE TARGET" : "");
    }
  });
}

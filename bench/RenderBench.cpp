// One phone screen (375 x 667 at scale 2, about 60 views: labels with Chinese text, pictures with
// rounded corners, masked and rotated views) drawn through the view tree, against the same shapes,
// pictures and text drawn straight with Cairo and Pango in the same run. The figure to watch is
// the ratio "tree / direct" printed at the end; the target is at most 1.05.
#include "BenchMain.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <ctime>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "kit/graphics/Context.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/FontSystem.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/Path.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Renderer.h"
#include "kit/ui/Window.h"

namespace {

using kit::Color;
using kit::Rect;

constexpr double kWidth = 375, kHeight = 667, kScale = 2;
// Together these make 58 views; the layout in make() is sized for these counts, so raising one may
// push its views off the screen.
constexpr int kLabels = 24, kPictures = 14, kMasked = 10, kRotated = 10;
// In radians, about 6.9 degrees. The tree and the direct drawing both read it, as they do the font
// size and corner radius, so a change here keeps the two pictures alike.
constexpr double kRotation = 0.12;
constexpr double kFontSize = 15;
constexpr double kCornerRadius = 8;

// What both ways draw, in window points.
struct Scene {
  struct Text {
    Rect frame;
    std::string text;
  };
  struct Shape {
    Rect frame;
    Color color;
  };
  kit::ImagePtr picture;
  std::vector<Text> labels;
  std::vector<Rect> pictures;  // rounded, clipped
  std::vector<Shape> masked;   // an ellipse mask over a filled view
  std::vector<Shape> rotated;  // a filled view turned about its centre

  static Scene make() {
    Scene s;
    kit::Context ctx = kit::Context::forSize({120, 80}, kScale, true);
    ctx.fillLinearGradient(kit::Path::rect(Rect(0, 0, 120, 80)), {0, 0}, Color::fromRGB(0xFFB347), {0, 80},
                           Color::fromRGB(0x6A3093));
    ctx.fillPath(kit::Path::ellipse(Rect(70, 10, 30, 30)), Color::fromRGB(0xFFF4C2));
    s.picture = ctx.makeImage();
    for (int i = 0; i < kLabels; ++i) {
      // Rows are 27 points apart, so the last (i = 23) starts at 8 + 23 * 27 = 629 and ends at
      // 651, inside the 667 points of the window.
      s.labels.push_back({Rect(12, 8 + i * 27, 230, 22),
                          "第 " + std::to_string(i + 1) + " 部电影 · 胶片相框 Film " + std::to_string(i + 1)});
    }
    for (int i = 0; i < kPictures; ++i) {
      // i % 2 picks the column and i / 2 the row: i = 13 lands in column 1, row 6, at (310, 380),
      // and ends at (364, 434).
      s.pictures.push_back(Rect(252 + (i % 2) * 58, 8 + (i / 2) * 62, 54, 54));
    }
    for (int i = 0; i < kMasked; ++i) {
      // The green part climbs from 0.3 to 0.3 + 9 * 0.06 = 0.84, so it stays below 1. These views
      // lie over the lower labels, which makes drawing order matter.
      s.masked.push_back({Rect(12 + i * 36, 660 - 100, 32, 32), Color(0.9, 0.3 + i * 0.06, 0.2, 1)});
    }
    for (int i = 0; i < kRotated; ++i) {
      s.rotated.push_back({Rect(14 + i * 36, 660 - 50, 30, 30), Color(0.2, 0.4, 0.3 + i * 0.06, 1)});
    }
    return s;
  }
};

// Subviews are added in the order drawDirect paints: labels, pictures, masked, rotated. The last
// two groups overlap labels, so a different order here would give the two ways different work and
// a different picture.
std::shared_ptr<kit::Window> buildTree(const Scene& s) {
  auto window = std::make_shared<kit::Window>(Rect(0, 0, kWidth, kHeight));
  window->setBackgroundColor(Color::white());
  for (const auto& l : s.labels) {
    auto label = kit::View::create<kit::Label>(l.frame);
    label->setText(l.text);
    label->setFont(kit::Font::systemFont(kFontSize));
    label->setTextColor(Color::fromRGB(0x222222));
    window->addSubview(label);
  }
  for (const auto& r : s.pictures) {
    auto image = std::make_shared<kit::ImageView>(r);
    image->setImage(s.picture);
    image->setContentMode(kit::ContentMode::AspectFill);
    image->setClipsToBounds(true);
    image->setCornerRadius(kCornerRadius);
    window->addSubview(image);
  }
  for (const auto& m : s.masked) {
    auto view = kit::View::create(m.frame);
    view->setBackgroundColor(m.color);
    // The mask is given in the view's own coordinates, hence the origin at 0, 0 and not at the
    // frame's corner.
    view->setMaskPath(kit::Path::ellipse(Rect(0, 0, m.frame.width(), m.frame.height())));
    window->addSubview(view);
  }
  for (const auto& r : s.rotated) {
    auto view = kit::View::create(r.frame);
    view->setBackgroundColor(r.color);
    view->setTransform(kit::AffineTransform::rotation(kRotation));
    window->addSubview(view);
  }
  return window;
}

// Adds a closed path of four corner arcs, clockwise from the top right; Cairo joins each arc to
// the one before with a straight line, which forms the sides. The new sub-path keeps the first arc
// from being joined to an earlier current point. The radius must not exceed half the shorter side.
void roundedRect(cairo_t* cr, const Rect& r, double radius) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, r.maxX() - radius, r.minY() + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, r.minX() + radius, r.maxY() - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, r.minX() + radius, r.minY() + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void setColor(cairo_t* cr, Color c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// The same picture with nothing in between: one surface, one cairo context, Pango for the text.
void drawDirect(const Scene& s, cairo_surface_t* surface) {
  // A new context for each frame starts from the default state, so the scale below does not build
  // up from frame to frame.
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, kScale, kScale);
  cairo_set_source_rgb(cr, 1, 1, 1);
  // Covers the whole surface, wiping out the previous frame, and matches the white background of
  // the window in the tree.
  cairo_paint(cr);

  PangoFontDescription* font = pango_font_description_from_string(kit::Font::systemFont(kFontSize).description().c_str());
  for (const auto& l : s.labels) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, l.text.c_str(), -1);
    // Pango measures in units of 1/1024 point, so a width of 230 becomes 235520. Ellipsizing takes
    // effect only once a width is set.
    pango_layout_set_width(layout, static_cast<int>(l.frame.width() * PANGO_SCALE));
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    int w = 0, h = 0;
    pango_layout_get_size(layout, &w, &h);
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0x22 / 255.0, 0x22 / 255.0, 0x22 / 255.0);
    // Centres the text vertically: a layout 20 points high in a 22 point frame starts 1 point
    // down. Dividing by a double keeps the fraction.
    cairo_move_to(cr, l.frame.x(), l.frame.y() + (l.frame.height() - h / double(PANGO_SCALE)) / 2);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
  }
  pango_font_description_free(font);

  cairo_surface_t* picture = s.picture->cairoSurface();
  const double pw = s.picture->pixelWidth(), ph = s.picture->pixelHeight();
  for (const auto& r : s.pictures) {
    cairo_save(cr);
    roundedRect(cr, r, kCornerRadius);
    // The clip is set while the units are still window points; the scaling below then affects the
    // picture but not the rounded corners. Only the restore lifts the clip.
    cairo_clip(cr);
    // The larger ratio fills the frame, as AspectFill does in the tree. A 240 x 160 picture in a
    // 54 x 54 frame gets max(0.225, 0.3375) = 0.3375, so it is 81 x 54 and loses 13.5 points on
    // each side.
    const double fill = std::max(r.width() / pw, r.height() / ph);
    cairo_translate(cr, r.midX() - pw * fill / 2, r.midY() - ph * fill / 2);
    cairo_scale(cr, fill, fill);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  for (const auto& m : s.masked) {
    cairo_save(cr);
    cairo_translate(cr, m.frame.midX(), m.frame.midY());
    cairo_scale(cr, m.frame.width() / 2, m.frame.height() / 2);
    // A unit circle under the uneven scale becomes the ellipse. The path is not part of what Cairo
    // saves and restores, so it outlives the restore, and the clip and rectangle that follow work
    // in window points again.
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_clip(cr);
    setColor(cr, m.color);
    cairo_rectangle(cr, m.frame.x(), m.frame.y(), m.frame.width(), m.frame.height());
    cairo_fill(cr);
    cairo_restore(cr);
  }
  for (const auto& r : s.rotated) {
    cairo_save(cr);
    // The origin moves to the centre before the rotation, so the rectangle, drawn from minus half
    // its size, turns about its own middle.
    cairo_translate(cr, r.frame.midX(), r.frame.midY());
    cairo_rotate(cr, kRotation);
    setColor(cr, r.color);
    cairo_rectangle(cr, -r.frame.width() / 2, -r.frame.height() / 2, r.frame.width(), r.frame.height());
    cairo_fill(cr);
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  // Completes any pending drawing, so its cost falls inside the timed span.
  cairo_surface_flush(surface);
}

// Holds what both ways share: the scene, the tree and one surface of 750 x 1334 pixels. Members
// are initialized in the order they are declared, so scene must stay ahead of window, which is
// built from it. Copying is off because two copies would destroy the same surface.
struct Fixture {
  Fixture() : scene(Scene::make()), window(buildTree(scene)) {
    kit::installBundledFonts();
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(kWidth * kScale),
                                         static_cast<int>(kHeight * kScale));
  }
  ~Fixture() { cairo_surface_destroy(surface); }
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;

  Scene scene;
  std::shared_ptr<kit::Window> window;
  cairo_surface_t* surface;
};

// Built on the first call and kept until exit, so repeated runs of the benchmark function reuse
// one tree and its setup is never timed.
Fixture& fixture() {
  static Fixture f;
  return f;
}

// Average CPU seconds per screen, left by the latest run of the benchmark for the summary in main;
// 0 means nothing was measured.
double gTreeSeconds = 0, gDirectSeconds = 0;

// CPU time of this thread: other work on a busy machine does not tilt the ratio.
double threadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The two ways take turns, each frame timed on this thread's CPU, and which goes first alternates:
// other builds on the machine and one way warming the caches for the other weigh on both alike.
void BM_ScreenThroughViewTreeAgainstStraightCairo(benchmark::State& state) {
  auto& f = fixture();
  kit::renderToSurface(*f.window, f.surface, kScale);  // lays out and warms the font caches
  drawDirect(f.scene, f.surface);
  double tree = 0, direct = 0;
  bool treeFirst = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      // With treeFirst set, turn 0 draws the tree and turn 1 goes direct; with it cleared, the
      // comparison flips both. Either way each iteration draws one frame of each kind.
      const bool throughTree = (turn == 0) == treeFirst;
      const double start = threadSeconds();
      if (throughTree) {
        kit::renderToSurface(*f.window, f.surface, kScale);
      } else {
        drawDirect(f.scene, f.surface);
      }
      benchmark::DoNotOptimize(cairo_image_surface_get_data(f.surface));
      (throughTree ? tree : direct) += threadSeconds() - start;
    }
    treeFirst = !treeFirst;
  }
  gTreeSeconds = tree / static_cast<double>(state.iterations());
  gDirectSeconds = direct / static_cast<double>(state.iterations());
  state.counters["ratio"] = direct > 0 ? tree / direct : 0;
}

// The time the library reports per iteration covers both frames; the separate figures come from
// the summary.
BENCHMARK(BM_ScreenThroughViewTreeAgainstStraightCairo)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarks(argc, argv, [] {
    // Both stay 0 when a filter leaves the benchmark out, and then no summary is printed.
    if (gTreeSeconds > 0 && gDirectSeconds > 0) {
      const double ratio = gTreeSeconds / gDirectSeconds;
      // The target is checked on the unrounded ratio, so 1.052 prints as 1.05x and is still marked
      // as above target.
      summary("view tree / direct Cairo: %.2fx (%.2f ms against %.2f ms of CPU per screen; target at most 1.05x)%s",
                  ratio, gTreeSeconds * 1e3, gDirectSeconds * 1e3, ratio > 1.05 ? " ABOVE TARGET" : "");
    }
  });
}

#include <gtest/gtest.h>

#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/RunLoop.h"
#include "kit/graphics/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Renderer.h"
#include "kit/ui/Screen.h"
#include "kit/ui/View.h"

using kit::Color;
using kit::ImagePtr;
using kit::Rect;
using kit::View;

namespace {

class RenderTest : public uitest::UiTest {};

const Color kWhite = Color::white();
const Color kRed = Color::red();
const Color kBlue = Color::blue();
const Color kGreen = Color::green();

::testing::AssertionResult pixelIs(const ImagePtr& image, int x, int y, Color expected, double tolerance = 0.03) {
  if (!image) return ::testing::AssertionFailure() << "no image";
  const Color c = image->getPixel(x, y);
  const bool ok = std::abs(c.r - expected.r) <= tolerance && std::abs(c.g - expected.g) <= tolerance &&
                  std::abs(c.b - expected.b) <= tolerance && std::abs(c.a - expected.a) <= tolerance;
  if (ok) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << c.hexString() << " alpha " << c.a
                                       << ", expected " << expected.hexString() << " alpha " << expected.a;
}

std::shared_ptr<View> box(Rect frame, Color color) {
  auto v = View::create(frame);
  v->setBackgroundColor(color);
  return v;
}

// A picture whose left half is red and right half blue, `w` x `h` pixels.
ImagePtr halves(int w, int h) {
  std::vector<std::uint32_t> px(static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) px[static_cast<std::size_t>(y * w + x)] = (x < w / 2 ? kRed : kBlue).premultipliedARGB();
  }
  return kit::Image::fromPixels(w, h, std::move(px));
}

}  // namespace

TEST_F(RenderTest, BackgroundsSubviewsAndHiddenViews) {
  auto root = box(Rect(0, 0, 20, 20), kWhite);
  auto child = box(Rect(5, 5, 10, 10), kRed);
  auto hidden = box(Rect(0, 0, 5, 5), kBlue);
  hidden->setHidden(true);
  root->addSubview(child);
  root->addSubview(hidden);
  auto image = kit::renderToImage(*root, 2);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 40);
  EXPECT_DOUBLE_EQ(image->scale(), 2);
  EXPECT_TRUE(pixelIs(image, 2, 2, kWhite));  // the hidden view draws nothing
  EXPECT_TRUE(pixelIs(image, 20, 20, kRed));
  EXPECT_TRUE(pixelIs(image, 31, 31, kWhite));

  // A transparent root leaves transparent pixels.
  auto clear = View::create(Rect(0, 0, 4, 4));
  EXPECT_TRUE(pixelIs(kit::renderToImage(*clear), 1, 1, Color::clear()));
}

TEST_F(RenderTest, AlphaAppliesToTheWholeSubtreeAsOneLayer) {
  auto root = box(Rect(0, 0, 20, 10), kWhite);
  auto faded = box(Rect(0, 0, 20, 10), kRed);
  faded->setAlpha(0.5);
  auto cover = box(Rect(10, 0, 10, 10), kBlue);  // opaque inside the faded view
  faded->addSubview(cover);
  root->addSubview(faded);
  auto image = kit::renderToImage(*root);
  EXPECT_TRUE(pixelIs(image, 5, 5, Color(1, 0.5, 0.5)));
  // Blue at half over white; red must not show through the blue.
  EXPECT_TRUE(pixelIs(image, 15, 5, Color(0.5, 0.5, 1)));
}

namespace {

// Paints a red square of its own at (25, 25), away from its subviews.
class PaintingView : public View {
 public:
  using View::View;
  void draw(kit::Context& context, const Rect&) override { context.fillRect(Rect(25, 25, 10, 10), kRed); }
};

}  // namespace

// A translucent view is composed only where it paints (a window-wide overlay around a small box):
// whatever it paints still shows, half over the white below, and nothing else changes.
TEST_F(RenderTest, ATranslucentViewShowsAllItPaintsAndNothingElse) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<View>()> faded;  // 40 x 40, red where it paints
    std::vector<std::pair<int, int>> tinted, untouched;
  };
  const Color halfRed(1, 0.5, 0.5);
  const Case cases[] = {
      {"a small box in a clear view",
       [] {
         auto v = View::create(Rect(0, 0, 40, 40));
         v->addSubview(box(Rect(5, 5, 10, 10), kRed));
         return v;
       },
       {{10, 10}},
       {{30, 30}, {2, 2}}},
      {"a box straying out of a clear child",
       [] {
         auto v = View::create(Rect(0, 0, 40, 40));
         auto child = View::create(Rect(5, 5, 10, 10));
         child->addSubview(box(Rect(20, 20, 10, 10), kRed));
         v->addSubview(child);
         return v;
       },
       {{30, 30}},
       {{10, 10}}},
      {"a box moved by its transform",
       [] {
         auto v = View::create(Rect(0, 0, 40, 40));
         auto moved = box(Rect(0, 0, 10, 10), kRed);
         moved->setTransform(kit::AffineTransform::translation(25, 25));
         v->addSubview(moved);
         return v;
       },
       {{30, 30}},
       {{5, 5}}},
      {"a box in a scrolled view",
       [] {
         auto v = View::create(Rect(0, 0, 40, 40));
         v->setBounds(Rect(0, 20, 40, 40));
         v->addSubview(box(Rect(25, 45, 10, 10), kRed));
         return v;
       },
       {{30, 30}},
       {{30, 10}}},
      {"a view that paints itself besides a small box",
       [] {
         auto v = std::make_shared<PaintingView>(Rect(0, 0, 40, 40));
         v->addSubview(box(Rect(0, 0, 5, 5), kRed));
         return std::static_pointer_cast<View>(v);
       },
       {{30, 30}, {2, 2}},
       {{15, 15}}},
      {"a background",
       [] { return box(Rect(0, 0, 40, 40), kRed); },
       {{2, 2}, {38, 38}},
       {}},
      {"a border",
       [] {
         auto v = View::create(Rect(0, 0, 40, 40));
         v->setBorderWidth(2);
         v->setBorderColor(kRed);
         v->addSubview(box(Rect(15, 15, 5, 5), kRed));
         return v;
       },
       {{0, 20}, {39, 20}, {17, 17}},
       {{8, 8}}},
      {"more boxes than are looked at",
       [] {
         auto v = View::create(Rect(0, 0, 40, 40));
         for (int i = 0; i < 100; ++i) v->addSubview(box(Rect(i % 10, 0, 1, 1), kRed));
         v->addSubview(box(Rect(25, 25, 10, 10), kRed));
         return v;
       },
       {{30, 30}, {3, 0}},
       {{15, 15}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto root = box(Rect(0, 0, 40, 40), kWhite);
    auto faded = c.faded();
    faded->setAlpha(0.5);
    root->addSubview(faded);
    auto image = kit::renderToImage(*root);
    for (const auto& [x, y] : c.tinted) EXPECT_TRUE(pixelIs(image, x, y, halfRed));
    for (const auto& [x, y] : c.untouched) EXPECT_TRUE(pixelIs(image, x, y, kWhite));
  }
}

TEST_F(RenderTest, MaskPathClipsTheViewAndItsSubviews) {
  auto root = box(Rect(0, 0, 20, 20), kWhite);
  auto masked = box(Rect(0, 0, 20, 20), kRed);
  kit::Path lowerLeft;
  lowerLeft.moveTo({0, 0});
  lowerLeft.lineTo({0, 20});
  lowerLeft.lineTo({20, 20});
  lowerLeft.close();
  masked->setMaskPath(lowerLeft);
  masked->addSubview(box(Rect(0, 10, 20, 10), kBlue));
  root->addSubview(masked);
  auto image = kit::renderToImage(*root);
  EXPECT_TRUE(pixelIs(image, 2, 8, kRed));
  EXPECT_TRUE(pixelIs(image, 15, 3, kWhite));   // outside the mask
  EXPECT_TRUE(pixelIs(image, 3, 17, kBlue));
  EXPECT_TRUE(pixelIs(image, 18, 12, kWhite));  // the subview is masked too

  // Alone, the masked view's outside is transparent.
  auto alone = kit::renderToImage(*masked);
  EXPECT_TRUE(pixelIs(alone, 15, 3, Color::clear()));
}

TEST_F(RenderTest, MirrorTransformDrawsMirrored) {
  auto root = box(Rect(0, 0, 20, 10), kWhite);
  auto strip = View::create(Rect(0, 0, 20, 10));
  strip->addSubview(box(Rect(0, 0, 10, 10), kRed));
  strip->addSubview(box(Rect(10, 0, 10, 10), kBlue));
  root->addSubview(strip);
  auto plain = kit::renderToImage(*root);
  EXPECT_TRUE(pixelIs(plain, 2, 5, kRed));
  EXPECT_TRUE(pixelIs(plain, 17, 5, kBlue));
  strip->setTransform(kit::AffineTransform::scale(-1, 1));
  auto mirrored = kit::renderToImage(*root);
  EXPECT_TRUE(pixelIs(mirrored, 2, 5, kBlue));
  EXPECT_TRUE(pixelIs(mirrored, 17, 5, kRed));

  // A mirrored picture too.
  auto picture = View::create<kit::ImageView>(halves(20, 10));
  picture->setTransform(kit::AffineTransform::scale(-1, 1));
  root->addSubview(picture);
  auto image = kit::renderToImage(*root);
  EXPECT_TRUE(pixelIs(image, 2, 5, kBlue));
  EXPECT_TRUE(pixelIs(image, 17, 5, kRed));
}

TEST_F(RenderTest, CornerRadiusClipsToBoundsAndBorder) {
  auto root = box(Rect(0, 0, 40, 40), kWhite);
  auto card = box(Rect(10, 10, 20, 20), kRed);
  card->setCornerRadius(8);
  auto overflow = box(Rect(-10, -10, 40, 15), kBlue);  // a band over the top, sticking out
  card->addSubview(overflow);
  root->addSubview(card);

  auto loose = kit::renderToImage(*root);
  EXPECT_TRUE(pixelIs(loose, 20, 20, kRed));
  EXPECT_TRUE(pixelIs(loose, 2, 2, kBlue));  // not clipped: shows outside the card
  EXPECT_TRUE(pixelIs(loose, 10, 28, kWhite));  // rounded corner of the background

  card->setClipsToBounds(true);
  auto clipped = kit::renderToImage(*root);
  EXPECT_TRUE(pixelIs(clipped, 2, 2, kWhite));
  EXPECT_TRUE(pixelIs(clipped, 10, 10, kWhite));  // the rounded corner cuts the subview
  EXPECT_TRUE(pixelIs(clipped, 20, 12, kBlue));

  // The border lies over the subviews, inside the bounds, following the corners.
  card->setBorderWidth(2);
  card->setBorderColor(kGreen);
  auto bordered = kit::renderToImage(*root);
  EXPECT_TRUE(pixelIs(bordered, 20, 10, kGreen));  // top edge, over the blue band
  EXPECT_TRUE(pixelIs(bordered, 29, 20, kGreen));
  EXPECT_TRUE(pixelIs(bordered, 20, 13, kBlue));
  EXPECT_TRUE(pixelIs(bordered, 31, 20, kWhite));
}

TEST_F(RenderTest, ImageViewContentModes) {
  using M = kit::ContentMode;
  struct Case {
    M mode;
    std::vector<std::pair<kit::Point, Color>> samples;  // in the 40 x 40 root
  };
  // The picture is 20 x 10 (red | blue); the image view is 20 x 20 at (10, 10) in a white root.
  const Color w = kWhite;
  const std::vector<Case> cases = {
      {M::ScaleToFill, {{{12, 12}, kRed}, {{27, 27}, kBlue}, {{5, 5}, w}}},
      {M::AspectFit, {{{12, 12}, w}, {{12, 17}, kRed}, {{27, 22}, kBlue}, {{12, 27}, w}}},
      {M::AspectFill, {{{2, 20}, kRed}, {{37, 20}, kBlue}, {{20, 5}, w}}},  // spills sideways
      {M::Center, {{{12, 20}, kRed}, {{27, 20}, kBlue}, {{20, 13}, w}}},
      {M::Top, {{{12, 12}, kRed}, {{27, 12}, kBlue}, {{20, 25}, w}}},
      {M::Bottom, {{{12, 27}, kRed}, {{20, 15}, w}}},
      {M::Left, {{{12, 20}, kRed}, {{27, 20}, kBlue}}},
      {M::TopLeft, {{{12, 12}, kRed}, {{12, 25}, w}}},
      {M::BottomRight, {{{12, 27}, kRed}, {{27, 27}, kBlue}, {{12, 12}, w}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    auto root = box(Rect(0, 0, 40, 40), kWhite);
    auto view = View::create<kit::ImageView>(Rect(10, 10, 20, 20));
    view->setImage(halves(20, 10));
    view->setContentMode(c.mode);
    root->addSubview(view);
    auto image = kit::renderToImage(*root);
    for (const auto& [p, color] : c.samples) {
      EXPECT_TRUE(pixelIs(image, int(p.x), int(p.y), color));
    }
  }
  // Clipping keeps aspect fill inside.
  auto root = box(Rect(0, 0, 40, 40), kWhite);
  auto view = View::create<kit::ImageView>(Rect(10, 10, 20, 20));
  view->setImage(halves(20, 10));
  view->setContentMode(M::AspectFill);
  view->setClipsToBounds(true);
  root->addSubview(view);
  EXPECT_TRUE(pixelIs(kit::renderToImage(*root), 2, 20, kWhite));
}

TEST_F(RenderTest, HighlightedImageAndFrameAnimation) {
  auto view = View::create<kit::ImageView>(kit::Image::blank({4, 4}, kRed));
  view->setHighlightedImage(kit::Image::blank({4, 4}, kBlue));
  view->setHighlighted(true);
  EXPECT_TRUE(pixelIs(kit::renderToImage(*view), 1, 1, kBlue));

  view->setAnimationImages({kit::Image::blank({4, 4}, kGreen), kit::Image::blank({4, 4}, kWhite)});
  view->setAnimationDuration(1.0);
  view->setAnimationRepeatCount(1);
  view->startAnimating();
  EXPECT_TRUE(pixelIs(kit::renderToImage(*view), 1, 1, kGreen));
  advance(0.6);
  EXPECT_TRUE(pixelIs(kit::renderToImage(*view), 1, 1, kWhite));
  advance(0.5);  // one cycle only
  EXPECT_FALSE(view->isAnimating());
  EXPECT_TRUE(pixelIs(kit::renderToImage(*view), 1, 1, kBlue));
}

TEST_F(RenderTest, DrawsThePresentationOfRunningAnimations) {
  auto root = box(Rect(0, 0, 40, 10), kWhite);
  auto mover = box(Rect(0, 0, 10, 10), kRed);
  root->addSubview(mover);
  View::animate(1.0, 0, kit::AnimationOptions::CurveLinear, [&] { mover->setFrame(Rect(30, 0, 10, 10)); });
  advance(0.5);
  auto image = kit::renderToImage(*root);
  EXPECT_TRUE(pixelIs(image, 20, 5, kRed));
  EXPECT_TRUE(pixelIs(image, 35, 5, kWhite));
}

TEST_F(RenderTest, RendersARootIntoAHostSurface) {
  auto root = box(Rect(0, 0, 10, 10), kRed);
  root->addSubview(box(Rect(5, 0, 5, 10), kBlue));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0, 1, 0);
  cairo_paint(cr);  // old content must not show through
  cairo_destroy(cr);
  kit::renderToSurface(*root, surface, 2);
  auto image = kit::Image::fromCairoSurface(surface, 2);
  cairo_surface_destroy(surface);
  EXPECT_TRUE(pixelIs(image, 3, 10, kRed));
  EXPECT_TRUE(pixelIs(image, 15, 10, kBlue));
}

namespace {

// Counts the times it is asked to draw.
class CountingView : public View {
 public:
  using View::View;
  void draw(kit::Context&, const Rect&) override { ++draws; }
  int draws = 0;
};

}  // namespace

TEST_F(RenderTest, ViewsOutsideTheVisibleAreaAreSkippedUnlessTheirChildrenMayShow) {
  auto root = box(Rect(0, 0, 20, 20), kWhite);
  auto inside = std::make_shared<CountingView>(Rect(2, 2, 5, 5));
  auto outsideLeaf = std::make_shared<CountingView>(Rect(30, 30, 5, 5));
  auto outsideClipping = std::make_shared<CountingView>(Rect(0, 40, 5, 5));
  outsideClipping->setClipsToBounds(true);
  auto clippedChild = std::make_shared<CountingView>(Rect(0, -40, 5, 5));
  outsideClipping->addSubview(clippedChild);
  // Outside, but lets a child stray back into view: both draw.
  auto outsideParent = std::make_shared<CountingView>(Rect(40, 0, 5, 5));
  auto strayChild = box(Rect(-35, 10, 5, 5), kRed);
  outsideParent->addSubview(strayChild);
  for (const auto& v : {std::static_pointer_cast<View>(inside), std::static_pointer_cast<View>(outsideLeaf),
                        std::static_pointer_cast<View>(outsideClipping), std::static_pointer_cast<View>(outsideParent)}) {
    root->addSubview(v);
  }
  auto image = kit::renderToImage(*root, 1);
  EXPECT_EQ(inside->draws, 1);
  EXPECT_EQ(outsideLeaf->draws, 0);
  EXPECT_EQ(outsideClipping->draws, 0);
  EXPECT_EQ(clippedChild->draws, 0);
  EXPECT_EQ(outsideParent->draws, 1);
  EXPECT_TRUE(pixelIs(image, 7, 12, kRed));
}

// A screen over another hides it: what an opaque view covering all of its parent hides is not
// drawn; a cover that lets anything through (translucent, rounded, turned, short) changes nothing.
TEST_F(RenderTest, ViewsUnderAnOpaqueCoverAreSkipped) {
  struct Case {
    const char* name;
    std::function<void(View& cover)> change;
    bool underDraws;
  };
  const Case cases[] = {
      {"opaque cover", [](View&) {}, false},
      {"inside a plain clear wrapper", nullptr, false},
      {"translucent colour", [](View& v) { v.setBackgroundColor(Color::fromRGBA8(0, 0, 255, 128)); }, true},
      {"view alpha", [](View& v) { v.setAlpha(0.5); }, true},
      {"rounded", [](View& v) { v.setCornerRadius(4); }, true},
      {"turned", [](View& v) { v.setTransform(kit::AffineTransform::rotation(0.1)); }, true},
      {"short of the bottom", [](View& v) { v.setFrame(Rect(0, 0, 20, 19)); }, true},
      {"hidden", [](View& v) { v.setHidden(true); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto root = box(Rect(0, 0, 20, 20), kWhite);
    auto under = std::make_shared<CountingView>(Rect(0, 0, 20, 20));
    under->setBackgroundColor(kRed);
    root->addSubview(under);
    auto cover = box(Rect(0, 0, 20, 20), kBlue);
    if (c.change) {
      c.change(*cover);
      root->addSubview(cover);
    } else {
      auto wrapper = View::create(Rect(0, 0, 20, 20));
      wrapper->addSubview(cover);
      root->addSubview(wrapper);
    }
    auto image = kit::renderToImage(*root, 1);
    EXPECT_EQ(under->draws, c.underDraws ? 1 : 0);
    if (!c.underDraws) {
      EXPECT_TRUE(pixelIs(image, 10, 10, kBlue));
    }
    if (std::string(c.name) == "short of the bottom") {
      EXPECT_TRUE(pixelIs(image, 10, 19, kRed)) << "the strip the cover leaves shows what lies under it";
    }
  }
}

// A view that keeps to its bounds (a camera's live picture) under a later sibling that covers
// them opaquely (the photo taken) is not drawn; one that may draw outside, or shows past the cover
// or through it, is.
TEST_F(RenderTest, AClippingViewUnderAnOpaqueSiblingIsSkipped) {
  struct Case {
    const char* name;
    bool clips;
    Rect cover;
    Color coverColor;
    bool underDraws;
  };
  const Case cases[] = {
      {"covered", true, Rect(4, 4, 8, 8), kBlue, false},
      {"may draw outside its bounds", false, Rect(4, 4, 8, 8), kBlue, true},
      {"partly covered", true, Rect(6, 4, 8, 8), kBlue, true},
      {"translucent cover", true, Rect(4, 4, 8, 8), Color::fromRGBA8(0, 0, 255, 128), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto root = box(Rect(0, 0, 20, 20), kWhite);
    auto under = std::make_shared<CountingView>(Rect(5, 5, 6, 6));
    under->setBackgroundColor(kRed);
    under->setClipsToBounds(c.clips);
    root->addSubview(under);
    root->addSubview(box(c.cover, c.coverColor));
    auto image = kit::renderToImage(*root, 1);
    EXPECT_EQ(under->draws, c.underDraws ? 1 : 0);
    if (std::string(c.name) == "partly covered") {
      EXPECT_TRUE(pixelIs(image, 5, 8, kRed));
    }
    if (std::string(c.name) == "covered") {
      EXPECT_TRUE(pixelIs(image, 8, 8, kBlue));
    }
  }
}

// A picture many times larger than its view is drawn from a copy scaled down once; a new picture
// (even of the same size) is never drawn from the old one's copy.
TEST_F(RenderTest, ABigPictureInASmallViewShowsAndIsReplaced) {
  auto view = std::make_shared<kit::ImageView>(Rect(0, 0, 20, 10));
  view->setImage(halves(400, 200));
  auto image = kit::renderToImage(*view, 1);
  EXPECT_TRUE(pixelIs(image, 2, 5, kRed));
  EXPECT_TRUE(pixelIs(image, 17, 5, kBlue));
  image = kit::renderToImage(*view, 1);  // drawn again from the kept copy
  EXPECT_TRUE(pixelIs(image, 2, 5, kRed));
  view->setImage(kit::Image::blank({400, 200}, kGreen));
  image = kit::renderToImage(*view, 1);
  EXPECT_TRUE(pixelIs(image, 2, 5, kGreen));
  EXPECT_TRUE(pixelIs(image, 17, 5, kGreen));
  // At a larger scale the copy follows the pixels it lands on.
  image = kit::renderToImage(*view, 4);
  EXPECT_EQ(image->pixelWidth(), 80);
  EXPECT_TRUE(pixelIs(image, 70, 20, kGreen));
}

namespace {

// 2400 x 1200 pixels of stripes 8 pixels wide, red and blue: in a 20 x 10 view each pixel
// averages several stripes to purple, where one read of the photo gives red or blue.
ImagePtr stripes() {
  const int w = 2400, h = 1200;
  std::vector<std::uint32_t> px(static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) px[static_cast<std::size_t>(y * w + x)] = ((x / 8) % 2 ? kBlue : kRed).premultipliedARGB();
  }
  return kit::Image::fromPixels(w, h, std::move(px));
}

bool isPurple(const ImagePtr& image, int x, int y) {
  const Color c = image->getPixel(x, y);
  return c.r > 0.3 && c.r < 0.7 && c.b > 0.3 && c.b < 0.7;
}

}  // namespace

// A photo too big to scale down while a frame is drawn shows at once, read only where it lands,
// and its smooth copy is made on a worker and shows from the frame after it comes; a copy made
// for a photo replaced meanwhile never shows.
TEST_F(RenderTest, ABigPhotoIsScaledOffTheMainThread) {
  auto copiesArrive = [] {
    kit::DispatchQueue::waitForBackgroundWork();
    kit::RunLoop::main().drain();
  };
  auto view = std::make_shared<kit::ImageView>(Rect(0, 0, 20, 10));
  view->setImage(stripes());
  auto image = kit::renderToImage(*view, 1);
  for (int x : {3, 10, 16}) EXPECT_FALSE(isPurple(image, x, 5)) << "the smooth copy was made in the frame, at " << x;
  copiesArrive();
  image = kit::renderToImage(*view, 1);
  for (int x : {3, 10, 16}) EXPECT_TRUE(isPurple(image, x, 5)) << x;

  view->setImage(stripes());
  kit::renderToImage(*view, 1);
  view->setImage(kit::Image::blank({2400, 1200}, kGreen));
  image = kit::renderToImage(*view, 1);
  EXPECT_TRUE(pixelIs(image, 10, 5, kGreen));
  copiesArrive();
  image = kit::renderToImage(*view, 1);
  for (int x : {3, 10, 16}) EXPECT_TRUE(pixelIs(image, x, 5, kGreen)) << x;
}

// A big photo handed over with the copy a worker made of it for the view shows smooth from its
// first frame, with nothing left to scale; a small picture gets no copy, and a copy made before
// the view was resized is left unused.
TEST_F(RenderTest, ABigPhotoHandedWithItsCopyShowsSmoothAtOnce) {
  const double scale = kit::Screen::main().scale();
  const auto px = [&](double points) { return static_cast<int>(points * scale); };
  auto view = std::make_shared<kit::ImageView>(Rect(0, 0, 20, 10));
  view->setContentMode(kit::ContentMode::AspectFit);
  const auto photo = stripes();
  const auto copy = view->fitting().copyOf(photo);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->pixelWidth(), px(20));
  EXPECT_EQ(copy->pixelHeight(), px(10));
  EXPECT_FALSE(view->fitting().copyOf(halves(30, 15))) << "a small picture is drawn as it is";
  EXPECT_FALSE(view->fitting().copyOf(nullptr));

  view->setImage(photo, copy);
  EXPECT_EQ(view->image(), photo) << "the view holds the photo itself";
  auto image = kit::renderToImage(*view, scale);
  for (double x : {3.0, 10.0, 16.0}) EXPECT_TRUE(isPurple(image, px(x), px(5))) << x;
  kit::DispatchQueue::waitForBackgroundWork();
  kit::RunLoop::main().drain();
  EXPECT_FALSE(view->needsDisplay()) << "no copy of its own came to replace the one handed over";

  // Made for 20 x 10, shown at 40 x 20: the photo is drawn as it is until its own copy comes.
  const auto other = stripes();
  const auto stale = view->fitting().copyOf(other);
  view->setFrame(Rect(0, 0, 40, 20));
  view->setImage(other, stale);
  image = kit::renderToImage(*view, scale);
  for (double x : {6.0, 20.0, 32.0}) EXPECT_FALSE(isPurple(image, px(x), px(10))) << x;
}

// A view drawn as the screen shows it: what lies beneath it shows where it is clear, what lies in
// front of it never does, also when a clear wrapper on the way holds an opaque view in front.
TEST_F(RenderTest, AViewAsShownHasWhatLiesBeneathItAndNothingInFront) {
  auto root = box(Rect(0, 0, 40, 40), kWhite);
  auto behind = box(Rect(0, 0, 20, 40), kRed);  // under the left half of the area
  auto wrapper = View::create(Rect(0, 10, 40, 30));  // clear, as a screen's view may be
  auto area = View::create(Rect(10, 0, 20, 20));     // clear, at (10, 10) on the root
  auto inside = box(Rect(15, 0, 5, 5), kBlue);       // the area's own content, top right
  auto cover = box(Rect(0, 0, 40, 30), kGreen);      // in front of the area, inside the wrapper
  auto hint = box(Rect(0, 0, 40, 40), kGreen);       // in front of everything
  hint->setAlpha(0.5);
  root->addSubview(behind);
  root->addSubview(wrapper);
  wrapper->addSubview(area);
  area->addSubview(inside);
  wrapper->addSubview(cover);
  root->addSubview(hint);

  auto image = kit::renderAsShown(*area, 2);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 40);
  EXPECT_EQ(image->pixelHeight(), 40);
  EXPECT_TRUE(pixelIs(image, 4, 30, kRed)) << "the red view beneath the area's left half";
  EXPECT_TRUE(pixelIs(image, 24, 30, kWhite)) << "the root beneath its right half";
  EXPECT_TRUE(pixelIs(image, 36, 4, kBlue)) << "the area's own content";
  // Drawn alone, the area leaves its clear parts clear.
  EXPECT_TRUE(pixelIs(kit::renderToImage(*area, 2), 4, 30, Color::clear()));
}

/*
 * Checks how labels measure, lay out and draw their text, mostly by rendering a view to an image
 * and looking at its pixels. Sizes are compared with the text layout's own measurements, while
 * colour, alignment, shadow and strikethrough are found by counting the pixels or columns that
 * match. One test follows an activity indicator on the test clock. The last compares a label
 * changed between two drawings with one that got the same change before its first drawing, since
 * the lines a label keeps must not go stale.
 */
#include <gtest/gtest.h>

#include <functional>

#include "UiTestSupport.h"
#include "kit/graphics/AttributedString.h"
#include "kit/graphics/TextLayout.h"
#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/Label.h"
#include "kit/ui/Renderer.h"

using kit::Label;
using kit::Rect;
using kit::Size;

namespace {

class LabelTest : public uitest::UiTest {};

// Counts the pixels that are more than faintly opaque. The area includes its left and top edges
// but not its right and bottom ones, and is read directly as image pixels, so callers can pass
// view coordinates only for an image drawn at one pixel per point.
int inkedPixels(const kit::ImagePtr& image, const Rect& area) {
  int n = 0;
  for (int y = int(area.y()); y < int(area.maxY()); ++y) {
    for (int x = int(area.x()); x < int(area.maxX()); ++x) {
      if (image->getPixel(x, y).a > 0.3) ++n;
    }
  }
  return n;
}

}  // namespace

TEST_F(LabelTest, SizeThatFitsWrapsOnlyMultiLineLabels) {
  auto label = std::make_shared<Label>();
  label->setFont(kit::Font::systemFont(14));
  label->setText("The quick brown fox jumps over the lazy dog");
  const Size line = label->sizeThatFits({100, 0});
  EXPECT_GT(line.width, 100);  // one line ignores the width
  // The measured width is rounded up to a whole point, so that the text still fits the size it
  // reports.
  EXPECT_EQ(line.width, std::ceil(kit::TextLayout::measure(label->text(), label->font()).width));

  // Zero means any number of lines. The height of 0 passed in sets no limit either, as the result
  // is at least three lines high.
  label->setNumberOfLines(0);
  const Size wrapped = label->sizeThatFits({100, 0});
  EXPECT_LE(wrapped.width, 100);
  EXPECT_GE(wrapped.height, 3 * line.height - 1);

  label->setNumberOfLines(2);
  const Size two = label->sizeThatFits({100, 0});
  EXPECT_NEAR(two.height, 2 * line.height, 2);

  label->setLineSpacing(10);
  // Two lines have a single gap between them, so the spacing of 10 is added once.
  EXPECT_NEAR(label->sizeThatFits({100, 0}).height, two.height + 10, 1.5);

  label->setText("");
  // Empty text takes no room at all, not even the height of a line.
  EXPECT_EQ(label->sizeThatFits({100, 0}), Size(0, 0));

  label->setText("Fit me");
  label->setNumberOfLines(1);
  label->sizeToFit();
  EXPECT_EQ(label->bounds().size, label->sizeThatFits({0, 0}));
}

TEST_F(LabelTest, DrawsCentredVerticallyAndAligned) {
  auto label = std::make_shared<Label>(Rect(0, 0, 200, 60));
  // Four narrow letters stay well inside one half of the 200 point width, so the alignment shows
  // in which half holds ink.
  label->setText("iiii");
  label->setFont(kit::Font::systemFont(20));
  const auto ink = [&] { return kit::renderToImage(*label); };
  auto left = ink();
  EXPECT_GT(inkedPixels(left, Rect(0, 0, 60, 60)), 0);
  EXPECT_EQ(inkedPixels(left, Rect(0, 0, 200, 10)), 0);   // nothing at the top…
  EXPECT_EQ(inkedPixels(left, Rect(0, 50, 200, 10)), 0);  // …or the bottom
  EXPECT_EQ(inkedPixels(left, Rect(100, 0, 100, 60)), 0);
  label->setTextAlignment(kit::TextAlignment::Right);
  auto right = ink();
  EXPECT_EQ(inkedPixels(right, Rect(0, 0, 100, 60)), 0);
  EXPECT_GT(inkedPixels(right, Rect(140, 0, 60, 60)), 0);
  // Labels let touches through unless told otherwise.
  EXPECT_FALSE(label->isUserInteractionEnabled());
}

TEST_F(LabelTest, ShrinksToFitWhenAsked) {
  auto label = std::make_shared<Label>(Rect(0, 0, 60, 30));
  label->setText("A rather long title");
  label->setAdjustsFontSizeToFitWidth(true);
  label->setMinimumScaleFactor(0.1);
  const auto layout = label->layoutForBounds(label->bounds());
  // The smaller font belongs to the layout alone; the label's own font keeps its size, which is
  // what the comparison relies on.
  EXPECT_LT(layout.font().pointSize(), label->font().pointSize());
  EXPECT_FALSE(layout.isTruncated());
  // The factor is the lower bound for shrinking: at 0.9 the text may lose only a tenth of its
  // size, which is too little for a width of 60.
  label->setMinimumScaleFactor(0.9);  // not allowed that small: truncated instead
  EXPECT_TRUE(label->layoutForBounds(label->bounds()).isTruncated());
}

TEST_F(LabelTest, ActivityIndicatorTurnsOnTheClockAndHidesWhenStopped) {
  auto spinner = std::make_shared<kit::ActivityIndicator>(kit::ActivityIndicatorStyle::WhiteLarge);
  EXPECT_EQ(spinner->bounds().size, Size(37, 37));
  EXPECT_TRUE(spinner->isHidden());
  spinner->startAnimating();
  EXPECT_FALSE(spinner->isHidden());
  EXPECT_TRUE(kit::Animator::shared().isAnimating());
  EXPECT_EQ(spinner->currentStep(), 0);
  advance(0.25);
  // Twelve steps a second would fit: 0.25 s * 12 = 3. The further 0.1 s then reaches step 4, which
  // is why the two pictures differ.
  EXPECT_EQ(spinner->currentStep(), 3);
  auto a = kit::renderToImage(*spinner);
  advance(0.1);
  auto b = kit::renderToImage(*spinner);
  // The point lies at the top middle of the 37 point square, where the turning changes the colour.
  EXPECT_NE(a->getPixel(18, 3), b->getPixel(18, 3));
  spinner->stopAnimating();
  EXPECT_TRUE(spinner->isHidden());
  // Stopping must also take the spinner off the shared animator, which would otherwise go on
  // counting as animating.
  EXPECT_FALSE(kit::Animator::shared().isAnimating());
}

TEST_F(LabelTest, ShadowIsTheTextAgainMovedByTheOffsetUnderneath) {
  auto label = std::make_shared<Label>(Rect(0, 0, 60, 40));
  // A single upright letter gives a narrow band of columns, so a sideways shift can be read from
  // its edges.
  label->setText("l");
  label->setFont(kit::Font::systemFont(30));
  label->setTextColor(kit::Color::black());
  const auto plain = kit::renderToImage(*label);
  // Columns with ink, left to right.
  const auto columns = [](const kit::ImagePtr& image, auto keep) {
    std::vector<int> xs;
    for (int x = 0; x < image->pixelWidth(); ++x) {
      for (int y = 0; y < image->pixelHeight(); ++y) {
        if (keep(image->getPixel(x, y))) {
          xs.push_back(x);
          // One matching pixel is enough, so each column is listed once and the list stays in
          // ascending order.
          break;
        }
      }
    }
    return xs;
  };
  const auto inked = [](kit::Color c) { return c.a > 0.5; };
  const auto red = [](kit::Color c) { return c.a > 0.5 && c.r > 0.8 && c.g < 0.3; };
  const auto plainColumns = columns(plain, inked);
  ASSERT_FALSE(plainColumns.empty());
  // Black text alone has no red columns, so any red found later comes from the shadow.
  EXPECT_TRUE(columns(plain, red).empty());

  label->setShadowColor(kit::Color::red());
  label->setShadowOffset({6, -1});
  const auto shadowed = kit::renderToImage(*label);
  // The right edge is the one to compare, because the black text may cover the left part of its
  // shadow.
  const auto redColumns = columns(shadowed, red);
  ASSERT_FALSE(redColumns.empty());
  // The red copy sits 6 points right of the black text, which is drawn on top of it.
  EXPECT_EQ(redColumns.back(), plainColumns.back() + 6);
  // The text itself stays where it was; only the copy beneath it is moved.
  EXPECT_EQ(columns(shadowed, [](kit::Color c) { return c.a > 0.5 && c.r < 0.2; }).front(), plainColumns.front());

  label->setShadowColor(std::nullopt);
  EXPECT_TRUE(columns(kit::renderToImage(*label), red).empty());
}

namespace {

// Columns of the image holding a pixel close to `color`.
int pixelsNear(const kit::ImagePtr& image, kit::Color color, const Rect& area) {
  // Each matching pixel adds one, so a single column can add several.
  int n = 0;
  for (int y = int(area.y()); y < int(area.maxY()); ++y) {
    for (int x = int(area.x()); x < int(area.maxX()); ++x) {
      const kit::Color p = image->getPixel(x, y);
      // Nearly opaque and within 0.08 in each channel, so the blended pixels at the edges of
      // letters mostly do not count.
      if (p.a > 0.9 && std::abs(p.r - color.r) < 0.08 && std::abs(p.g - color.g) < 0.08 &&
          std::abs(p.b - color.b) < 0.08) {
        ++n;
      }
    }
  }
  return n;
}

}  // namespace

TEST_F(LabelTest, AttributedRunsColourAndStrikeOnlyTheirBytes) {
  const kit::Color red(1, 0, 0), blue(0, 0, 1);
  auto label = std::make_shared<Label>(Rect(0, 0, 200, 30));
  label->setFont(kit::Font::systemFont(14));
  label->setTextColor(kit::Color::black());
  const std::string prefix = "收 货 人：";
  // The run's start is an offset in bytes, hence prefix.size(), which is larger than the number of
  // characters here. With no length given, the run reaches the end of the text.
  label->setAttributedText(kit::AttributedString(prefix + "李雷").addColor(red, prefix.size()));
  const kit::Size plainSize = kit::TextLayout::measure(prefix + "李雷", label->font());
  // Measuring sees the same text the runs colour.
  EXPECT_EQ(label->sizeThatFits({0, 0}), Size(std::ceil(plainSize.width), std::ceil(plainSize.height)));

  auto image = kit::renderToImage(*label);
  const double prefixWidth = kit::TextLayout::measure(prefix, label->font()).width;
  // One column is left out at the border, where a pixel may belong to both parts.
  EXPECT_EQ(pixelsNear(image, red, Rect(0, 0, prefixWidth - 1, 30)), 0);
  EXPECT_GT(pixelsNear(image, red, Rect(prefixWidth, 0, 200 - prefixWidth, 30)), 20);
  EXPECT_GT(pixelsNear(image, kit::Color::black(), Rect(0, 0, prefixWidth - 1, 30)), 20);

  // A struck price: a line in its own colour across the text's whole width.
  label->setAttributedText(kit::AttributedString("￥120 ").addStrikethrough(blue));
  image = kit::renderToImage(*label);
  const double width = kit::TextLayout::measure("￥120 ", label->font()).width;
  int fullRows = 0;
  for (int y = 0; y < 30; ++y) {
    int n = 0;
    for (int x = 1; x < int(width) - 1; ++x) {
      const kit::Color p = image->getPixel(x, y);
      // The letters are black, so only the line can be this blue. The bounds are loose because a
      // thin line may be blended across two rows.
      if (p.a > 0.4 && p.b > 0.5 && p.r < 0.3) ++n;
    }
    // A row counts as struck when blue covers at least 80% of the text's width; ink from single
    // letters could not reach that.
    if (n >= 0.8 * width) ++fullRows;
  }
  EXPECT_GE(fullRows, 1);

  // Plain text afterwards drops the runs; a run past the end is cut, not a crash.
  label->setText("￥120 ");
  EXPECT_TRUE(label->attributedText().runs().empty());
  EXPECT_EQ(pixelsNear(kit::renderToImage(*label), blue, Rect(0, 0, 200, 30)), 0);
  // The first run starts at the "c" and is cut from 50 bytes to one; the second starts beyond the
  // text and colours nothing.
  label->setAttributedText(kit::AttributedString("abc").addColor(red, 2, 50).addColor(red, 99, 3));
  EXPECT_GT(pixelsNear(kit::renderToImage(*label), red, Rect(0, 0, 200, 30)), 0);
}

// A label keeps its laid-out lines from one frame to the next; whatever changes in between shows
// in the next frame just as in a label that never drew before.
TEST_F(LabelTest, AChangeBetweenTwoFramesDrawsAsAFreshLabelWould) {
  using Change = std::function<void(Label&)>;
  const char* kLong = "第一部电影 The First Film";
  // Each case changes one thing. The alignment case brings a short text, which leaves free space
  // in the 160 point width for it to move into.
  const struct {
    const char* name;
    Change change;
    const char* text = nullptr;  // the long one when not given
  } cases[] = {
      {"text", [](Label& l) { l.setText("胶片相框 Film"); }},
      {"font", [](Label& l) { l.setFont(kit::Font::boldSystemFont(20)); }},
      {"colour", [](Label& l) { l.setTextColor(kit::Color::red()); }},
      {"alignment", [](Label& l) { l.setTextAlignment(kit::TextAlignment::Right); }, "电影"},
      {"lines", [](Label& l) { l.setNumberOfLines(0); }},
      {"frame", [](Label& l) { l.setFrame(Rect(0, 0, 90, 60)); }},
      {"runs", [](Label& l) {
         kit::AttributedString text("第一部电影 The First Film");
         // Each of the five characters takes three bytes in UTF-8, so the run is 15 bytes long.
         text.addColor(kit::Color::blue(), 0, 15);  // the five Chinese characters
         l.setAttributedText(text);
       }},
  };
  const auto make = [&](const char* text) {
    auto label = std::make_shared<Label>(Rect(0, 0, 160, 60));
    label->setFont(kit::Font::systemFont(15));
    label->setText(text ? text : kLong);
    return label;
  };
  const auto same = [](const kit::ImagePtr& a, const kit::ImagePtr& b) {
    if (a->pixelWidth() != b->pixelWidth() || a->pixelHeight() != b->pixelHeight()) return false;
    for (int y = 0; y < a->pixelHeight(); ++y) {
      for (int x = 0; x < a->pixelWidth(); ++x) {
        if (a->pixel(x, y) != b->pixel(x, y)) return false;
      }
    }
    return true;
  };
  for (const auto& c : cases) {
    auto drawnBefore = make(c.text);
    // This first drawing is needed: it makes the label lay out its lines, which the change must
    // then replace.
    const auto before = kit::renderToImage(*drawnBefore, 2);
    c.change(*drawnBefore);
    auto fresh = make(c.text);
    // The same change, but made before this label has drawn anything, so it has no earlier lines
    // to fall back on.
    c.change(*fresh);
    const auto after = kit::renderToImage(*drawnBefore, 2);
    EXPECT_TRUE(same(after, kit::renderToImage(*fresh, 2))) << c.name;
    // Makes sure the change can be seen at all; otherwise the comparison above would also pass for
    // a change that did nothing.
    EXPECT_FALSE(same(after, before)) << c.name << " shows";
  }
}

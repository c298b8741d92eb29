#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <thread>
#include <vector>

#include "kit/graphics/Context.h"
#include "kit/graphics/TextLayout.h"

namespace kit {
namespace {

// Sizes measured on the bundled font set (DejaVu Sans, WenQuanYi Micro Hei). They change only when
// that set or the layout rules change, which is what these tables are here to notice.
constexpr double kTol = 0.01;
const char* const kFox = "The quick brown fox jumps over the lazy dog";

TEST(TextLayoutTest, FamiliesOfTheAppResolveToThePinnedFaces) {
  EXPECT_TRUE(installBundledFonts());
  for (const char* family : {"Helvetica", "PingFang SC", "Avenir", "sans-serif", "TrebuchetMS-Bold", "NoSuchFont"}) {
    EXPECT_EQ(Font(family, 14).resolvedFamily(), "DejaVu Sans") << family;
  }
  EXPECT_EQ(Font::systemFont(12).description(), "sans-serif 12px");
  EXPECT_EQ(Font("TrebuchetMS-Bold", 18).description(), "TrebuchetMS Bold 18px");
  EXPECT_NEAR(Font::systemFont(17).lineHeight(), 19.789, kTol);
}

TEST(TextLayoutTest, SingleLineSizes) {
  struct Case {
    const char* text;
    Font font;
    double width, height;
  };
  const Case cases[] = {
      {"Hello", Font::systemFont(17), 43.091, 19.789},
      {"Hello", Font::boldSystemFont(17), 49.092, 19.789},
      {"Hello", Font("Helvetica", 14), 35.485, 16.297},
      {"Hello", Font("TrebuchetMS-Bold", 17), 49.092, 19.789},
      {"测试文字", Font::systemFont(17), 68.000, 19.930},  // CJK from the CJK face, one em each
      {"Hello 世界", Font::systemFont(17), 82.495, 19.930},
      {"", Font::systemFont(17), 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Size size = TextLayout::measure(c.text, c.font);
    EXPECT_NEAR(size.width, c.width, kTol);
    EXPECT_NEAR(size.height, c.height, kTol);
  }
}

// How many pixels of a text's ink are dark, drawn black on white at twice the point size.
int darkPixels(const std::string& text, const Font& font) {
  const TextLayout layout(text, font);
  const Size size = layout.size();
  Context context(static_cast<int>(std::ceil(size.width * 2)) + 8, static_cast<int>(std::ceil(size.height * 2)) + 8, 2);
  context.fillRect(Rect{0, 0, size.width + 4, size.height + 4}, Color::white());
  context.drawText(layout, Point{2, 2});
  const ImagePtr image = context.makeImage();
  int dark = 0;
  for (int y = 0; y < image->pixelHeight(); ++y) {
    for (int x = 0; x < image->pixelWidth(); ++x) dark += (image->pixel(x, y) & 0xffu) < 0x80u;
  }
  return dark;
}

// The CJK face has no bold of its own: a bold request thickens its strokes (a bar title beside
// bold Latin text), while the laid-out size stays that of the regular text, so a title that fitted
// its bar still fits.
TEST(TextLayoutTest, BoldCjkTextDrawsHeavierAtTheSameSize) {
  for (const char* text : {"个人中心", "电影片库"}) {
    SCOPED_TRACE(text);
    const Font regular("TrebuchetMS", 18), bold("TrebuchetMS-Bold", 18);
    EXPECT_GT(darkPixels(text, bold), darkPixels(text, regular) * 5 / 4);
    EXPECT_NEAR(TextLayout::measure(text, bold).height, TextLayout::measure(text, regular).height, kTol);
    EXPECT_NEAR(TextLayout::measure(text, bold).width, TextLayout::measure(text, regular).width, 18 * 0.1);
  }
  EXPECT_EQ(darkPixels("Hello", Font::boldSystemFont(17)) > darkPixels("Hello", Font::systemFont(17)), true);
}

TEST(TextLayoutTest, WrappingAndLineCounts) {
  struct Case {
    const char* name;
    const char* text;
    double maxWidth;
    LineBreakMode mode;
    double lineSpacing;
    int lines;
    double width, height;
  };
  const Case cases[] = {
      {"words", kFox, 120, LineBreakMode::WordWrap, 0, 4, 104.817, 79.156},
      {"line spacing", kFox, 120, LineBreakMode::WordWrap, 5, 4, 104.817, 94.156},
      {"long word broken", "aaaa bbbbbbbbbbbb", 100, LineBreakMode::WordWrap, 0, 3, 92.463, 59.367},
      {"characters", "aaaa bbbbbbbbbbbb", 100, LineBreakMode::CharWrap, 0, 2, 96.375, 39.578},
      {"CJK", "一二三四五六七八九十一二三四五六七八九十", 100, LineBreakMode::WordWrap, 0, 4, 85.000, 79.719},
      {"wide enough", "Hello", 500, LineBreakMode::WordWrap, 0, 1, 43.091, 19.789},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextLayout layout(c.text, Font::systemFont(17));
    layout.setMaxWidth(c.maxWidth);
    layout.setLineBreakMode(c.mode);
    layout.setLineSpacing(c.lineSpacing);
    EXPECT_EQ(layout.lineCount(), c.lines);
    EXPECT_NEAR(layout.size().width, c.width, kTol);
    EXPECT_NEAR(layout.size().height, c.height, kTol);
    EXPECT_LE(layout.size().width, c.maxWidth);
    EXPECT_FALSE(layout.isTruncated());
  }
}

TEST(TextLayoutTest, LineLimitsAndTruncation) {
  const double line = 19.789;
  struct Case {
    const char* name;
    LineBreakMode mode;
    int numberOfLines;
    double maxHeight;
    int lines;
  };
  const Case cases[] = {
      {"tail, two lines", LineBreakMode::TruncateTail, 2, 0, 2},
      {"head, one line", LineBreakMode::TruncateHead, 1, 0, 1},
      {"middle, one line", LineBreakMode::TruncateMiddle, 1, 0, 1},
      {"clip, three lines", LineBreakMode::Clip, 3, 0, 3},
      {"word wrap, two lines", LineBreakMode::WordWrap, 2, 0, 2},
      {"height for two and a half lines", LineBreakMode::TruncateTail, 0, 2.5 * line, 2},
      {"height below one line", LineBreakMode::TruncateTail, 0, 5, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextLayout layout(kFox, Font::systemFont(17));
    layout.setMaxWidth(120);
    layout.setLineBreakMode(c.mode);
    layout.setNumberOfLines(c.numberOfLines);
    layout.setMaxHeight(c.maxHeight);
    EXPECT_EQ(layout.lineCount(), c.lines);
    EXPECT_TRUE(layout.isTruncated());
    EXPECT_NEAR(layout.size().height, c.lines * line, kTol);
    EXPECT_LE(layout.size().width, 120 + kTol);
  }
  // Paragraphs count as lines too.
  TextLayout paragraphs("Hello\nWorld", Font::systemFont(17));
  paragraphs.setMaxWidth(120);
  paragraphs.setNumberOfLines(1);
  paragraphs.setLineBreakMode(LineBreakMode::TruncateTail);
  EXPECT_EQ(paragraphs.lineCount(), 1);
  EXPECT_TRUE(paragraphs.isTruncated());
  EXPECT_NEAR(paragraphs.size().height, line, kTol);
  Context context(120, 60, 1);
  context.drawText(paragraphs, {0, 0});
  const ImagePtr drawn = context.makeImage();
  bool inkBelow = false;
  for (int y = 21; y < 60; ++y) {
    for (int x = 0; x < 120; ++x) inkBelow = inkBelow || (drawn->pixel(x, y) >> 24) != 0;
  }
  EXPECT_FALSE(inkBelow);

  // A text that fits is not truncated, whatever the mode.
  TextLayout fits("Hello", Font::systemFont(17));
  fits.setMaxWidth(120);
  fits.setNumberOfLines(1);
  fits.setLineBreakMode(LineBreakMode::TruncateTail);
  EXPECT_FALSE(fits.isTruncated());
  EXPECT_EQ(fits.lineCount(), 1);
}

// Leftmost and rightmost columns with ink, over the whole image.
std::pair<int, int> inkColumns(const Image& image) {
  int left = image.pixelWidth(), right = -1;
  for (int y = 0; y < image.pixelHeight(); ++y) {
    for (int x = 0; x < image.pixelWidth(); ++x) {
      if ((image.pixel(x, y) >> 24) > 64) left = std::min(left, x), right = std::max(right, x);
    }
  }
  return {left, right};
}

TEST(TextLayoutTest, AlignmentIndentAndJustification) {
  auto drawn = [](TextAlignment alignment, double indent) {
    TextLayout layout("Hi", Font::systemFont(20));
    layout.setMaxWidth(100);
    layout.setAlignment(alignment);
    layout.setFirstLineHeadIndent(indent);
    Context context(100, 30, 1);
    context.drawText(layout, {0, 0});
    return inkColumns(*context.makeImage());
  };
  const auto left = drawn(TextAlignment::Left, 0), center = drawn(TextAlignment::Center, 0),
             right = drawn(TextAlignment::Right, 0), indented = drawn(TextAlignment::Left, 10);
  EXPECT_LT(left.first, 5);
  EXPECT_GT(right.second, 94);
  EXPECT_NEAR((center.first + center.second) / 2.0, 50, 3);
  EXPECT_NEAR(indented.first - left.first, 10, 1);
  EXPECT_NEAR(TextLayout::measure("Hello", Font::systemFont(17)).width + 10,
              [] {
                TextLayout l("Hello", Font::systemFont(17));
                l.setFirstLineHeadIndent(10);
                return l.size().width;
              }(),
              kTol);

  // Justified: the first of two lines reaches the far edge, the last does not.
  TextLayout justified("aa bb cc dd ee ff gg hh", Font::systemFont(20));
  justified.setMaxWidth(150);
  justified.setAlignment(TextAlignment::Justified);
  ASSERT_EQ(justified.lineCount(), 2);
  Context context(150, 60, 1);
  context.drawText(justified, {0, 0});
  const ImagePtr image = context.makeImage();
  int firstLineRight = -1;
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 150; ++x) {
      if ((image->pixel(x, y) >> 24) > 64) firstLineRight = std::max(firstLineRight, x);
    }
  }
  EXPECT_GT(firstLineRight, 140);
}

TEST(TextLayoutTest, VerticalFormStacksColumnsRightToLeft) {
  // Seven characters of one em (20) in columns 60 long: three, three and one.
  TextLayout layout("一二三四五六七", Font::systemFont(20));
  layout.setVertical(true);
  layout.setMaxHeight(60);
  EXPECT_EQ(layout.lineCount(), 3);
  EXPECT_NEAR(layout.columnWidth(), 23.447, kTol);
  EXPECT_NEAR(layout.size().width, 3 * 23.447, kTol);
  EXPECT_NEAR(layout.size().height, 60, kTol);

  // Ink of the first column is on the right; the last column holds one character at the top.
  const Size size = layout.size();
  Context context = Context::forSize(size, 1);
  context.drawText(layout, {0, 0});
  const ImagePtr image = context.makeImage();
  auto inkIn = [&](double x0, double y0, double x1, double y1) {
    for (int y = static_cast<int>(y0); y < static_cast<int>(y1); ++y) {
      for (int x = static_cast<int>(x0); x < static_cast<int>(x1); ++x) {
        if ((image->pixel(x, y) >> 24) > 64) return true;
      }
    }
    return false;
  };
  const double col = layout.columnWidth();
  EXPECT_TRUE(inkIn(2 * col, 40, 3 * col, 60));  // right column, third character
  EXPECT_TRUE(inkIn(0, 0, col, 20));             // left column, "七"
  EXPECT_FALSE(inkIn(0, 21, col, 60));           // nothing under it

  // Newlines start columns; line spacing separates them; a line limit marks the cut.
  TextLayout paragraphs("一二\n三", Font::systemFont(20));
  paragraphs.setVertical(true);
  paragraphs.setLineSpacing(4);
  EXPECT_EQ(paragraphs.lineCount(), 2);
  EXPECT_NEAR(paragraphs.size().width, 2 * 23.447 + 4, kTol);
  EXPECT_NEAR(paragraphs.size().height, 40, kTol);
  TextLayout limited("一二三四五六七", Font::systemFont(20));
  limited.setVertical(true);
  limited.setMaxHeight(60);
  limited.setNumberOfLines(2);
  limited.setLineBreakMode(LineBreakMode::TruncateTail);
  EXPECT_EQ(limited.lineCount(), 2);
  EXPECT_TRUE(limited.isTruncated());
  EXPECT_NEAR(limited.size().height, 60, kTol);

  // Carets: the index of "三" lies in the first column, third cell.
  EXPECT_EQ(layout.caretRect(6).y(), 40);
  EXPECT_EQ(layout.indexAtPoint({size.width - 5, 45}), 6u);
  EXPECT_EQ(layout.indexAtPoint({5, 5}), 18u);  // "七"
}

TEST(TextLayoutTest, MeasuresAlikeOnAnyThread) {
  const Size here = TextLayout::measure(kFox, Font::systemFont(15), 130);
  const Size there = std::async(std::launch::async, [] { return TextLayout::measure(kFox, Font::systemFont(15), 130); }).get();
  EXPECT_EQ(here, there);
  // A layout made on one thread and drawn on another is rebuilt there.
  TextLayout layout("Hello", Font::systemFont(17));
  const Size first = layout.size();
  std::thread([&] { EXPECT_EQ(layout.size(), first); }).join();
}

TEST(TextLayoutTest, CaretAndHitTestingInTheHorizontalForm) {
  TextLayout layout("ab 世界", Font::systemFont(20));
  EXPECT_EQ(layout.caretRect(0).x(), 0);
  EXPECT_GT(layout.caretRect(1).x(), 0);
  EXPECT_EQ(layout.indexAtPoint({0.5, 5}), 0u);
  EXPECT_EQ(layout.indexAtPoint({1000, 5}), layout.text().size());
  // Never inside a multi-byte character.
  const std::size_t i = layout.indexAtPoint({layout.size().width - 12, 5});
  EXPECT_TRUE(i == 3 || i == 6 || i == 9);
}

}  // namespace
}  // namespace kit

namespace kit {
namespace {

// The ink's box of a one-cell vertical layout of `text`, in points of the cell.
Rect verticalInk(const std::string& text) {
  TextLayout layout(text, Font::systemFont(40));
  layout.setVertical(true);
  Context context = Context::forSize(layout.size(), 1);
  context.drawText(layout, {0, 0});
  const ImagePtr image = context.makeImage();
  int left = image->pixelWidth(), top = image->pixelHeight(), right = -1, bottom = -1;
  for (int y = 0; y < image->pixelHeight(); ++y) {
    for (int x = 0; x < image->pixelWidth(); ++x) {
      if ((image->pixel(x, y) >> 24) <= 64) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  return right < 0 ? Rect() : Rect(left, top, right - left + 1, bottom - top + 1);
}

TEST(TextLayoutTest, VerticalFormTurnsBracketsAndDashesAndLiftsCommas) {
  // Brackets take their vertical forms, lying across the column; a dash runs along it.
  for (const char* text : {"（", "《", "「"}) {
    SCOPED_TRACE(text);
    const Rect ink = verticalInk(text);
    ASSERT_GT(ink.width(), 0);
    EXPECT_GT(ink.width(), ink.height());
  }
  const Rect dash = verticalInk("—");
  EXPECT_GT(dash.height(), 4 * dash.width());
  // A comma or full stop sits in the upper right of its cell.
  for (const char* text : {"，", "。", "、"}) {
    SCOPED_TRACE(text);
    const Rect ink = verticalInk(text);
    ASSERT_GT(ink.width(), 0);
    EXPECT_GT(ink.midX(), 20);
    EXPECT_LT(ink.midY(), 20);
  }
}

// What a person may type that the two pinned faces lack takes a fallback face, not a box of hex
// digits per character, which would take several characters' room.
TEST(TextLayoutTest, TextThePinnedFacesLackTakesAFallbackNotHexBoxes) {
  struct Case {
    const char* name;
    const char* text;
    const char* sameRoomAs;
  };
  const std::vector<Case> cases = {
      {"Hangul typed as its letters", "\u1112\u1161\u11ab\u1100\u1173\u11af", "\ud55c\uae00"},
      {"a letter in an enclosing circle", "A\u20dd", "A"},
  };
  const Font font = Font::systemFont(20);
  for (const auto& c : cases) {
    const double width = TextLayout::measure(c.text, font).width;
    const double reference = TextLayout::measure(c.sameRoomAs, font).width;
    EXPECT_LT(width, reference * 1.3) << c.name;
    EXPECT_GT(width, 0) << c.name;
  }
}

}  // namespace
}  // namespace kit

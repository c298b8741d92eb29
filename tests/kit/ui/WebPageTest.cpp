#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "kit/graphics/Context.h"
#include "kit/graphics/Image.h"
#include "kit/ui/WebPage.h"

namespace {

const std::string kUrl = "http://127.0.0.1:8960/web/page.html";

// The page laid out `width` points wide and drawn over white at 2 pixels per point, moved by
// `offset` points.
kit::ImagePtr drawn(kit::WebPage& page, double width = 200, double height = 160, kit::Point offset = {}) {
  page.layout({width, height});
  kit::Context ctx(int(width * 2), int(height * 2), 2);
  ctx.fillRect(kit::Rect(0, 0, width, height), kit::Color::white());
  ctx.translate(offset.x, offset.y);
  page.draw(ctx, kit::Rect(0, 0, width, height));
  return ctx.makeImage();
}

kit::ImagePtr drawn(const std::string& html) {
  kit::WebPage page(html, kUrl);
  return drawn(page);
}

bool nearColor(kit::Color a, kit::Color b, double tolerance = 0.04) {
  return std::abs(a.r - b.r) < tolerance && std::abs(a.g - b.g) < tolerance && std::abs(a.b - b.b) < tolerance &&
         a.a > 0.96;
}

bool samePixels(const kit::Image& a, const kit::Image& b) {
  if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return false;
  for (int y = 0; y < a.pixelHeight(); ++y) {
    for (int x = 0; x < a.pixelWidth(); ++x) {
      if (!nearColor(a.getPixel(x, y), b.getPixel(x, y), 0.01)) return false;
    }
  }
  return true;
}

// The bounding box, in points, of the pixels near `color` (text ink: mostly that colour).
std::optional<kit::Rect> inkOf(const kit::Image& image, kit::Color color) {
  int minX = INT_MAX, minY = INT_MAX, maxX = -1, maxY = -1;
  for (int y = 0; y < image.pixelHeight(); ++y) {
    for (int x = 0; x < image.pixelWidth(); ++x) {
      if (!nearColor(image.getPixel(x, y), color, 0.3)) continue;
      minX = std::min(minX, x), minY = std::min(minY, y), maxX = std::max(maxX, x), maxY = std::max(maxY, y);
    }
  }
  if (maxX < 0) return std::nullopt;
  return kit::Rect(minX / 2.0, minY / 2.0, (maxX - minX + 1) / 2.0, (maxY - minY + 1) / 2.0);
}

const kit::Color kPageRed{1, 0, 0, 1}, kPageBlue{0, 0, 1, 1};

}  // namespace

// Markup the parser completes, or writes in capitals, looks as its spelled-out lower-case twin.
TEST(WebPageTest, ElementsTheParserMakesOrReadsInCapitalsGetTheDefaultLook) {
  const struct {
    const char* written;
    const char* spelled;
  } cases[] = {
      {"<TABLE><TR><TH>奖品<TD>积分</TABLE>", "<table><tbody><tr><th>奖品</th><td>积分</td></tr></tbody></table>"},
      {"<table><tr><td>一<td>二</table>", "<table><tbody><tr><td>一</td><td>二</td></tr></tbody></table>"},
      {"<div>上</p>下</div>", "<div>上<p></p>下</div>"},
      {"<UL><LI>一<UL><LI>二</UL></UL>", "<ul><li>一<ul><li>二</li></ul></li></ul>"},
      {"<DL><DT>词<DD>释义</DL><Center>中</Center>", "<dl><dt>词</dt><dd>释义</dd></dl><center>中</center>"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(samePixels(*drawn(c.written), *drawn(c.spelled))) << c.written;
  }
}

TEST(WebPageTest, DefaultStylesSizeHeadingsAndHideTheHead) {
  kit::WebPage heading("<h1>字</h1>", kUrl), plain("<div>字</div>", kUrl);
  heading.layout({200, 160});
  plain.layout({200, 160});
  EXPECT_GT(heading.contentSize().height, plain.contentSize().height * 2);

  kit::WebPage page("<HEAD><TITLE>题</TITLE><STYLE>p { color: #ff0000 }</STYLE><SCRIPT>x = 1</SCRIPT></HEAD><p>正文</p>",
                    kUrl);
  EXPECT_EQ(page.title(), "题");
  EXPECT_EQ(page.text(), "正文");
  EXPECT_TRUE(inkOf(*drawn(page), kPageRed));
}

// The head's elements show nothing yet do their work, and show when the page's own styles say
// so; an element the defaults show hides when the page marks it hidden.
TEST(WebPageTest, WhatTheDefaultsHideStaysHiddenUnlessThePageShowsIt) {
  kit::WebPage page(
      "<head><base href=\"http://127.0.0.1:8960/other/\"><meta charset=\"utf-8\"><title>题</title>"
      "<link rel=\"stylesheet\" href=\"look.css\"></head><p>正文</p>",
      kUrl, {{"http://127.0.0.1:8960/other/look.css", "p { color: #ff0000 }"}});
  EXPECT_EQ(page.baseUrl(), "http://127.0.0.1:8960/other/");
  EXPECT_EQ(page.title(), "题");
  EXPECT_TRUE(page.missingStyleSheets().empty());
  EXPECT_EQ(page.text(), "正文");
  EXPECT_TRUE(inkOf(*drawn(page), kPageRed));

  const struct {
    const char* html;
    bool shown;
  } cases[] = {
      {"<head><style>head, title { display: block; color: #ff0000 }</style><title>题</title></head><p>正文</p>", true},
      {"<head><style>title { display: block; color: #ff0000 }</style><title>题</title></head><p>正文</p>", false},
      {"<ul><li hidden style=\"color:#ff0000\">隐</li><li>显</li></ul>", false},
      {"<table><tr><td hidden style=\"color:#ff0000\">隐</td><td>显</td></tr></table>", false},
      {"<p hidden style=\"color:#ff0000\">隐</p><p>显</p>", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(inkOf(*drawn(c.html), kPageRed).has_value(), c.shown) << c.html;
  }
}

// One picture in boxes of two sizes, on whole pixels or between them, with or without alpha:
// each box shows all of it the right way round.
TEST(WebPageTest, APictureFillsEachOfItsBoxes) {
  for (const bool opaque : {true, false}) {
    for (const double offset : {0.0, 0.25}) {
      auto ctx = kit::Context::forSize({40, 20}, 1, opaque);
      ctx.fillRect(kit::Rect(0, 0, 20, 20), kPageRed);
      ctx.fillRect(kit::Rect(20, 0, 20, 20), kPageBlue);
      const kit::ImagePtr picture = ctx.makeImage();
      const std::string url = "http://127.0.0.1:8960/pic/halves.png";
      kit::WebPage page("<body style=\"margin:0\"><img src=\"" + url + "\" style=\"display:block; width:40px; height:20px\">" +
                            "<img src=\"" + url + "\" style=\"display:block; width:100px; height:30px\">",
                        kUrl);
      page.setImage(url, picture);
      const auto image = drawn(page, 200, 160, {offset, offset});
      const std::string label = (opaque ? "opaque" : "with alpha") + std::string(" at ") + std::to_string(offset);
      const struct {
        kit::Rect box;
      } boxes[] = {{kit::Rect(0, 0, 40, 20)}, {kit::Rect(0, 20, 100, 30)}};
      for (const auto& [box] : boxes) {
        const double y = (box.midY() + offset) * 2;
        EXPECT_TRUE(nearColor(image->getPixel(int((box.x() + box.width() / 4 + offset) * 2), int(y)), kPageRed)) << label;
        EXPECT_TRUE(nearColor(image->getPixel(int((box.x() + box.width() * 3 / 4 + offset) * 2), int(y)), kPageBlue)) << label;
        EXPECT_TRUE(nearColor(image->getPixel(int((box.maxX() + 4) * 2), int(y)), kit::Color::white())) << label;
      }
    }
  }
}

// Words drawn together keep each its own colour and place, and clipped text stays in its box.
TEST(WebPageTest, TextKeepsItsColoursAndItsClip) {
  const auto words = drawn(
      "<p style=\"margin:0; font-size:20px\"><span style=\"color:#ff0000\">红红</span><span "
      "style=\"color:#0000ff\">蓝蓝</span><span style=\"color:#ff0000\">红</span></p>");
  const auto red = inkOf(*words, kPageRed), blue = inkOf(*words, kPageBlue);
  ASSERT_TRUE(red && blue);
  EXPECT_LT(red->x(), blue->x());
  EXPECT_GT(red->maxX(), blue->maxX());

  const auto clipped = drawn(
      "<body style=\"margin:0\"><div style=\"height:12px; overflow:hidden; font-size:20px; color:#ff0000\">"
      "一<br>二<br>三</div><p style=\"color:#0000ff\">下</p>");
  const auto cut = inkOf(*clipped, kPageRed);
  ASSERT_TRUE(cut);
  EXPECT_LE(cut->maxY(), 12.5);
  EXPECT_TRUE(inkOf(*clipped, kPageBlue));
}

// What a page draws later covers what it drew before, edges included.
TEST(WebPageTest, LaterBoxesCoverEarlierEdges) {
  const auto image = drawn(
      "<body style=\"margin:0\"><div style=\"height:10px; border-bottom:6px solid #0000ff\"></div>"
      "<div style=\"margin-top:-6px; height:6px; width:50px; background-color:#ff0000\"></div>");
  EXPECT_TRUE(nearColor(image->getPixel(2 * 25, 2 * 13), kPageRed));
  EXPECT_TRUE(nearColor(image->getPixel(2 * 75, 2 * 13), kPageBlue));
}

// A rule's declarations give every element it matches what they would give it alone: values
// taken from the element's own custom properties, addresses read against the sheet they came
// from, and the weight of "!important" between rules.
TEST(WebPageTest, EachElementGetsWhatItsRulesSay) {
  const struct {
    const char* html;
    bool red, blue;
  } cases[] = {
      {"<style>.a { --ink: #ff0000 } .b { --ink: #0000ff } span { color: var(--ink) }</style>"
       "<div class=a><span>红</span></div><div class=b><span>蓝</span></div>",
       true, true},
      {"<style>p { color: #0000ff !important } .x { color: #ff0000 }</style><p>蓝</p><p class=x>蓝</p>", false, true},
      {"<style>.x { color: #ff0000 !important } p { color: #0000ff }</style><p>蓝</p><p class=x>红</p>", true, true},
      {"<style>p { color: #ff0000 } p { color: #0000ff }</style><p>蓝</p><p>蓝</p>", false, true},
  };
  for (const auto& c : cases) {
    const auto image = drawn(c.html);
    EXPECT_EQ(inkOf(*image, kPageRed).has_value(), c.red) << c.html;
    EXPECT_EQ(inkOf(*image, kPageBlue).has_value(), c.blue) << c.html;
  }

  const std::string first = "http://127.0.0.1:8960/one/look.css", second = "http://127.0.0.1:8960/two/look.css";
  kit::WebPage page(
      "<head><link rel=\"stylesheet\" href=\"" + first + "\"><link rel=\"stylesheet\" href=\"" + second +
          "\"></head><p class=a>一</p><p class=b>二</p>",
      kUrl,
      {{first, ".a { background-image: url(dot.png) }"}, {second, ".b { background-image: url(dot.png) }"}});
  page.layout({200, 160});
  auto urls = page.imageUrls();
  std::sort(urls.begin(), urls.end());
  EXPECT_EQ(urls, (std::vector<std::string>{"http://127.0.0.1:8960/one/dot.png", "http://127.0.0.1:8960/two/dot.png"}));
}

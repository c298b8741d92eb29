/*
 * Turns arbitrary bytes into two pages: a probe that only tells which style sheets the markup asks
 * for, and the page under test, built with all of those supplied. The second is checked for its
 * lists and text, then laid out and drawn at two widths, then given a picture; the first broken
 * rule ends the run with its message.
 */
#include "WebPageFuzz.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "kit/foundation/Text.h"
#include "kit/graphics/Context.h"
#include "kit/ui/WebPage.h"

namespace {

// The set collapses equal strings, so {a, b, a} gives 2 against 3.
bool hasDuplicates(const std::vector<std::string>& list) {
  return std::set<std::string>(list.begin(), list.end()).size() != list.size();
}

}  // namespace

std::string checkWebPage(const std::uint8_t* data, std::size_t size) {
  // Pages beyond this add time, not paths.
  if (size > 64 * 1024) return {};
  const std::string_view html(reinterpret_cast<const char*>(data), size);
  const std::string url = "http://127.0.0.1:8960/web/page.html";
  // The first half of the bytes also serves as the page's one style sheet, whatever its name.
  kit::WebPage probe(html, url);
  kit::WebPage::StyleSheets sheets;
  // The cut at half may split a multi-byte character, so the style parser meets broken text too.
  for (const auto& sheet : probe.missingStyleSheets()) sheets[sheet] = std::string(html.substr(0, size / 2));
  kit::WebPage page(html, url, sheets);

  if (hasDuplicates(page.imageUrls())) return "a picture listed twice";
  if (hasDuplicates(page.missingStyleSheets())) return "a style sheet listed twice";
  for (const auto& sheet : page.missingStyleSheets()) {
    if (sheets.contains(sheet)) return "a style sheet handed over is still missing";
  }
  if (!kit::text::isValidUtf8(page.title())) return "the title is not UTF-8";
  const std::string text = page.text();
  if (!kit::text::isValidUtf8(text)) return "the text is not UTF-8";

  for (const double width : {375.0, 120.0}) {
    page.layout({width, 667});
    // Hides the byte count of the same name until the loop body ends.
    const kit::Size size = page.contentSize();
    if (page.layoutWidth() != width) return "the layout width is not the viewport's";
    if (size.width < width || size.height < 0) return "the page is narrower than its layout";
    kit::Context context(int(width), 200, 1);
    page.draw(context, kit::Rect(0, 0, width, 200));
    // The page's last 100 units and 100 past its end: height 500 draws 400 to 600; a page under
    // 100 starts at 0.
    page.draw(context, kit::Rect(0, std::max(0.0, size.height - 100), width, 200));
    for (const kit::Point p : {kit::Point{10, 10}, kit::Point{width / 2, size.height / 2}}) {
      if (!kit::text::isValidUtf8(page.linkAt(p))) return "a link is not UTF-8";
    }
  }
  // A picture arriving late may change the layout, never break it.
  if (!page.imageUrls().empty()) {
    // No new layout is asked for here, so the last width requested is still 120.
    page.setImage(page.imageUrls().front(), kit::Image::blank({40, 30}, kit::Color::red()));
    kit::Context context(375, 100, 1);
    page.draw(context, kit::Rect(0, 0, 375, 100));
    if (page.contentSize().width < page.layoutWidth()) return "a picture made the page narrower than its layout";
  }
  return {};
}

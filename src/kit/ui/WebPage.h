#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/graphics/Geometry.h"
#include "kit/graphics/Image.h"

namespace kit {

class Context;

// One web page laid out and drawn by an HTML/CSS engine, in points (one CSS pixel is one point,
// as phone browsers do for pages made for phones). The page does no fetching: it lists the style
// sheets and pictures it asks for, and whoever shows it hands them over. Browser default styles
// apply under the page's own. Scripts, video and form behaviour are not supported; their
// elements show as far as their markup goes. Main thread only.
class WebPage {
 public:
  // Style sheet texts by resolved URL.
  using StyleSheets = std::map<std::string, std::string>;

  // Parses `html` (any bytes; broken UTF-8 shows as U+FFFD) as the page at `url`. Linked style
  // sheets found in `styleSheets` apply; the others are listed by missingStyleSheets().
  WebPage(std::string_view html, const std::string& url, const StyleSheets& styleSheets = {});
  // A page that shows `text` as it is: lines kept, long lines wrapped, no title.
  static std::unique_ptr<WebPage> plainText(std::string_view text, const std::string& url);
  ~WebPage();
  WebPage(const WebPage&) = delete;
  WebPage& operator=(const WebPage&) = delete;

  const std::string& url() const;
  // What relative links resolve against: the page's URL, or its <base href>.
  const std::string& baseUrl() const;
  const std::string& title() const;
  // The readable text: blocks on lines of their own, white space collapsed.
  std::string text() const;
  bool hasScripts() const;
  // Linked style sheets (and their @imports) that were not in the given set, resolved.
  const std::vector<std::string>& missingStyleSheets() const;
  // Every picture the page asked for (<img> and CSS backgrounds), resolved, first use first.
  const std::vector<std::string>& imageUrls() const;

  // Lays the page out for a viewport of `size` points; the same width again does nothing
  // unless a picture changed the layout.
  void layout(Size viewport);
  double layoutWidth() const;
  // The laid-out page: at least the layout width wide.
  Size contentSize() const;
  // Draws the part of the page inside `clip` (page coordinates) at the context's origin.
  void draw(Context& context, const Rect& clip);

  // Hands over a picture the page asked for (null: it will not come). True when the page's
  // layout changed because its size was not known before.
  bool setImage(const std::string& url, ImagePtr image);

  // The resolved target of the link under `point` (page coordinates); "" when there is none.
  std::string linkAt(Point point) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kit

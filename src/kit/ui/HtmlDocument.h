#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kit {

// One line group of a page as the web view shows it: a paragraph (line breaks inside kept as
// "\n"), a heading, or the text of a link on a line of its own.
struct HtmlBlock {
  std::string text;
  std::string href;      // a link's target, resolved against the page's URL; "" for plain text
  int headingLevel = 0;  // 1-6 for h1-h6
  bool operator==(const HtmlBlock&) const = default;
};

// What a page says, without its markup: the title and the readable text, split into blocks.
// Scripts, styles and the head are dropped, the common character references decoded, white space
// collapsed as a browser does (kept inside <pre>). Any bytes parse; ill-formed UTF-8 shows as
// U+FFFD.
class HtmlDocument {
 public:
  HtmlDocument() = default;
  // `baseUrl` resolves relative links ("" keeps them as written).
  static HtmlDocument parse(std::string_view html, const std::string& baseUrl = {});
  // Plain text: one block per paragraph (lines kept), no title.
  static HtmlDocument plainText(std::string_view text);

  const std::string& title() const { return title_; }
  const std::vector<HtmlBlock>& blocks() const { return blocks_; }
  // The blocks' texts, one after another, separated by line breaks.
  std::string text() const;
  // The links in page order.
  std::vector<HtmlBlock> links() const;

  // "&amp;", "&lt;", "&#39;", "&#x4E2D;", "&nbsp;" and the other common references; unknown ones
  // stay as written.
  static std::string decodeEntities(std::string_view text);
  // `href` as a browser resolves it against the page at `base` (absolute, "//host", "/path",
  // "?query", "#fragment" and relative paths with "." and ".." segments).
  static std::string resolveUrl(const std::string& base, const std::string& href);

 private:
  friend class HtmlParser;
  std::string title_;
  std::vector<HtmlBlock> blocks_;
};

}  // namespace kit

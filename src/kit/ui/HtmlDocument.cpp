/*
 * Turns HTML into a flat list of text blocks, where each followable link is a block of its own and
 * headings carry their level. The parser scans once from left to right: text goes to addText, tags
 * go through markup and attributes to handle, which decides where a block ends. Text gathers in a
 * paragraph buffer, or in a link buffer while a link is open, until flush or endLink tidies it and
 * stores a block. Links are made absolute against the base URL as they open. Plain text skips the
 * parser and is split at empty lines.
 */
#include "kit/ui/HtmlDocument.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "kit/foundation/Text.h"

namespace kit {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string lower(std::string_view s) {
  std::string out(s);
  // Bytes of UTF-8 text can be negative as char, which tolower does not accept, hence the cast to
  // unsigned char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

const std::unordered_map<std::string, std::uint32_t>& namedEntities() {
  // Built on first use and never freed, so it stays valid even while static objects are being
  // destroyed.
  static const auto* table = new std::unordered_map<std::string, std::uint32_t>{
      {"amp", '&'},       {"lt", '<'},         {"gt", '>'},         {"quot", '"'},       {"apos", '\''},
      {"nbsp", ' '},      {"copy", 0xA9},      {"reg", 0xAE},       {"trade", 0x2122},   {"hellip", 0x2026},
      {"mdash", 0x2014},  {"ndash", 0x2013},   {"lsquo", 0x2018},   {"rsquo", 0x2019},   {"ldquo", 0x201C},
      {"rdquo", 0x201D},  {"middot", 0xB7},    {"bull", 0x2022},    {"times", 0xD7},     {"divide", 0xF7},
      {"yen", 0xA5},      {"euro", 0x20AC},    {"pound", 0xA3},     {"cent", 0xA2},      {"laquo", 0xAB},
      {"raquo", 0xBB},    {"deg", 0xB0},       {"plusmn", 0xB1},    {"sect", 0xA7},      {"para", 0xB6},
      {"larr", 0x2190},   {"rarr", 0x2192},    {"uarr", 0x2191},    {"darr", 0x2193},    {"hearts", 0x2665},
      {"emsp", 0x2003},   {"ensp", 0x2002},    {"thinsp", 0x2009},  {"zwnj", 0x200C},    {"zwj", 0x200D},
      {"shy", 0xAD},      {"iexcl", 0xA1},     {"iquest", 0xBF},
  };
  return *table;
}

// Elements whose start and end break the text into blocks.
bool isBlockElement(const std::string& name) {
  static const std::unordered_set<std::string> blocks{
      "address", "article", "aside",  "blockquote", "body",   "caption", "center", "dd",   "details", "dialog",
      "dir",     "div",     "dl",     "dt",         "fieldset", "figcaption", "figure", "footer", "form", "h1",
      "h2",      "h3",      "h4",     "h5",         "h6",     "header",  "hgroup", "hr",   "html",    "legend",
      "li",      "main",    "menu",   "nav",        "ol",     "p",       "pre",    "section", "summary", "table",
      "tbody",   "tfoot",   "thead",  "tr",         "ul",     "option"};
  return blocks.contains(name);
}

// Elements whose content is never shown.
bool isHiddenElement(const std::string& name) {
  return name == "script" || name == "style" || name == "template" || name == "svg" || name == "iframe" ||
         name == "object" || name == "canvas" || name == "textarea" || name == "select" || name == "xmp";
}

int headingLevelOf(const std::string& name) {
  // "h3" gives 3; "hr" has the right length but no digit, so it gives 0.
  if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') return name[1] - '0';
  return 0;
}

bool isFollowable(const std::string& href) {
  // A bare fragment only moves within the page, and the schemes below do not lead to another page,
  // so such links stay ordinary text.
  if (href.empty() || href[0] == '#') return false;
  const std::string l = lower(href);
  return !(l.starts_with("javascript:") || l.starts_with("mailto:") || l.starts_with("tel:") ||
           l.starts_with("sms:") || l.starts_with("data:"));
}

std::string trimSpaces(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

// Each line trimmed, leading and trailing empty lines dropped.
std::string tidyBlock(std::string_view raw) {
  // Empty lines inside the block survive: " a ", "" and " b " come out as "a", "" and "b".
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = raw.find('\n', start);
    lines.push_back(trimSpaces(raw.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  while (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}

struct Tag {
  std::string name;  // lower case
  bool closing = false;
  bool selfClosing = false;
  std::unordered_map<std::string, std::string> attributes;
};

}  // namespace

// Walks the markup once, left to right, keeping just enough state to place text into blocks.
class HtmlParser {
 public:
  // Keeps only a view of the markup, so the caller's string must outlive the parser.
  HtmlParser(std::string_view html, std::string baseUrl) : html_(html), base_(std::move(baseUrl)) {}

  HtmlDocument run() {
    std::size_t i = 0;
    while (i < html_.size()) {
      const std::size_t lt = html_.find('<', i);
      if (lt == std::string_view::npos) {
        addText(html_.substr(i));
        break;
      }
      if (lt > i) addText(html_.substr(i, lt - i));
      // The returned position is always past lt, which is what makes the loop end.
      i = markup(lt);
    }
    // The input may stop inside a link or a paragraph; these two calls store whatever is still
    // open.
    endLink();
    flush();
    // The document is moved out, so a parser is good for one run.
    return std::move(doc_);
  }

 private:
  // Handles the markup starting at `lt`; returns where text resumes.
  std::size_t markup(std::size_t lt) {
    const std::string_view rest = html_.substr(lt);
    if (rest.starts_with("<!--")) {
      const std::size_t end = html_.find("-->", lt + 4);
      // A comment that is never closed swallows the rest of the input.
      return end == std::string_view::npos ? html_.size() : end + 3;
    }
    if (rest.size() > 1 && (rest[1] == '!' || rest[1] == '?')) {
      const std::size_t end = html_.find('>', lt);
      return end == std::string_view::npos ? html_.size() : end + 1;
    }
    const bool closing = rest.size() > 1 && rest[1] == '/';
    const std::size_t nameStart = lt + (closing ? 2 : 1);
    // Only a letter can start a tag name, so in "1 < 2" the sign is kept and reading goes on right
    // after it.
    if (nameStart >= html_.size() || !std::isalpha(static_cast<unsigned char>(html_[nameStart]))) {
      addText("<");  // a lone "<" is text
      return lt + 1;
    }
    Tag tag;
    tag.closing = closing;
    std::size_t i = nameStart;
    while (i < html_.size() && !isSpace(html_[i]) && html_[i] != '>' && html_[i] != '/') ++i;
    tag.name = lower(html_.substr(nameStart, i - nameStart));
    i = attributes(i, tag);
    handle(tag);
    // Skips the content at once, so a "<" inside a script is never taken for a tag.
    if (!tag.closing && !tag.selfClosing && (isHiddenElement(tag.name) || tag.name == "title"))
      i = rawText(i, tag.name);
    return i;
  }

  // Reads attributes up to and past the closing ">".
  std::size_t attributes(std::size_t i, Tag& tag) {
    while (i < html_.size()) {
      while (i < html_.size() && isSpace(html_[i])) ++i;
      if (i >= html_.size()) break;
      if (html_[i] == '>') return i + 1;
      // This sees only slashes outside values: an unquoted value is read up to a space or ">", so
      // href=/a/b keeps its slashes and does not mark the tag as self-closing.
      if (html_[i] == '/') {
        tag.selfClosing = true;
        ++i;
        continue;
      }
      const std::size_t nameStart = i;
      while (i < html_.size() && !isSpace(html_[i]) && html_[i] != '=' && html_[i] != '>' && html_[i] != '/') ++i;
      std::string name = lower(html_.substr(nameStart, i - nameStart));
      while (i < html_.size() && isSpace(html_[i])) ++i;
      std::string value;
      if (i < html_.size() && html_[i] == '=') {
        ++i;
        while (i < html_.size() && isSpace(html_[i])) ++i;
        if (i < html_.size() && (html_[i] == '"' || html_[i] == '\'')) {
          const char quote = html_[i];
          const std::size_t end = html_.find(quote, i + 1);
          // A quote that is never closed makes the value run to the end of the input.
          const std::size_t stop = end == std::string_view::npos ? html_.size() : end;
          value = HtmlDocument::decodeEntities(html_.substr(i + 1, stop - i - 1));
          i = stop == html_.size() ? stop : stop + 1;
        } else {
          const std::size_t valueStart = i;
          while (i < html_.size() && !isSpace(html_[i]) && html_[i] != '>') ++i;
          value = HtmlDocument::decodeEntities(html_.substr(valueStart, i - valueStart));
        }
      }
      // try_emplace leaves an existing entry alone, so the first of two attributes with the same
      // name wins.
      if (!name.empty()) tag.attributes.try_emplace(std::move(name), std::move(value));
      else if (i == nameStart) ++i;  // a stray character: step over it
    }
    return html_.size();
  }

  // Content of script, style, title and the like runs to its end tag, markup or not.
  std::size_t rawText(std::size_t i, const std::string& name) {
    std::size_t end = i;
    for (;;) {
      end = html_.find("</", end);
      if (end == std::string_view::npos) break;
      // Lowering the candidate makes the match ignore case, since the name passed in is already
      // lower case. Any other "</" is content and is stepped over.
      if (lower(html_.substr(end + 2, name.size())) == name) break;
      end += 2;
    }
    const std::size_t stop = end == std::string_view::npos ? html_.size() : end;
    // Only the first title is kept; later ones and hidden elements are skipped without a trace.
    if (name == "title" && !titleSeen_) {
      titleSeen_ = true;
      doc_.title_ = tidyBlock(collapse(html_.substr(i, stop - i)));
      for (char& c : doc_.title_)
        if (c == '\n') c = ' ';
    }
    if (stop == html_.size()) return stop;
    const std::size_t close = html_.find('>', stop);
    return close == std::string_view::npos ? html_.size() : close + 1;
  }

  void handle(const Tag& tag) {
    const std::string& name = tag.name;
    if (name == "head") {
      inHead_ = !tag.closing;
      return;
    }
    // The end tag of the head may be left out, so the start of the body ends it too; otherwise all
    // the text would be dropped.
    if (name == "body" && !tag.closing) inHead_ = false;
    if (name == "pre") {
      // The floor at 0 keeps a stray end tag from cancelling out a later pre. There is no return
      // here because pre is also a block element and must still flush below.
      preDepth_ = tag.closing ? std::max(0, preDepth_ - 1) : preDepth_ + 1;
    }
    if (name == "br") {
      target() += '\n';
      return;
    }
    if (name == "a") {
      if (tag.closing) {
        endLink();
      } else {
        // Links do not nest: a new one first closes and stores the one still open.
        endLink();
        auto href = tag.attributes.find("href");
        if (href != tag.attributes.end() && isFollowable(text::trim(href->second))) {
          // Stores the text before the link first, so blocks stay in reading order. An anchor
          // without a followable href skips this, and its text simply joins the paragraph.
          flush();
          inLink_ = true;
          // With no base to resolve against, the href is kept as written, only trimmed.
          linkHref_ = base_.empty() ? text::trim(href->second) : HtmlDocument::resolveUrl(base_, href->second);
        }
      }
      return;
    }
    if (name == "td" || name == "th") {
      // A cell is not a block, so a table row stays one block; the space keeps the words of
      // neighbouring cells apart.
      target() += ' ';
      return;
    }
    if (isBlockElement(name)) {
      // Breaking here would split the link into several blocks, so a block element inside a link
      // only separates words.
      if (inLink_) {
        target() += ' ';
        return;
      }
      flush();
      const int level = headingLevelOf(name);
      // Set after the flush because flush stamps the current level on the text it stores. An h2
      // start stores the earlier text under the old level and sets 2; its end stores the heading
      // with 2 and goes back to 0.
      heading_ = tag.closing ? 0 : level;
    }
  }

  // While a link is open the paragraph buffer stays empty, as it was flushed when the link began.
  std::string& target() { return inLink_ ? linkText_ : paragraph_; }

  std::string collapse(std::string_view raw) const {
    // Each run of white space becomes one space, at the ends too: a piece may continue the text
    // before an inline tag, and trimming it would join two words.
    std::string out;
    out.reserve(raw.size());
    bool space = false;
    for (char c : raw) {
      if (isSpace(c)) {
        space = true;
        continue;
      }
      if (space) out += ' ';
      space = false;
      out += c;
    }
    if (space) out += ' ';
    return out;
  }

  void addText(std::string_view raw) {
    // A title in the head is still found, because rawText reads it without coming through here.
    if (inHead_) return;
    std::string& into = target();
    if (preDepth_ > 0) {
      // White space counts in preformatted text, so only carriage returns go, which turns CRLF
      // line ends into plain newlines.
      std::string kept(raw);
      std::erase(kept, '\r');
      into += HtmlDocument::decodeEntities(kept);
      return;
    }
    std::string text = collapse(raw);
    // Joins pieces split by an inline tag without doubling the space: "a " followed by " b"
    // becomes "a b". At the start of a block or line the space is dropped as well.
    if (text.starts_with(' ') && (into.empty() || into.back() == ' ' || into.back() == '\n')) text.erase(0, 1);
    // Decoding comes after collapsing, so a space or newline written as a character reference is
    // not collapsed with its neighbours.
    into += HtmlDocument::decodeEntities(text);
  }

  void flush() {
    std::string text = tidyBlock(paragraph_);
    paragraph_.clear();
    // White space between two block tags tidies to nothing and leaves no block.
    if (!text.empty()) doc_.blocks_.push_back(HtmlBlock{std::move(text), {}, heading_});
  }

  void endLink() {
    if (!inLink_) return;
    inLink_ = false;
    std::string text = tidyBlock(linkText_);
    linkText_.clear();
    // A link without text, such as one around an image, leaves no block.
    if (!text.empty()) doc_.blocks_.push_back(HtmlBlock{std::move(text), std::move(linkHref_), 0});
    // A moved-from string has no promised content, and the move may not have happened at all, so
    // it is cleared for the next link.
    linkHref_.clear();
  }

  std::string_view html_;
  std::string base_;
  HtmlDocument doc_;
  std::string paragraph_;
  std::string linkText_;
  std::string linkHref_;
  bool inLink_ = false;
  bool inHead_ = false;
  bool titleSeen_ = false;
  int preDepth_ = 0;
  int heading_ = 0;
};

HtmlDocument HtmlDocument::parse(std::string_view html, const std::string& baseUrl) {
  // This local copy backs the parser's view and lives until run has returned.
  const std::string valid = text::validUtf8(html);
  return HtmlParser(valid, baseUrl).run();
}

HtmlDocument HtmlDocument::plainText(std::string_view text) {
  HtmlDocument doc;
  std::string valid = text::validUtf8(text);
  // Without carriage returns, an empty line in a CRLF file is also found as two newlines in a row.
  std::erase(valid, '\r');
  // Paragraphs are separated by empty lines.
  std::size_t start = 0;
  // At the end of the text, start becomes size + 2 and the loop stops. Three newlines in a row
  // leave one at the head of the next piece, which tidying removes.
  while (start <= valid.size()) {
    std::size_t end = valid.find("\n\n", start);
    if (end == std::string::npos) end = valid.size();
    std::string block = tidyBlock(std::string_view(valid).substr(start, end - start));
    if (!block.empty()) doc.blocks_.push_back(HtmlBlock{std::move(block), {}, 0});
    start = end + 2;
  }
  return doc;
}

std::string HtmlDocument::text() const {
  std::string out;
  for (const auto& block : blocks_) {
    // No stored block is empty, so an empty result can only mean that this is the first one.
    if (!out.empty()) out += '\n';
    out += block.text;
  }
  return out;
}

std::vector<HtmlBlock> HtmlDocument::links() const {
  std::vector<HtmlBlock> out;
  for (const auto& block : blocks_) {
    if (!block.href.empty()) out.push_back(block);
  }
  return out;
}

std::string HtmlDocument::decodeEntities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '&') {
      out += c;
      ++i;
      continue;
    }
    const std::size_t semi = text.find(';', i + 1);
    // Allows at most 11 characters between "&" and ";", so an ampersand in prose is not paired
    // with a semicolon far behind it.
    if (semi == std::string_view::npos || semi - i > 12) {
      out += c;
      ++i;
      continue;
    }
    const std::string_view body = text.substr(i + 1, semi - i - 1);
    std::optional<std::uint32_t> cp;
    if (body.size() > 1 && body[0] == '#') {
      const bool hex = body[1] == 'x' || body[1] == 'X';
      // For "&#x41;" the digits are "41" and the value is 4 * 16 + 1 = 65, the letter A; "&#65;"
      // gets there in base 10.
      const std::string_view digits = body.substr(hex ? 2 : 1);
      std::uint32_t value = 0;
      bool ok = !digits.empty();
      for (char d : digits) {
        const int v = std::isdigit(static_cast<unsigned char>(d))    ? d - '0'
                      : hex && std::isxdigit(static_cast<unsigned char>(d)) ? std::tolower(d) - 'a' + 10
                                                                          : -1;
        if (v < 0) {
          ok = false;
          break;
        }
        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
        if (value > 0x10FFFF) value = 0x110000;  // stays out of range, no overflow
      }
      if (ok) cp = value;
    } else {
      // The lookup minds case: "&amp;" is found, "&AMP;" is not.
      auto found = namedEntities().find(std::string(body));
      if (found != namedEntities().end()) cp = found->second;
    }
    // An unknown reference gives up only its "&"; scanning resumes at the next character, so in
    // "&x&lt;" the second one is still decoded.
    if (!cp) {
      out += c;
      ++i;
      continue;
    }
    // A character reference to NUL stands for the replacement character.
    text::appendUtf8(out, *cp == 0 ? 0xFFFD : static_cast<char32_t>(*cp));
    i = semi + 1;
  }
  return out;
}

namespace {

// The query keeps its "?" and the path its slashes, so the parts can be joined again by plain
// concatenation; only the scheme needs its colon put back.
struct UrlParts {
  std::string scheme;     // "http"
  std::string authority;  // "host:port"
  std::string path;       // "/a/b"
  std::string query;      // "?x=1" or ""
};

// Returns the index of the colon. "a/b:c" has no scheme, since the slash comes first and cannot be
// part of one.
std::optional<std::size_t> schemeEnd(std::string_view url) {
  if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) return std::nullopt;
  for (std::size_t i = 1; i < url.size(); ++i) {
    const char c = url[i];
    if (c == ':') return i;
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  return std::nullopt;
}

UrlParts split(std::string_view url) {
  UrlParts parts;
  // The fragment goes first, so a "?" or "/" inside it cannot be taken for a query or path.
  // "//host/a?x=1#t" then gives authority "host", path "/a" and query "?x=1".
  url = url.substr(0, url.find('#'));
  if (auto end = schemeEnd(url)) {
    parts.scheme = lower(url.substr(0, *end));
    url.remove_prefix(*end + 1);
  }
  if (url.starts_with("//")) {
    url.remove_prefix(2);
    const std::size_t stop = url.find_first_of("/?");
    parts.authority = std::string(url.substr(0, stop));
    url = stop == std::string_view::npos ? std::string_view() : url.substr(stop);
  }
  const std::size_t q = url.find('?');
  parts.path = std::string(url.substr(0, q));
  if (q != std::string_view::npos) parts.query = std::string(url.substr(q));
  return parts;
}

// Resolves "." and ".." segments.
std::string normalizePath(const std::string& path) {
  // Works as a stack: for "/a/b/../c" it pushes a and b, pops b, pushes c and gives "/a/c". Empty
  // segments are dropped, so doubled slashes shrink to one.
  std::vector<std::string> segments;
  std::size_t start = 0;
  // These endings name a directory, so the slash must be put back after the segments are joined:
  // "/a/b/.." becomes "/a/".
  const bool trailing = path.ends_with("/") || path.ends_with("/.") || path.ends_with("/..");
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string segment = path.substr(start, end - start);
    if (segment == "..") {
      // A ".." at the root has nothing to remove and is ignored.
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string out;
  for (const auto& s : segments) out += "/" + s;
  if (out.empty() || trailing) out += "/";
  return out;
}

}  // namespace

std::string HtmlDocument::resolveUrl(const std::string& base, const std::string& rawHref) {
  const std::string href = text::trim(rawHref);
  // An href with its own scheme is already absolute and is returned without touching its path.
  if (schemeEnd(href)) return href;
  const UrlParts b = split(base);
  const std::string origin = (b.scheme.empty() ? std::string() : b.scheme + ":") + "//" + b.authority;
  if (href.starts_with("//")) return (b.scheme.empty() ? std::string() : b.scheme + ":") + href;
  const std::string basePath = b.path.empty() ? "/" : b.path;
  // An empty href means the base page itself, less its fragment, which split has cut off.
  if (href.empty()) return origin + basePath + b.query;
  if (href[0] == '#') return origin + basePath + b.query + href;
  if (href[0] == '?') return origin + basePath + href;

  std::string rest = href, suffix;
  // Query and fragment are set aside first, so dots and slashes in them are not treated as path
  // segments.
  if (const std::size_t cut = rest.find_first_of("?#"); cut != std::string::npos) {
    suffix = rest.substr(cut);
    rest.erase(cut);
  }
  std::string path;
  if (rest.starts_with("/")) {
    path = rest;
  } else {
    // Replaces what follows the last slash: base path "/a/b" and "c" give "/a/c". If the base path
    // has no slash, rfind's npos + 1 wraps to 0, nothing of it is kept, and normalizePath adds the
    // leading slash.
    path = basePath.substr(0, basePath.rfind('/') + 1) + rest;
  }
  return origin + normalizePath(path) + suffix;
}

}  // namespace kit

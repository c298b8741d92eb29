#include "kit/ui/WebPage.h"

#include <glib.h>
#include <litehtml/litehtml.h>
// These need the types litehtml.h declares first.
#include <litehtml/el_anchor.h>
#include <litehtml/el_base.h>
#include <litehtml/el_body.h>
#include <litehtml/el_break.h>
#include <litehtml/el_div.h>
#include <litehtml/el_font.h>
#include <litehtml/el_image.h>
#include <litehtml/el_link.h>
#include <litehtml/el_para.h>
#include <litehtml/el_table.h>
#include <litehtml/el_td.h>
#include <litehtml/el_title.h>
#include <litehtml/el_tr.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <set>
#include <unordered_map>

#include "kit/foundation/Log.h"
#include "kit/foundation/Text.h"
#include "kit/graphics/Context.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/FontSystem.h"
#include "kit/graphics/Path.h"
#include "kit/net/Url.h"

namespace kit {
namespace {

// What a browser shows before the page's own styles: the element defaults of the HTML rendering
// rules, cut down to what the engine draws.
constexpr const char* kDefaultStyleSheet = R"css(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset, h1, h2, h3, h4,
h5, h6, noframes, ol, p, ul, center, dir, hr, menu, pre, article, aside, figcaption, figure,
footer, header, hgroup, main, nav, section, details, summary, legend, video { display: block; }
head, script, style, link, meta, title, base, template, audio, iframe, embed, object, canvas,
source, track, param, datalist, dialog, area, map, [hidden] { display: none; }
html { color: #000000; }
body { margin: 8px; line-height: normal; }
p, blockquote, figure, dl, ul, ol, menu, dir, pre { margin-top: 1em; margin-bottom: 1em; }
blockquote, figure { margin-left: 40px; margin-right: 40px; }
dd { margin-left: 40px; }
h1 { font-size: 2em; margin-top: 0.67em; margin-bottom: 0.67em; font-weight: bold; }
h2 { font-size: 1.5em; margin-top: 0.83em; margin-bottom: 0.83em; font-weight: bold; }
h3 { font-size: 1.17em; margin-top: 1em; margin-bottom: 1em; font-weight: bold; }
h4 { margin-top: 1.33em; margin-bottom: 1.33em; font-weight: bold; }
h5 { font-size: 0.83em; margin-top: 1.67em; margin-bottom: 1.67em; font-weight: bold; }
h6 { font-size: 0.67em; margin-top: 2.33em; margin-bottom: 2.33em; font-weight: bold; }
b, strong, th, dt { font-weight: bold; }
i, cite, em, var, dfn, address { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
small { font-size: smaller; }
big { font-size: larger; }
sub { vertical-align: sub; font-size: smaller; }
sup { vertical-align: super; font-size: smaller; }
center { text-align: center; }
pre, code, kbd, samp, tt, listing, xmp, plaintext { font-family: monospace; }
pre, listing, xmp, plaintext { white-space: pre; }
textarea { white-space: pre-wrap; }
nobr { white-space: nowrap; }
a[href] { color: #0000ee; text-decoration: underline; cursor: pointer; }
hr { border-style: inset; border-width: 1px; border-color: #c0c0c0; margin-top: 0.5em; margin-bottom: 0.5em; }
ul, ol, menu, dir { padding-left: 40px; }
ul, menu, dir { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul, ol ul { list-style-type: circle; }
ul ul ul, ol ul ul, ul ol ul { list-style-type: square; }
ul ul, ul ol, ol ol, ol ul { margin-top: 0; margin-bottom: 0; }
li { display: list-item; }
img { display: inline-block; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
caption { display: table-caption; text-align: center; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
col { display: table-column; }
colgroup { display: table-column-group; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { text-align: center; }
input, select, button, textarea { display: inline-block; border: 1px solid #999999; padding: 2px 4px;
  font-size: 13px; background-color: #ffffff; }
input { width: 150px; height: 1.2em; }
button { background-color: #eeeeee; }
textarea { width: 180px; height: 3.6em; }
input[type="hidden"] { display: none; }
)css";

// The default styles a page needs. The engine tries every default rule on every element, and
// most rules name elements a page does not have (frames, forms, definition lists...): a page gets
// the rules whose every named element it has, parsed once per set of rules and kept for the next
// page with the same set. Rules naming an element a page lacks can never match there, so the page
// looks as it would under all of them.
//
// The engine also parses a matching rule's declarations again for every element it matches, so
// the rules for an element name alone ("p", "td") go as one rule per name with their declarations
// in order: one parse per element instead of one per rule. They all weigh the same, and a later
// declaration wins within a rule as it did between rules; every other selector weighs more, so
// it still wins over them wherever it comes.
class DefaultStyles {
 public:
  DefaultStyles() {
    const std::string_view sheet(kDefaultStyleSheet);
    std::size_t at = 0;
    while (true) {
      const std::size_t open = sheet.find('{', at);
      if (open == std::string_view::npos) break;
      const std::size_t close = sheet.find('}', open);
      Rule rule;
      rule.declarations = text::trim(std::string(sheet.substr(open + 1, close - open - 1)));
      if (!rule.declarations.empty() && rule.declarations.back() != ';') rule.declarations += ';';
      const std::string_view selectors = sheet.substr(at, open - at);
      for (std::size_t from = 0; from <= selectors.size();) {
        std::size_t comma = selectors.find(',', from);
        if (comma == std::string_view::npos) comma = selectors.size();
        Selector selector;
        selector.text = text::trim(std::string(selectors.substr(from, comma - from)));
        for (const auto& name : elementsNamed(selector.text)) {
          const auto [it, added] = names_.emplace(name, names_.size());
          if (added) nameOf_.push_back(name);
          selector.elements.push_back(it->second);
        }
        selector.nameOnly = selector.elements.size() == 1 && selector.text == nameOf_[selector.elements[0]];
        rule.selectors.push_back(std::move(selector));
        from = comma + 1;
      }
      rules_.push_back(std::move(rule));
      at = close + 1;
    }
  }

  // The parsed default styles for a page of `html`.
  std::shared_ptr<litehtml::context> forPage(std::string_view html) {
    const std::string key = elementsIn(html);
    auto& context = contexts_[key];
    if (!context) {
      if (contexts_.size() > kMaxContexts) {
        // Pages keep their own; the next ones parse again.
        contexts_.clear();
        return forPage(html);
      }
      context = std::make_shared<litehtml::context>();
      context->load_master_stylesheet(sheetFor(key).c_str());
    }
    return context;
  }

 private:
  struct Selector {
    std::string text;
    std::vector<std::size_t> elements;  // every element the selector's parts name
    bool nameOnly = false;              // an element name and nothing else
  };
  struct Rule {
    std::vector<Selector> selectors;
    std::string declarations;  // without braces, each ending in ';'
  };
  std::vector<Rule> rules_;
  // Every element name the rules use, numbered.
  std::unordered_map<std::string, std::size_t> names_;
  std::vector<std::string> nameOf_;
  std::map<std::string, std::shared_ptr<litehtml::context>> contexts_;
  static constexpr std::size_t kMaxContexts = 64;

  // The rules' selectors whose every element is in `present` (one '1' per name number): one
  // rule for each element name alone, then the other selectors in their rules' order.
  std::string sheetFor(const std::string& present) const {
    std::vector<std::string> byName(nameOf_.size());
    std::string others;
    for (const auto& rule : rules_) {
      std::string selectors;
      for (const auto& selector : rule.selectors) {
        const bool kept = std::all_of(selector.elements.begin(), selector.elements.end(),
                                      [&](std::size_t name) { return present[name] == '1'; });
        if (!kept) continue;
        if (selector.nameOnly) {
          byName[selector.elements[0]] += ' ' + rule.declarations;
          continue;
        }
        if (!selectors.empty()) selectors += ", ";
        selectors += selector.text;
      }
      if (!selectors.empty()) others += selectors + " { " + rule.declarations + " }\n";
    }
    std::string sheet;
    for (std::size_t name = 0; name < byName.size(); ++name) {
      if (!byName[name].empty()) sheet += nameOf_[name] + " {" + byName[name] + " }\n";
    }
    return sheet + others;
  }

  static bool isNameCharacter(char c) { return g_ascii_isalnum(c) || c == '-'; }

  // "ul ol > li[type]" names ul, ol and li; "[hidden]" names none.
  static std::vector<std::string> elementsNamed(std::string_view selector) {
    std::vector<std::string> names;
    bool start = true;
    for (std::size_t i = 0; i < selector.size();) {
      const char c = selector[i];
      if (c == '[') {
        const std::size_t end = selector.find(']', i);
        i = end == std::string_view::npos ? selector.size() : end + 1;
        start = false;
      } else if (c == ' ' || c == '\n' || c == '>' || c == '+' || c == '~') {
        start = true;
        ++i;
      } else if (start && g_ascii_isalpha(c)) {
        std::size_t end = i;
        while (end < selector.size() && isNameCharacter(selector[end])) ++end;
        names.push_back(lowered(selector.substr(i, end - i)));
        i = end;
        start = false;
      } else {
        start = false;
        ++i;
      }
    }
    return names;
  }

  static std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = g_ascii_tolower(c);
    return out;
  }

  void mark(std::string& present, const std::string& name) const {
    auto it = names_.find(name);
    if (it != names_.end()) present[it->second] = '1';
  }

  // Which of the rules' elements the page's markup could open, one '1' per name number: each "<"
  // followed by a letter starts one, lower case, as the parser reads them. Names too many (inside
  // comments or scripts) cost only time, a name missing would cost an element its look: the
  // elements the parser makes without a tag of their own are always in.
  std::string elementsIn(std::string_view html) const {
    std::string present(names_.size(), '0');
    for (const char* name : {"html", "head", "body", "tbody", "tr", "colgroup", "p", "br", "img"}) mark(present, name);
    std::string name;
    for (std::size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
      if (at + 1 >= html.size() || !g_ascii_isalpha(html[at + 1])) continue;
      std::size_t end = at + 1;
      while (end < html.size() && !g_ascii_isspace(html[end]) && html[end] != '/' && html[end] != '>' && html[end] != '\0') ++end;
      name.assign(html.substr(at + 1, end - at - 1));
      for (char& c : name) c = g_ascii_tolower(c);
      mark(present, name);
      // An old search field the parser turns into a form of its own.
      if (name == "isindex") {
        for (const char* part : {"form", "hr", "label", "input"}) mark(present, part);
      }
    }
    return present;
  }
};

std::shared_ptr<litehtml::context> defaultStylesFor(std::string_view html) {
  thread_local DefaultStyles styles;
  return styles.forPage(html);
}

constexpr int kDefaultFontSize = 16;

Color colorOf(const litehtml::web_color& c) { return Color{c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0}; }

Rect rectOf(const litehtml::position& p) { return Rect(p.x, p.y, p.width, p.height); }

bool isWideCharacter(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0x2018 && c <= 0x201D) || c == 0x2026 || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

bool isClosingPunctuation(char32_t c) {
  static constexpr std::u32string_view kClosing = U"\u3001\u3002\uFF0C\uFF0E\uFF1A\uFF1B\uFF01\uFF1F\uFF09\u300D\u300F\u300B\u3009\u3011\u201D\u2019\uFF5D\u3015\u2026";
  return kClosing.find(c) != std::u32string_view::npos;
}

bool isOpeningPunctuation(char32_t c) {
  static constexpr std::u32string_view kOpening = U"\uFF08\u300C\u300E\u300A\u3008\u3010\u201C\u2018\uFF5B\u3014";
  return kOpening.find(c) != std::u32string_view::npos;
}

// The parser decodes character references itself, and an overflowing one such as
// "&#xD9999999999999999;" comes out as bytes that are not UTF-8, though the page we handed it was.
void setLayoutText(PangoLayout* layout, const char* text) {
  if (g_utf8_validate(text, -1, nullptr)) {
    pango_layout_set_text(layout, text, -1);
  } else {
    pango_layout_set_text(layout, text::validUtf8(text).c_str(), -1);
  }
}

// A word's glyphs in one font, placed from the word's top-left corner in points.
struct GlyphRun {
  cairo_scaled_font_t* font = nullptr;
  std::vector<cairo_glyph_t> glyphs;
};

// One face at one size, weight and style, shared by every page this thread lays out: pages ask
// for the same few faces and measure and draw the same words (every CJK character is one) over
// and over, and shaping is the cost. A word's width and its shaped glyphs are kept, so a page
// shaped once is not shaped again for its next layout, its next frame or the next page.
struct WebFace {
  PangoFontDescription* description = nullptr;
  PangoLayout* measuring = nullptr;
  litehtml::font_metrics metrics;
  double lineThickness = 1;
  struct Word {
    int width = -1;
    bool shaped = false;
    // Set only for a word Pango must draw itself (glyphs no font has, which it draws as boxes).
    PangoLayout* layout = nullptr;
    std::vector<GlyphRun> runs;
    double baseline = 0;
  };
  std::unordered_map<std::string, Word> words;
  std::size_t shapedWords = 0;

  WebFace() = default;
  WebFace(const WebFace&) = delete;
  WebFace& operator=(const WebFace&) = delete;
  ~WebFace() {
    forget();
    if (measuring) g_object_unref(measuring);
    if (description) pango_font_description_free(description);
  }
  void forget() {
    for (auto& [text, word] : words) {
      if (word.layout) g_object_unref(word.layout);
      for (auto& run : word.runs) cairo_scaled_font_destroy(run.font);
    }
    words.clear();
    shapedWords = 0;
  }

  Word& word(const char* text) {
    if (words.size() >= kMaxCachedWords || shapedWords >= kMaxCachedShapes) {
      auto it = words.find(text);
      if (it != words.end()) return it->second;
      forget();
    }
    return words[text];
  }

  int width(const char* text) {
    Word& w = word(text);
    if (w.width < 0) {
      setLayoutText(measuring, text);
      PangoRectangle logical;
      pango_layout_get_extents(measuring, nullptr, &logical);
      w.width = int(std::ceil(logical.width / double(PANGO_SCALE)));
    }
    return w.width;
  }

  // The word shaped for drawing, with its baseline in points.
  const Word& shaped(const char* text) {
    Word& w = word(text);
    if (w.shaped) return w;
    w.shaped = true;
    ++shapedWords;
    PangoLayout* layout = pango_layout_new(fontsystem::threadContext());
    pango_layout_set_font_description(layout, description);
    setLayoutText(layout, text);
    w.baseline = pango_layout_get_baseline(layout) / double(PANGO_SCALE);
    if (!takeGlyphs(layout, w)) {
      for (auto& run : w.runs) cairo_scaled_font_destroy(run.font);
      w.runs.clear();
      w.layout = layout;
      return w;
    }
    g_object_unref(layout);
    return w;
  }

  // The glyphs of a one-line word as Pango's renderer would place them, so that a page's text
  // goes to Cairo in a few long runs instead of one layout per word. False when some glyph needs
  // more than a font's glyph (a missing character's box).
  static bool takeGlyphs(PangoLayout* layout, Word& w) {
    if (pango_layout_get_line_count(layout) != 1) return false;
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    int x = 0;
    for (GSList* item = line->runs; item; item = item->next) {
      auto* run = static_cast<PangoGlyphItem*>(item->data);
      cairo_scaled_font_t* font = run->item->analysis.font && PANGO_IS_CAIRO_FONT(run->item->analysis.font)
                                      ? pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font))
                                      : nullptr;
      if (!font || cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) return false;
      GlyphRun out;
      out.font = cairo_scaled_font_reference(font);
      for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
        const PangoGlyphInfo& glyph = run->glyphs->glyphs[i];
        if (glyph.glyph != PANGO_GLYPH_EMPTY) {
          if (glyph.glyph & PANGO_GLYPH_UNKNOWN_FLAG) {
            w.runs.push_back(std::move(out));
            return false;
          }
          out.glyphs.push_back({glyph.glyph, (x + glyph.geometry.x_offset) / double(PANGO_SCALE),
                                w.baseline + glyph.geometry.y_offset / double(PANGO_SCALE)});
        }
        x += glyph.geometry.width;
      }
      w.runs.push_back(std::move(out));
    }
    return true;
  }

  static constexpr std::size_t kMaxCachedWords = 50000;
  static constexpr std::size_t kMaxCachedShapes = 20000;
};

// The faces of this thread by description.
WebFace& webFace(const std::string& family, int size, int weight, bool italic) {
  thread_local std::unordered_map<std::string, std::unique_ptr<WebFace>> faces;
  const std::string key = family + '\n' + std::to_string(size) + '\n' + std::to_string(weight) + (italic ? "i" : "");
  auto& face = faces[key];
  if (face) return *face;
  face = std::make_unique<WebFace>();
  face->description = pango_font_description_new();
  pango_font_description_set_family(face->description, family.c_str());
  pango_font_description_set_weight(face->description, static_cast<PangoWeight>(weight));
  pango_font_description_set_style(face->description, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_absolute_size(face->description, size * double(PANGO_SCALE));
  face->measuring = pango_layout_new(fontsystem::threadContext());
  pango_layout_set_font_description(face->measuring, face->description);

  PangoFontMetrics* metrics = pango_context_get_metrics(fontsystem::threadContext(), face->description, nullptr);
  const double ascent = pango_font_metrics_get_ascent(metrics) / double(PANGO_SCALE);
  const double descent = pango_font_metrics_get_descent(metrics) / double(PANGO_SCALE);
  face->lineThickness = std::max(1.0, pango_font_metrics_get_underline_thickness(metrics) / double(PANGO_SCALE));
  pango_font_metrics_unref(metrics);
  pango_layout_set_text(face->measuring, "x", 1);
  PangoRectangle ink;
  pango_layout_get_pixel_extents(face->measuring, &ink, nullptr);
  face->metrics.ascent = int(std::ceil(ascent));
  face->metrics.descent = int(std::ceil(descent));
  face->metrics.height = face->metrics.ascent + face->metrics.descent;
  face->metrics.x_height = std::max(1, ink.height);
  return *face;
}

// One font the engine asked for: a shared face and the page's decoration of it.
struct WebFont {
  WebFace* face = nullptr;
  litehtml::font_metrics metrics;
  unsigned decoration = 0;
};

// CSS family lists ("'PingFang SC', Helvetica, sans-serif") as Pango takes them.
std::string pangoFamilies(const std::string& css) {
  std::string out;
  for (char c : css) {
    if (c == '"' || c == '\'') continue;
    out += c;
  }
  out = text::trim(out);
  return out.empty() ? std::string(Font::systemFamily()) : out;
}

std::string listMarkerText(const litehtml::list_marker& marker) {
  const int n = marker.index;
  switch (marker.marker_type) {
    case litehtml::list_style_type_lower_alpha:
    case litehtml::list_style_type_lower_latin:
    case litehtml::list_style_type_upper_alpha:
    case litehtml::list_style_type_upper_latin: {
      const bool upper = marker.marker_type == litehtml::list_style_type_upper_alpha ||
                         marker.marker_type == litehtml::list_style_type_upper_latin;
      std::string letters;
      for (int v = std::max(1, n); v > 0; v = (v - 1) / 26) {
        letters.insert(letters.begin(), char((upper ? 'A' : 'a') + (v - 1) % 26));
      }
      return letters + ".";
    }
    case litehtml::list_style_type_decimal_leading_zero:
      return (n < 10 && n >= 0 ? "0" : "") + std::to_string(n) + ".";
    default:
      return std::to_string(n) + ".";
  }
}

// Pictures as pages draw them: at the device pixels of their box, and without alpha when they
// have none. A page draws its pictures again at every frame and at every opening (the picture
// cache hands the same picture back), and scaling and blending them each time was the cost; a
// picture kept this way is a plain copy. Kept while the picture lives, within a memory budget.
class DevicePictures {
 public:
  DevicePictures() = default;
  DevicePictures(const DevicePictures&) = delete;
  DevicePictures& operator=(const DevicePictures&) = delete;
  ~DevicePictures() {
    for (auto& entry : entries_) cairo_surface_destroy(entry.surface);
  }

  // `image` at `width` x `height` pixels; null when it is too big to keep. Valid until the next call.
  cairo_surface_t* get(const ImagePtr& image, int width, int height) {
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
    if (bytes > kMaxBytes / 4) return nullptr;
    ++clock_;
    for (auto& entry : entries_) {
      if (entry.width == width && entry.height == height && !entry.image.owner_before(image) &&
          !image.owner_before(entry.image) && !entry.image.expired()) {
        entry.used = clock_;
        return entry.surface;
      }
    }
    makeRoom(bytes);
    cairo_surface_t* surface =
        cairo_image_surface_create(image->hasAlpha() ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      return nullptr;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, double(width) / image->pixelWidth(), double(height) / image->pixelHeight());
    cairo_set_source_surface(cr, image->cairoSurface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    entries_.push_back({image, width, height, surface, bytes, clock_});
    bytes_ += bytes;
    return surface;
  }

 private:
  struct Entry {
    std::weak_ptr<const Image> image;
    int width, height;
    cairo_surface_t* surface;
    std::size_t bytes;
    std::uint64_t used;
  };
  std::vector<Entry> entries_;
  std::size_t bytes_ = 0;
  std::uint64_t clock_ = 0;
  static constexpr std::size_t kMaxBytes = std::size_t(32) << 20;
  static constexpr std::size_t kMaxEntries = 64;

  void makeRoom(std::size_t bytes) {
    auto drop = [&](std::size_t i) {
      bytes_ -= entries_[i].bytes;
      cairo_surface_destroy(entries_[i].surface);
      entries_.erase(entries_.begin() + std::ptrdiff_t(i));
    };
    for (std::size_t i = entries_.size(); i-- > 0;) {
      if (entries_[i].image.expired()) drop(i);
    }
    while (!entries_.empty() && (bytes_ + bytes > kMaxBytes || entries_.size() >= kMaxEntries)) {
      std::size_t oldest = 0;
      for (std::size_t i = 1; i < entries_.size(); ++i) {
        if (entries_[i].used < entries_[oldest].used) oldest = i;
      }
      drop(oldest);
    }
  }
};

// Draws `image` into `box` (user space) as a copy of device pixels, when the box sits on whole
// pixels of a target that is only scaled and moved; false when it does not.
bool drawAtDevicePixels(Context& ctx, const ImagePtr& image, const Rect& box) {
  cairo_t* cr = ctx.cairo();
  if (image->orientation() != ImageOrientation::Up || ctx.alpha() < 1 || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) {
    return false;
  }
  double scaleX = 1, scaleY = 1;
  cairo_surface_get_device_scale(cairo_get_group_target(cr), &scaleX, &scaleY);
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (scaleX != 1 || scaleY != 1 || m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0) return false;
  double x0 = box.x(), y0 = box.y(), x1 = box.maxX(), y1 = box.maxY();
  cairo_user_to_device(cr, &x0, &y0);
  cairo_user_to_device(cr, &x1, &y1);
  const double left = std::round(x0), top = std::round(y0), right = std::round(x1), bottom = std::round(y1);
  constexpr double kSnap = 1e-6;
  if (std::abs(x0 - left) > kSnap || std::abs(y0 - top) > kSnap || std::abs(x1 - right) > kSnap ||
      std::abs(y1 - bottom) > kSnap || right - left < 1 || bottom - top < 1 || right - left > 8192 ||
      bottom - top > 8192) {
    return false;
  }
  thread_local DevicePictures pictures;
  cairo_surface_t* surface = pictures.get(image, int(right - left), int(bottom - top));
  if (!surface) return false;
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_source_surface(cr, surface, left, top);
  cairo_new_path(cr);
  cairo_rectangle(cr, left, top, right - left, bottom - top);
  cairo_fill(cr);
  cairo_restore(cr);
  return true;
}

// Declaration blocks as the engine parses them, by their text and the address they came from.
// The engine parses a rule's declarations again for every element the rule matches, on every
// page, and the blocks repeat: the default styles' are the same for every page, and a site's
// pages share their style sheet. A block parsed once is merged into the next element's style
// instead, which is what parsing it there would give. A block that uses custom properties
// ("var(") depends on the element and is parsed there every time.
const litehtml::style* parsedDeclarations(const litehtml::tstring& text, const litehtml::tstring& baseurl) {
  static constexpr std::size_t kMaxText = 1024, kMaxBlocks = 1024;
  if (text.size() > kMaxText || text.find("var(") != std::string::npos) return nullptr;
  thread_local std::unordered_map<std::string, litehtml::style> blocks;
  std::string key = std::to_string(text.size()) + ':' + text + baseurl;
  auto it = blocks.find(key);
  if (it != blocks.end()) return &it->second;
  if (blocks.size() >= kMaxBlocks) blocks.clear();
  litehtml::style& parsed = blocks[std::move(key)];
  parsed.add(text.c_str(), baseurl.c_str(), nullptr);
  return &parsed;
}

// An element whose matched rules are merged from parsed blocks.
template <class Element>
class StyledElement : public Element {
 public:
  using Element::Element;

  void add_style(const litehtml::tstring& style, const litehtml::tstring& baseurl) override {
    if (const litehtml::style* parsed = parsedDeclarations(style, baseurl)) {
      this->m_style.combine(*parsed);
    } else {
      Element::add_style(style, baseurl);
    }
  }
};

// An element of a page's head. The engine works out every style of every element (sizes,
// margins, borders, fonts, backgrounds) whether it shows or not, and a head shows nothing: one of
// these works out that it does not show and no more, unless the page's styles show it after all.
template <class Element>
class HeadElement final : public StyledElement<Element> {
 public:
  using StyledElement<Element>::StyledElement;

  void parse_styles(bool is_reparse) override {
    const char* display = this->get_style_property("display", false, "inline");
    if (display && g_ascii_strcasecmp(display, "none") == 0) {
      this->m_display = litehtml::display_none;
    } else {
      StyledElement<Element>::parse_styles(is_reparse);
    }
  }
};

template <class Kind>
std::shared_ptr<litehtml::element> makeElement(const std::shared_ptr<litehtml::document>& doc) {
  return std::make_shared<Kind>(doc);
}

// The page's elements of the kinds the engine would make for their tags; null for those it makes
// itself (list items, style sheets, scripts).
std::shared_ptr<litehtml::element> pageElement(std::string_view tag, const std::shared_ptr<litehtml::document>& doc) {
  using namespace litehtml;
  using Make = std::shared_ptr<element> (*)(const std::shared_ptr<document>&);
  static const std::unordered_map<std::string_view, Make> kinds = {
      {"head", makeElement<HeadElement<html_tag>>},   {"meta", makeElement<HeadElement<html_tag>>},
      {"title", makeElement<HeadElement<el_title>>},  {"link", makeElement<HeadElement<el_link>>},
      {"base", makeElement<HeadElement<el_base>>},    {"br", makeElement<StyledElement<el_break>>},
      {"p", makeElement<StyledElement<el_para>>},     {"img", makeElement<StyledElement<el_image>>},
      {"table", makeElement<StyledElement<el_table>>}, {"td", makeElement<StyledElement<el_td>>},
      {"th", makeElement<StyledElement<el_td>>},      {"a", makeElement<StyledElement<el_anchor>>},
      {"tr", makeElement<StyledElement<el_tr>>},      {"body", makeElement<StyledElement<el_body>>},
      {"div", makeElement<StyledElement<el_div>>},    {"font", makeElement<StyledElement<el_font>>},
      {"li", nullptr},                                {"style", nullptr},
      {"script", nullptr},
  };
  const auto it = kinds.find(tag);
  if (it == kinds.end()) return makeElement<StyledElement<html_tag>>(doc);
  return it->second ? it->second(doc) : nullptr;
}

}  // namespace

// The engine's window on kit: fonts and text through Pango, drawing through the Context passed as
// the engine's drawing handle, pictures from what the owner handed over.
class WebPageContainer final : public litehtml::document_container {
 public:
  explicit WebPageContainer(std::string url) : url_(std::move(url)), baseUrl_(url_) {}
  ~WebPageContainer() {
    if (pending_.font) cairo_scaled_font_destroy(pending_.font);
  }
  WebPageContainer(const WebPageContainer&) = delete;
  WebPageContainer& operator=(const WebPageContainer&) = delete;

  std::string url_;
  std::string baseUrl_;
  std::string title_;
  bool hasScripts_ = false;
  // The sheets handed to the page, while the engine parses it: it asks for them only then.
  const WebPage::StyleSheets* styleSheets_ = nullptr;
  std::set<std::string> importedStyleSheets_;
  std::vector<std::string> missingStyleSheets_;
  std::vector<std::string> imageUrls_;
  std::map<std::string, ImagePtr> images_;
  // Pictures whose size a layout needed while it was unknown.
  std::set<std::string> sizeWanted_;
  std::vector<std::unique_ptr<WebFont>> fonts_;
  Size viewport_{375, 667};
  std::string clickedLink_;

  struct Clip {
    Rect rect;
    double radius;
  };
  std::vector<Clip> clips_;

  // The engine names each picture again at every layout and frame.
  std::string resolve(const char* src, const char* base) const {
    const std::string href = src ? src : "";
    std::string key;
    if (href.size() <= kMaxResolvedKey) {
      key = href + '\n' + (base ? base : "");
      auto it = resolved_.find(key);
      if (it != resolved_.end()) return it->second;
    }
    const std::string from = base && *base ? resolveUrl(baseUrl_, base) : baseUrl_;
    std::string url = urlScheme(href) == "data" ? text::trim(href) : resolveUrl(from, href);
    if (!key.empty()) resolved_.emplace(std::move(key), url);
    return url;
  }
  // Addresses resolved against the current base, by address and base as the engine gave them.
  // Long ones (pictures inside data addresses) are not worth keeping twice.
  mutable std::unordered_map<std::string, std::string> resolved_;
  static constexpr std::size_t kMaxResolvedKey = 2048;

  static Context& contextOf(litehtml::uint_ptr hdc) { return *reinterpret_cast<Context*>(hdc); }

  // Every drawing call starts from the clips the engine has set.
  void beginDrawing(Context& ctx) {
    ctx.save();
    for (const auto& clip : clips_) {
      if (clip.radius > 0) {
        ctx.clipToPath(Path::roundedRect(clip.rect, clip.radius));
      } else {
        ctx.clipToRect(clip.rect);
      }
    }
  }

  // --- fonts and text
  litehtml::uint_ptr create_font(const char* faceName, int size, int weight, litehtml::font_style italic,
                                 unsigned int decoration, litehtml::font_metrics* fm) override {
    auto font = std::make_unique<WebFont>();
    font->face = &webFace(pangoFamilies(faceName ? faceName : ""), std::max(1, size), std::clamp(weight, 100, 1000),
                          italic == litehtml::fontStyleItalic);
    font->metrics = font->face->metrics;
    font->decoration = decoration;
    font->metrics.draw_spaces = decoration != litehtml::font_decoration_none;
    if (fm) *fm = font->metrics;
    fonts_.push_back(std::move(font));
    return reinterpret_cast<litehtml::uint_ptr>(fonts_.back().get());
  }

  void delete_font(litehtml::uint_ptr handle) override {
    auto* font = reinterpret_cast<WebFont*>(handle);
    std::erase_if(fonts_, [font](const auto& f) { return f.get() == font; });
  }

  int text_width(const char* text, litehtml::uint_ptr handle) override {
    auto* font = reinterpret_cast<WebFont*>(handle);
    if (!font || !text) return 0;
    return font->face->width(text);
  }

  void draw_text(litehtml::uint_ptr hdc, const char* text, litehtml::uint_ptr handle, litehtml::web_color color,
                 const litehtml::position& pos) override {
    auto* font = reinterpret_cast<WebFont*>(handle);
    if (!font || !text) return;
    Context& ctx = contextOf(hdc);
    const Color c = colorOf(color);
    const WebFace::Word& word = font->face->shaped(text);
    const double baseline = pos.y + font->metrics.ascent;
    const Point origin(pos.x, baseline - word.baseline);
    if (word.layout) {
      flushPending();
      beginDrawing(ctx);
      cairo_t* cr = ctx.cairo();
      cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * ctx.alpha());
      cairo_move_to(cr, origin.x, origin.y);
      pango_cairo_show_layout(cr, word.layout);
      ctx.restore();
    } else {
      for (const auto& run : word.runs) queueGlyphs(ctx, run, origin, baseline, c);
    }
    const unsigned lines = font->decoration & (litehtml::font_decoration_underline | litehtml::font_decoration_linethrough |
                                               litehtml::font_decoration_overline);
    if (!lines) return;
    flushPending();
    beginDrawing(ctx);
    const double thickness = font->face->lineThickness;
    auto line = [&](double y) { ctx.fillRect(Rect(pos.x, y, pos.width, thickness), c); };
    if (font->decoration & litehtml::font_decoration_underline) line(baseline + thickness);
    if (font->decoration & litehtml::font_decoration_linethrough) line(baseline - font->metrics.x_height / 2.0);
    if (font->decoration & litehtml::font_decoration_overline) line(pos.y);
    ctx.restore();
  }

  // Drawing held back to go to Cairo in one call: consecutive words on one line in one font and
  // colour, or consecutive border edges in one opaque colour, under the same clips. Anything else
  // drawn, or a clip set or lifted, sends it first. Lines go one call each because Cairo takes
  // glyphs inside the box of those before them for overlapping ones, and a second line inside the
  // box of the first costs it a mask the size of the paragraph.
  struct Pending {
    Context* context = nullptr;
    cairo_scaled_font_t* font = nullptr;  // with `glyphs`
    double baseline = 0;                  // of `glyphs`, in page coordinates
    Color color;
    std::vector<cairo_glyph_t> glyphs;
    std::vector<Rect> rects;
  };
  Pending pending_;

  void queueGlyphs(Context& ctx, const GlyphRun& run, Point origin, double baseline, const Color& color) {
    if (pending_.context != &ctx || pending_.font != run.font || !(pending_.color == color) ||
        pending_.baseline != baseline) {
      flushPending();
      pending_.context = &ctx;
      pending_.font = cairo_scaled_font_reference(run.font);
      pending_.color = color;
      pending_.baseline = baseline;
    }
    for (const auto& glyph : run.glyphs) pending_.glyphs.push_back({glyph.index, glyph.x + origin.x, glyph.y + origin.y});
  }

  // Opaque edges that overlap cover the same pixels filled once as filled twice.
  void queueRect(Context& ctx, const Rect& rect, const Color& color) {
    if (pending_.context != &ctx || pending_.font || !(pending_.color == color)) {
      flushPending();
      pending_.context = &ctx;
      pending_.color = color;
    }
    pending_.rects.push_back(rect);
  }

  void flushPending() {
    if (!pending_.context) return;
    Context& ctx = *pending_.context;
    const Color& c = pending_.color;
    if (!pending_.glyphs.empty() || !pending_.rects.empty()) {
      beginDrawing(ctx);
      cairo_t* cr = ctx.cairo();
      cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * ctx.alpha());
      if (pending_.font) {
        cairo_set_scaled_font(cr, pending_.font);
        cairo_show_glyphs(cr, pending_.glyphs.data(), int(pending_.glyphs.size()));
      } else {
        cairo_new_path(cr);
        for (const auto& r : pending_.rects) cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
        cairo_fill(cr);
      }
      ctx.restore();
    }
    pending_.glyphs.clear();
    pending_.rects.clear();
    if (pending_.font) cairo_scaled_font_destroy(pending_.font);
    pending_.font = nullptr;
    pending_.context = nullptr;
  }

  int pt_to_px(int pt) const override { return int(std::lround(pt * 4.0 / 3.0)); }
  int get_default_font_size() const override { return kDefaultFontSize; }
  const char* get_default_font_name() const override { return Font::systemFamily(); }

  void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override {
    gchar* changed = nullptr;
    switch (tt) {
      case litehtml::text_transform_uppercase: changed = g_utf8_strup(text.c_str(), -1); break;
      case litehtml::text_transform_lowercase: changed = g_utf8_strdown(text.c_str(), -1); break;
      case litehtml::text_transform_capitalize:
        if (!text.empty() && std::islower(static_cast<unsigned char>(text[0]))) {
          text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        }
        return;
      case litehtml::text_transform_none: return;
    }
    if (changed) {
      text = changed;
      g_free(changed);
    }
  }

  // Words break at spaces, and CJK text between any two of its characters, except that closing
  // punctuation stays with the character before it and opening punctuation with the one after.
  void split_text(const char* text, const std::function<void(const char*)>& onWord,
                  const std::function<void(const char*)>& onSpace) override {
    const std::string_view s(text ? text : "");
    std::string word;
    bool afterWide = false, afterOpening = false;
    auto flush = [&] {
      if (!word.empty()) onWord(word.c_str());
      word.clear();
    };
    std::size_t i = 0;
    while (i < s.size()) {
      const gunichar c = g_utf8_get_char_validated(s.data() + i, gssize(s.size() - i));
      std::size_t length = 1;
      if (c != gunichar(-1) && c != gunichar(-2)) {
        length = std::size_t(g_utf8_next_char(s.data() + i) - (s.data() + i));
      }
      const std::string_view piece = s.substr(i, length);
      i += length;
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
        flush();
        onSpace(std::string(piece).c_str());
        afterWide = afterOpening = false;
      } else if (isWideCharacter(c)) {
        if (!isClosingPunctuation(c) && !afterOpening) flush();
        word += piece;
        afterWide = true;
        afterOpening = isOpeningPunctuation(c);
      } else {
        if (afterWide && !afterOpening) flush();
        word += piece;
        afterWide = afterOpening = false;
      }
    }
    flush();
  }

  // --- boxes
  void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override {
    Context& ctx = contextOf(hdc);
    flushPending();
    if (!marker.image.empty()) {
      if (auto image = loaded(resolve(marker.image.c_str(), marker.baseurl))) {
        beginDrawing(ctx);
        ctx.drawImage(image, rectOf(marker.pos));
        ctx.restore();
        return;
      }
    }
    const Rect box = rectOf(marker.pos);
    const Color color = colorOf(marker.color);
    beginDrawing(ctx);
    switch (marker.marker_type) {
      case litehtml::list_style_type_none: break;
      case litehtml::list_style_type_circle:
        ctx.strokePath(Path::ellipse(box.insetBy(0.5, 0.5)), color, 1);
        break;
      case litehtml::list_style_type_disc: ctx.fillPath(Path::ellipse(box), color); break;
      case litehtml::list_style_type_square: ctx.fillRect(box, color); break;
      default:
        if (marker.font) {
          ctx.restore();
          const std::string label = listMarkerText(marker);
          auto* font = reinterpret_cast<WebFont*>(marker.font);
          const int width = text_width(label.c_str(), marker.font);
          litehtml::position at(marker.pos.x - width + marker.pos.width / 2, marker.pos.y, width,
                                font->metrics.height);
          // The marker box sits on the baseline; the number's baseline goes there too.
          at.y = marker.pos.y + marker.pos.height - font->metrics.ascent;
          const unsigned decoration = font->decoration;
          font->decoration = 0;
          draw_text(hdc, label.c_str(), marker.font, marker.color, at);
          font->decoration = decoration;
          return;
        }
        break;
    }
    ctx.restore();
  }

  void load_image(const char* src, const char* baseurl, bool) override {
    const std::string url = resolve(src, baseurl);
    if (url.empty()) return;
    if (std::find(imageUrls_.begin(), imageUrls_.end(), url) == imageUrls_.end()) imageUrls_.push_back(url);
  }

  ImagePtr loaded(const std::string& url) const {
    auto it = images_.find(url);
    return it == images_.end() ? nullptr : it->second;
  }

  void get_image_size(const char* src, const char* baseurl, litehtml::size& sz) override {
    const std::string url = resolve(src, baseurl);
    auto it = images_.find(url);
    if (it == images_.end() || !it->second) {
      if (it == images_.end()) sizeWanted_.insert(url);
      sz.width = sz.height = 0;
      return;
    }
    const Size size = it->second->size();
    sz.width = int(std::lround(size.width));
    sz.height = int(std::lround(size.height));
  }

  void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override {
    Context& ctx = contextOf(hdc);
    flushPending();
    beginDrawing(ctx);
    const Rect clip = rectOf(bg.clip_box);
    const double radius = bg.border_radius.top_left_x;
    if (radius > 0) {
      ctx.clipToPath(Path::roundedRect(clip, radius));
    } else if (!bg.image.empty()) {
      ctx.clipToRect(clip);
    }
    if (bg.color.alpha > 0) ctx.fillRect(clip, colorOf(bg.color));
    if (!bg.image.empty()) {
      if (auto image = loaded(resolve(bg.image.c_str(), bg.baseurl.c_str()))) drawPicture(ctx, image, bg);
    }
    ctx.restore();
  }

  static void drawPicture(Context& ctx, const ImagePtr& picture, const litehtml::background_paint& bg) {
    const Image& image = *picture;
    const Size natural = image.size();
    const double w = bg.image_size.width > 0 ? bg.image_size.width : natural.width;
    const double h = bg.image_size.height > 0 ? bg.image_size.height : natural.height;
    if (w <= 0 || h <= 0) return;
    // The engine gives the picture's position in page coordinates already.
    const Rect first(bg.position_x, bg.position_y, w, h);
    if (bg.repeat == litehtml::background_repeat_no_repeat) {
      if (drawAtDevicePixels(ctx, picture, first)) return;
      // A decoded picture without alpha covers its box: copying it is what blending would give,
      // without reading what is under it (edge pixels still mix by their coverage).
      const bool copy = !image.hasAlpha() && ctx.alpha() >= 1 && cairo_get_operator(ctx.cairo()) == CAIRO_OPERATOR_OVER;
      if (copy) cairo_set_operator(ctx.cairo(), CAIRO_OPERATOR_SOURCE);
      ctx.drawImage(image, first);
      if (copy) cairo_set_operator(ctx.cairo(), CAIRO_OPERATOR_OVER);
      return;
    }
    // Tiles through a repeating pattern, so a tiny picture over a long page costs one fill.
    cairo_t* cr = ctx.cairo();
    const Rect clip = rectOf(bg.clip_box);
    cairo_save(cr);
    cairo_rectangle(cr, clip.x(), clip.y(), clip.width(), clip.height());
    cairo_clip(cr);
    if (bg.repeat == litehtml::background_repeat_repeat_x) {
      cairo_rectangle(cr, clip.x(), first.y(), clip.width(), h);
      cairo_clip(cr);
    } else if (bg.repeat == litehtml::background_repeat_repeat_y) {
      cairo_rectangle(cr, first.x(), clip.y(), w, clip.height());
      cairo_clip(cr);
    }
    cairo_translate(cr, first.x(), first.y());
    cairo_scale(cr, w / image.pixelWidth(), h / image.pixelHeight());
    cairo_set_source_surface(cr, image.cairoSurface(), 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
    cairo_paint_with_alpha(cr, ctx.alpha());
    cairo_restore(cr);
  }

  void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders, const litehtml::position& pos,
                    bool) override {
    Context& ctx = contextOf(hdc);
    auto visible = [](const litehtml::border& b) {
      return b.width > 0 && b.style != litehtml::border_style_none && b.style != litehtml::border_style_hidden;
    };
    const Rect box = rectOf(pos);
    if (borders.radius.top_left_x > 0 && visible(borders.top) && borders.top.width == borders.left.width &&
        borders.top.width == borders.right.width && borders.top.width == borders.bottom.width) {
      flushPending();
      beginDrawing(ctx);
      const double w = borders.top.width;
      ctx.strokePath(Path::roundedRect(box.insetBy(w / 2, w / 2), std::max(0.0, borders.radius.top_left_x - w / 2)),
                     colorOf(borders.top.color), w);
      ctx.restore();
      return;
    }
    const struct {
      const litehtml::border& border;
      Rect rect;
    } edges[] = {
        {borders.top, Rect(box.x(), box.y(), box.width(), borders.top.width)},
        {borders.bottom, Rect(box.x(), box.maxY() - borders.bottom.width, box.width(), borders.bottom.width)},
        {borders.left, Rect(box.x(), box.y(), borders.left.width, box.height())},
        {borders.right, Rect(box.maxX() - borders.right.width, box.y(), borders.right.width, box.height())},
    };
    const bool batch = ctx.alpha() >= 1 && cairo_get_operator(ctx.cairo()) == CAIRO_OPERATOR_OVER;
    for (const auto& edge : edges) {
      if (!visible(edge.border)) continue;
      const Color color = colorOf(edge.border.color);
      if (batch && color.a >= 1) {
        queueRect(ctx, edge.rect, color);
      } else {
        flushPending();
        beginDrawing(ctx);
        ctx.fillRect(edge.rect, color);
        ctx.restore();
      }
    }
  }

  void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radius, bool, bool) override {
    flushPending();
    clips_.push_back({rectOf(pos), double(radius.top_left_x)});
  }
  void del_clip() override {
    flushPending();
    if (!clips_.empty()) clips_.pop_back();
  }

  // --- the document around the drawing
  void set_caption(const char* caption) override { title_ = text::validUtf8(text::trim(caption ? caption : "")); }
  void set_base_url(const char* base) override {
    if (!base || !*base) return;
    baseUrl_ = resolveUrl(url_, base);
    resolved_.clear();
  }
  void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
  void on_anchor_click(const char* url, const litehtml::element::ptr&) override {
    clickedLink_ = url ? url : "";
  }
  void set_cursor(const char*) override {}

  void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl) override {
    const std::string resolved = resolve(url.c_str(), baseurl.c_str());
    const std::string* sheet = nullptr;
    if (styleSheets_) {
      auto it = styleSheets_->find(resolved);
      if (it != styleSheets_->end()) sheet = &it->second;
    }
    if (!sheet) {
      if (std::find(missingStyleSheets_.begin(), missingStyleSheets_.end(), resolved) == missingStyleSheets_.end()) {
        missingStyleSheets_.push_back(resolved);
      }
      return;
    }
    // A sheet that imports itself, or a ring of sheets, would be read again without end (the engine
    // parses each import inside the one that named it): each sheet is read once per page.
    if (!importedStyleSheets_.insert(resolved).second) return;
    text = *sheet;
    baseurl = resolved;
  }

  void get_client_rect(litehtml::position& client) const override {
    client = litehtml::position(0, 0, int(viewport_.width), int(viewport_.height));
  }

  std::shared_ptr<litehtml::element> create_element(const char* tag, const litehtml::string_map&,
                                                    const std::shared_ptr<litehtml::document>& doc) override {
    if (!tag) return nullptr;
    if (g_ascii_strcasecmp(tag, "script") == 0) hasScripts_ = true;
    return pageElement(tag, doc);
  }

  void get_media_features(litehtml::media_features& media) const override {
    media.type = litehtml::media_type_screen;
    media.width = media.device_width = int(viewport_.width);
    media.height = media.device_height = int(viewport_.height);
    media.color = 8;
    media.color_index = 0;
    media.monochrome = 0;
    media.resolution = 96;
  }

  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
    language = "zh";
    culture = "zh-CN";
  }
};

struct WebPage::Impl {
  std::shared_ptr<litehtml::context> defaultStyles;  // outlives the document made with it
  std::unique_ptr<WebPageContainer> container;
  litehtml::document::ptr document;  // after the container: goes first
  double width = -1;
  bool needsLayout = true;
  Size size;
};

WebPage::WebPage(std::string_view html, const std::string& url, const StyleSheets& styleSheets)
    : impl_(std::make_unique<Impl>()) {
  impl_->container = std::make_unique<WebPageContainer>(url);
  impl_->container->styleSheets_ = &styleSheets;
  // The parser takes a NUL-terminated text; a NUL inside the page must not end it early.
  std::string source = text::validUtf8(html);
  std::replace(source.begin(), source.end(), '\0', ' ');
  impl_->defaultStyles = defaultStylesFor(source);
  try {
    impl_->document =
        litehtml::document::createFromUTF8(source.c_str(), impl_->container.get(), impl_->defaultStyles.get());
  } catch (const std::exception& error) {
    // The engine throws on some malformed style sheets (a media query cut short): such a page
    // shows empty, with a line saying why, instead of taking the app down.
    Log::line(std::string("web page ") + url + " could not be read: " + error.what());
    impl_->document = litehtml::document::createFromUTF8("<html><body></body></html>", impl_->container.get(),
                                                         impl_->defaultStyles.get());
  }
  impl_->container->styleSheets_ = nullptr;
}

std::unique_ptr<WebPage> WebPage::plainText(std::string_view text, const std::string& url) {
  std::string escaped;
  for (char c : text::validUtf8(text)) {
    switch (c) {
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '&': escaped += "&amp;"; break;
      case '\0': break;
      default: escaped += c;
    }
  }
  return std::make_unique<WebPage>("<html><body><pre style=\"white-space: pre-wrap; font-family: sans-serif\">" +
                                       escaped + "</pre></body></html>",
                                   url);
}

WebPage::~WebPage() = default;

const std::string& WebPage::url() const { return impl_->container->url_; }
const std::string& WebPage::baseUrl() const { return impl_->container->baseUrl_; }
const std::string& WebPage::title() const { return impl_->container->title_; }
bool WebPage::hasScripts() const { return impl_->container->hasScripts_; }
const std::vector<std::string>& WebPage::missingStyleSheets() const { return impl_->container->missingStyleSheets_; }
const std::vector<std::string>& WebPage::imageUrls() const { return impl_->container->imageUrls_; }

namespace {

bool isBlock(litehtml::style_display display) {
  return display != litehtml::display_inline && display != litehtml::display_inline_block &&
         display != litehtml::display_inline_text && display != litehtml::display_inline_table &&
         display != litehtml::display_table_cell;
}

void collectText(const litehtml::element::ptr& element, std::string& out) {
  if (!element) return;
  const litehtml::style_display display = element->get_display();
  if (display == litehtml::display_none) return;
  const std::size_t count = element->get_children_count();
  const char* tag = element->get_tagName();
  if (count == 0) {
    if (tag && g_ascii_strcasecmp(tag, "br") == 0) {
      out += '\n';
      return;
    }
    std::string piece;
    element->get_text(piece);
    out += piece;
    return;
  }
  const bool block = isBlock(display);
  if (block) out += '\n';
  if (display == litehtml::display_table_cell) out += ' ';
  for (std::size_t i = 0; i < count; ++i) collectText(element->get_child(int(i)), out);
  if (block) out += '\n';
}

}  // namespace

std::string WebPage::text() const {
  std::string raw;
  if (impl_->document) collectText(impl_->document->root(), raw);
  // Runs of white space become one space, and lines lose their ends' spaces.
  std::string out;
  bool space = false, newline = false;
  for (char c : raw) {
    if (c == '\n') {
      newline = !out.empty();
      space = false;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f') {
      space = !out.empty();
    } else {
      if (newline) {
        out += '\n';
      } else if (space) {
        out += ' ';
      }
      newline = space = false;
      out += c;
    }
  }
  return text::validUtf8(out);
}

void WebPage::layout(Size viewport) {
  if (!impl_->document) return;
  const double width = std::max(1.0, std::floor(viewport.width));
  if (width == impl_->width && !impl_->needsLayout) return;
  impl_->container->viewport_ = {width, std::max(1.0, viewport.height)};
  impl_->container->sizeWanted_.clear();
  impl_->document->media_changed();
  impl_->document->render(int(width));
  impl_->width = width;
  impl_->needsLayout = false;
  impl_->size = {std::max<double>(width, impl_->document->width()), double(impl_->document->height())};
}

double WebPage::layoutWidth() const { return impl_->width; }

Size WebPage::contentSize() const { return impl_->size; }

void WebPage::draw(Context& context, const Rect& clip) {
  if (!impl_->document || impl_->width < 0) return;
  const litehtml::position area(int(std::floor(clip.x())), int(std::floor(clip.y())), int(std::ceil(clip.width())) + 1,
                                int(std::ceil(clip.height())) + 1);
  impl_->container->clips_.clear();
  impl_->document->draw(reinterpret_cast<litehtml::uint_ptr>(&context), 0, 0, &area);
  impl_->container->flushPending();
}

bool WebPage::setImage(const std::string& url, ImagePtr image) {
  auto& container = *impl_->container;
  container.images_[url] = std::move(image);
  if (!container.sizeWanted_.contains(url) || !container.images_[url]) return false;
  impl_->needsLayout = true;
  if (impl_->width > 0) layout({impl_->width, container.viewport_.height});
  return true;
}

std::string WebPage::linkAt(Point point) const {
  if (!impl_->document || impl_->width < 0) return {};
  const int x = int(std::floor(point.x)), y = int(std::floor(point.y));
  for (auto element = impl_->document->root()->get_element_by_point(x, y, x, y); element;
       element = element->parent()) {
    const char* tag = element->get_tagName();
    if (!tag || g_ascii_strcasecmp(tag, "a") != 0) continue;
    const char* href = element->get_attr("href");
    if (!href) continue;
    return text::validUtf8(impl_->container->resolve(href, nullptr));
  }
  return {};
}

}  // namespace kit

#include "kit/graphics/TextLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <iterator>
#include <list>
#include <numbers>
#include <thread>
#include <unordered_map>
#include <vector>

#include "kit/graphics/FontSystem.h"

namespace kit {

namespace {
double fromPango(int v) { return v / double(PANGO_SCALE); }
int toPango(double v) { return static_cast<int>(std::lround(v * PANGO_SCALE)); }
}  // namespace

struct TextLayout::Impl {
  std::thread::id thread = std::this_thread::get_id();
  PangoLayout* layout = nullptr;  // horizontal form

  // Vertical form: every grapheme is laid out on its own, upright, and placed in columns.
  struct Cell {
    PangoLayout* layout;
    std::size_t index;  // byte offset of the grapheme in the text (text size for the "⋮" mark)
    double width, height, pos;  // logical size; offset along the column
    bool upperRight = false;    // punctuation set in the cell's upper right quarter
  };
  struct Column {
    std::vector<Cell> cells;
    double length = 0;
  };
  std::vector<Column> columns;
  double columnWidth = 0, advance = 0, em = 0;

  int visibleLines = 0;  // lines shown (the layout may hold more when they are dropped, not ellipsized)
  int totalLines = 0;
  bool truncated = false;
  bool unmarked = false;  // lines dropped without an ellipsis
  double width = 0, height = 0;  // of the visible lines, in layout coordinates (before turning)
  double baseline = 0;

  ~Impl() {
    if (layout) g_object_unref(layout);
    for (auto& column : columns) {
      for (auto& cell : column.cells) g_object_unref(cell.layout);
    }
  }
};

TextLayout::TextLayout() = default;
TextLayout::TextLayout(std::string text, Font font, Color color)
    : text_(std::move(text)), font_(std::move(font)), color_(color) {}
TextLayout::~TextLayout() = default;
TextLayout::TextLayout(TextLayout&&) noexcept = default;
TextLayout& TextLayout::operator=(TextLayout&&) noexcept = default;

TextLayout::TextLayout(const TextLayout& o)
    : text_(o.text_),
      font_(o.font_),
      color_(o.color_),
      maxWidth_(o.maxWidth_),
      maxHeight_(o.maxHeight_),
      alignment_(o.alignment_),
      lineBreakMode_(o.lineBreakMode_),
      numberOfLines_(o.numberOfLines_),
      lineSpacing_(o.lineSpacing_),
      firstLineHeadIndent_(o.firstLineHeadIndent_),
      letterSpacing_(o.letterSpacing_),
      vertical_(o.vertical_),
      runs_(o.runs_) {}

TextLayout& TextLayout::operator=(const TextLayout& o) {
  if (this != &o) {
    TextLayout copy(o);
    *this = std::move(copy);
  }
  return *this;
}

void TextLayout::invalidate() { impl_.reset(); }

bool TextLayout::laysOutLike(const TextLayout& o) const {
  return text_ == o.text_ && font_ == o.font_ && maxWidth_ == o.maxWidth_ && maxHeight_ == o.maxHeight_ &&
         alignment_ == o.alignment_ && lineBreakMode_ == o.lineBreakMode_ && numberOfLines_ == o.numberOfLines_ &&
         lineSpacing_ == o.lineSpacing_ && firstLineHeadIndent_ == o.firstLineHeadIndent_ &&
         letterSpacing_ == o.letterSpacing_ && vertical_ == o.vertical_ && runs_ == o.runs_;
}

void TextLayout::setRuns(std::vector<TextRun> runs) {
  runs_ = std::move(runs);
  invalidate();
}

void TextLayout::setText(std::string text) {
  text_ = std::move(text);
  invalidate();
}
void TextLayout::setFont(Font font) {
  font_ = std::move(font);
  invalidate();
}
void TextLayout::setMaxWidth(double width) {
  maxWidth_ = std::max(0.0, width);
  invalidate();
}
void TextLayout::setMaxHeight(double height) {
  maxHeight_ = std::max(0.0, height);
  invalidate();
}
void TextLayout::setAlignment(TextAlignment alignment) {
  alignment_ = alignment;
  invalidate();
}
void TextLayout::setLineBreakMode(LineBreakMode mode) {
  lineBreakMode_ = mode;
  invalidate();
}
void TextLayout::setNumberOfLines(int lines) {
  numberOfLines_ = std::max(0, lines);
  invalidate();
}
void TextLayout::setLineSpacing(double spacing) {
  lineSpacing_ = spacing;
  invalidate();
}
void TextLayout::setFirstLineHeadIndent(double indent) {
  firstLineHeadIndent_ = indent;
  invalidate();
}
void TextLayout::setLetterSpacing(double spacing) {
  letterSpacing_ = spacing;
  invalidate();
}
void TextLayout::setVertical(bool vertical) {
  vertical_ = vertical;
  invalidate();
}

namespace {

bool truncates(LineBreakMode mode) {
  return mode == LineBreakMode::TruncateHead || mode == LineBreakMode::TruncateMiddle ||
         mode == LineBreakMode::TruncateTail;
}

PangoEllipsizeMode ellipsizeFor(LineBreakMode mode) {
  switch (mode) {
    case LineBreakMode::TruncateHead: return PANGO_ELLIPSIZE_START;
    case LineBreakMode::TruncateMiddle: return PANGO_ELLIPSIZE_MIDDLE;
    case LineBreakMode::TruncateTail: return PANGO_ELLIPSIZE_END;
    default: return PANGO_ELLIPSIZE_NONE;
  }
}

// Bottom edge of line `index` (0-based) in layout coordinates.
double lineBottom(PangoLayout* layout, int index) {
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  double bottom = 0;
  int i = 0;
  do {
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    bottom = fromPango(logical.y + logical.height);
    if (i == index) break;
    ++i;
  } while (pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
  return bottom;
}

guint16 colorChannel(double v) { return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); }

void insertRanged(PangoAttrList* attrs, PangoAttribute* attribute, std::size_t start, std::size_t end) {
  attribute->start_index = static_cast<guint>(start);
  attribute->end_index = static_cast<guint>(end);
  pango_attr_list_insert(attrs, attribute);
}

// Pango attributes of one run, cut at the end of the text.
void addRunAttributes(PangoAttrList* attrs, const TextRun& run, std::size_t textSize) {
  const std::size_t start = std::min(run.start, textSize);
  const std::size_t end = run.length > textSize - start ? textSize : start + run.length;
  if (start >= end) return;
  if (run.color) {
    const Color c = *run.color;
    insertRanged(attrs, pango_attr_foreground_new(colorChannel(c.r), colorChannel(c.g), colorChannel(c.b)), start, end);
    insertRanged(attrs, pango_attr_foreground_alpha_new(std::max<guint16>(1, colorChannel(c.a))), start, end);
  }
  if (run.strikethrough) {
    insertRanged(attrs, pango_attr_strikethrough_new(TRUE), start, end);
    if (run.strikethroughColor) {
      const Color c = *run.strikethroughColor;
      insertRanged(attrs, pango_attr_strikethrough_color_new(colorChannel(c.r), colorChannel(c.g), colorChannel(c.b)),
                   start, end);
    }
  }
}

// Widest line among the first `count`.
double widestLine(PangoLayout* layout, int count) {
  double widest = 0;
  for (int i = 0; i < count; ++i) {
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, i);
    if (!line) break;
    PangoRectangle logical;
    pango_layout_line_get_extents(line, nullptr, &logical);
    double w = fromPango(logical.width);
    // The first line's indent belongs to its width.
    if (i == 0 && line->is_paragraph_start) w += fromPango(std::max(0, pango_layout_get_indent(layout)));
    widest = std::max(widest, w);
  }
  return widest;
}

}  // namespace

// The texts this thread laid out last, by everything that shapes them (all but the colour). The
// cells of a list come back with the titles they showed a moment ago as a person scrolls up and
// down, and shaping a title again costs more than drawing it. Long texts (a synopsis) stay out: a
// label keeps its own lines, and they would make the cache's memory grow with what was read.
class TextLayout::ShapedTexts {
 public:
  static ShapedTexts& forThisThread() {
    thread_local ShapedTexts texts;
    return texts;
  }

  std::shared_ptr<const Impl> find(const TextLayout& layout) {
    if (!cacheable(layout)) return nullptr;
    const auto [first, last] = index_.equal_range(hashOf(layout));
    for (auto it = first; it != last; ++it) {
      if (!it->second->shape.laysOutLike(layout)) continue;
      recent_.splice(recent_.begin(), recent_, it->second);
      return it->second->impl;
    }
    return nullptr;
  }

  void keep(const TextLayout& layout, std::shared_ptr<const Impl> impl) {
    if (!cacheable(layout)) return;
    if (recent_.size() == kCapacity) {
      const auto oldest = std::prev(recent_.end());
      const auto [first, last] = index_.equal_range(oldest->hash);
      for (auto it = first; it != last; ++it) {
        if (it->second == oldest) {
          index_.erase(it);
          break;
        }
      }
      recent_.pop_back();
    }
    TextLayout shape(layout);  // a copy holds no lines, so the key does not keep its own entry
    const std::size_t hash = hashOf(layout);
    recent_.push_front(Entry{std::move(shape), hash, std::move(impl)});
    index_.emplace(hash, recent_.begin());
  }

 private:
  static constexpr std::size_t kCapacity = 256;
  static constexpr std::size_t kLongestText = 256;  // bytes

  struct Entry {
    TextLayout shape;
    std::size_t hash;
    std::shared_ptr<const Impl> impl;
  };

  static bool cacheable(const TextLayout& layout) { return layout.text_.size() <= kLongestText; }

  static std::size_t hashOf(const TextLayout& layout) {
    std::size_t h = std::hash<std::string>{}(layout.text_);
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<std::string>{}(layout.font_.family()));
    mix(std::hash<double>{}(layout.font_.pointSize()));
    mix(std::hash<double>{}(layout.maxWidth_));
    mix(std::hash<double>{}(layout.maxHeight_));
    mix(std::size_t(layout.numberOfLines_));
    return h;
  }

  std::list<Entry> recent_;  // most recently used first
  std::unordered_multimap<std::size_t, std::list<Entry>::iterator> index_;
};

const TextLayout::Impl& TextLayout::impl() const {
  if (impl_ && impl_->thread == std::this_thread::get_id()) return *impl_;
  // A layout belongs to the thread whose font map made it; elsewhere it is rebuilt.
  ShapedTexts& shaped = ShapedTexts::forThisThread();
  impl_ = shaped.find(*this);
  if (!impl_) {
    impl_ = vertical_ ? layOutVertically() : layOutHorizontally();
    shaped.keep(*this, impl_);
  }
  return *impl_;
}

std::unique_ptr<TextLayout::Impl> TextLayout::layOutHorizontally() const {
  auto impl = std::make_unique<Impl>();
  PangoLayout* layout = pango_layout_new(fontsystem::threadContext());
  impl->layout = layout;
  PangoFontDescription* desc = fontsystem::describe(font_);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  pango_layout_set_text(layout, text_.c_str(), static_cast<int>(text_.size()));
  if (letterSpacing_ != 0 || !runs_.empty()) {
    PangoAttrList* attrs = pango_attr_list_new();
    if (letterSpacing_ != 0) pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(toPango(letterSpacing_)));
    for (const TextRun& run : runs_) addRunAttributes(attrs, run, text_.size());
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  const double lineLength = maxWidth_;
  if (lineLength > 0) pango_layout_set_width(layout, toPango(lineLength));
  pango_layout_set_wrap(layout, lineBreakMode_ == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
  pango_layout_set_spacing(layout, toPango(lineSpacing_));
  pango_layout_set_indent(layout, toPango(firstLineHeadIndent_));
  switch (alignment_) {
    case TextAlignment::Left: pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT); break;
    case TextAlignment::Center: pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER); break;
    case TextAlignment::Right: pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT); break;
    case TextAlignment::Justified:
      pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
      pango_layout_set_justify(layout, TRUE);
      break;
  }

  if (numberOfLines_ == 1 && truncates(lineBreakMode_) && lineLength > 0) {
    // One line that may be too long for the width (most labels): laid out once, already cut, as
    // laying it out wrapped only to count its lines would shape the text twice. A text with line
    // breaks still shows only its first line.
    pango_layout_set_ellipsize(layout, ellipsizeFor(lineBreakMode_));
    pango_layout_set_height(layout, -1);
    const int lines = pango_layout_get_line_count(layout);
    impl->totalLines = lines;
    impl->visibleLines = std::min(lines, 1);
    impl->truncated = lines > 1 || pango_layout_is_ellipsized(layout);
    impl->unmarked = lines > 1 && !pango_layout_is_ellipsized(layout);
  } else {
    // How many lines may show: the line limit, and in the horizontal form the lines that fit in the
    // height (at least one, as a label shows its first line even when it is too short for it).
    const int total = pango_layout_get_line_count(layout);
    int limit = numberOfLines_ > 0 ? std::min(numberOfLines_, total) : total;
    if (maxHeight_ > 0) {
      int fit = 1;
      while (fit < limit && lineBottom(layout, fit) <= maxHeight_ + 1e-6) ++fit;
      limit = std::min(limit, fit);
    }
    impl->totalLines = total;
    if (limit < total && truncates(lineBreakMode_) && lineLength > 0) {
      pango_layout_set_ellipsize(layout, ellipsizeFor(lineBreakMode_));
      pango_layout_set_height(layout, -limit);
      impl->visibleLines = std::min(limit, pango_layout_get_line_count(layout));
      impl->truncated = true;
    } else {
      impl->visibleLines = limit;
      impl->truncated = limit < total;
      impl->unmarked = impl->truncated;
    }
  }
  if (text_.empty()) impl->visibleLines = 0;  // nothing to show takes no room, as a label sizes it
  impl->width = widestLine(layout, impl->visibleLines);
  impl->height = impl->visibleLines > 0 ? lineBottom(layout, impl->visibleLines - 1) : 0;
  impl->baseline = fromPango(pango_layout_get_baseline(layout));
  if (truncates(lineBreakMode_) && pango_layout_is_ellipsized(layout)) impl->truncated = true;
  return impl;
}

namespace {

// Vertical presentation forms for brackets and dashes. The bundled CJK font has no "vert" feature
// but carries U+FE30..U+FE44, so the forms are put in by hand.
std::string_view verticalForm(std::string_view grapheme) {
  static const std::pair<std::string_view, std::string_view> kForms[] = {
      {"（", "︵"}, {"）", "︶"}, {"(", "︵"}, {")", "︶"}, {"｛", "︷"}, {"｝", "︸"}, {"{", "︷"}, {"}", "︸"},
      {"〔", "︹"}, {"〕", "︺"}, {"【", "︻"}, {"】", "︼"}, {"《", "︽"}, {"》", "︾"}, {"〈", "︿"}, {"〉", "﹀"},
      {"「", "﹁"}, {"」", "﹂"}, {"『", "﹃"}, {"』", "﹄"}, {"—", "︱"}, {"–", "︲"}, {"―", "︱"}, {"‥", "︰"},
      {"＿", "︳"}, {"﹏", "︴"},
  };
  for (const auto& [from, to] : kForms) {
    if (grapheme == from) return to;
  }
  return grapheme;
}

// Commas and full stops sit in the upper right of their cell when set vertically.
bool setUpperRight(std::string_view grapheme) {
  return grapheme == "，" || grapheme == "。" || grapheme == "、" || grapheme == "．";
}

}  // namespace

std::unique_ptr<TextLayout::Impl> TextLayout::layOutVertically() const {
  auto impl = std::make_unique<Impl>();
  PangoContext* ctx = fontsystem::threadContext();
  PangoFontDescription* desc = fontsystem::describe(font_);
  auto cellLayout = [&](const char* text, int length) {
    PangoLayout* layout = pango_layout_new(ctx);
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_text(layout, text, length);
    return layout;
  };
  // Each grapheme takes one em along the column (CJK glyphs fill their em square), plus the
  // letter spacing; columns are as wide as the tallest line box of the font set.
  impl->em = font_.pointSize() > 0 ? font_.pointSize() : 17;
  impl->advance = impl->em + letterSpacing_;
  impl->columnWidth = font_.lineHeight();
  const double limit = maxHeight_;

  const int charCount = static_cast<int>(g_utf8_strlen(text_.c_str(), static_cast<gssize>(text_.size())));
  std::vector<PangoLogAttr> attrs(static_cast<std::size_t>(charCount) + 1);
  pango_get_log_attrs(text_.c_str(), static_cast<int>(text_.size()), -1, pango_language_from_string("en-us"),
                      attrs.data(), charCount + 1);
  std::vector<Impl::Column> columns;
  bool open = false;  // a column is being filled
  double pos = 0;
  auto startColumn = [&](bool paragraphStart) {
    columns.emplace_back();
    open = true;
    pos = paragraphStart ? firstLineHeadIndent_ : 0;
  };
  const char* begin = text_.c_str();
  const char* p = begin;
  int charIndex = 0;
  bool paragraphStart = true;
  while (*p) {
    // One grapheme: up to the next cursor position.
    const char* q = g_utf8_next_char(p);
    int next = charIndex + 1;
    while (*q && next < charCount && !attrs[static_cast<std::size_t>(next)].is_cursor_position) {
      q = g_utf8_next_char(q);
      ++next;
    }
    const std::string_view grapheme(p, static_cast<std::size_t>(q - p));
    if (grapheme == "\n" || grapheme == "\r\n" || grapheme == "\r") {
      if (!open) startColumn(paragraphStart);  // an empty paragraph is an empty column
      open = false;
      paragraphStart = true;
    } else {
      if (!open || (limit > 0 && !columns.back().cells.empty() && pos + impl->em > limit + 1e-6)) {
        startColumn(paragraphStart && !open);
      }
      paragraphStart = false;
      const std::string_view shown = verticalForm(grapheme);
      PangoLayout* layout = cellLayout(shown.data(), static_cast<int>(shown.size()));
      PangoRectangle logical;
      pango_layout_get_extents(layout, nullptr, &logical);
      const double height = fromPango(logical.height);
      impl->columnWidth = std::max(impl->columnWidth, height);
      columns.back().cells.push_back({layout, static_cast<std::size_t>(p - begin), fromPango(logical.width), height, pos,
                                      setUpperRight(grapheme)});
      columns.back().length = pos + impl->em;
      pos += impl->advance;
    }
    p = q;
    charIndex = next;
  }
  impl->totalLines = static_cast<int>(columns.size());
  int visible = impl->totalLines;
  if (numberOfLines_ > 0) visible = std::min(visible, numberOfLines_);
  impl->truncated = visible < impl->totalLines;
  impl->unmarked = impl->truncated && !truncates(lineBreakMode_);
  while (static_cast<int>(columns.size()) > visible) {
    for (auto& cell : columns.back().cells) g_object_unref(cell.layout);
    columns.pop_back();
  }
  if (impl->truncated && truncates(lineBreakMode_) && !columns.empty()) {
    // The last shown column ends in a vertical ellipsis, dropping what it needs room for.
    Impl::Column& last = columns.back();
    while (!last.cells.empty() && limit > 0 && last.cells.back().pos + impl->advance + impl->em > limit + 1e-6) {
      g_object_unref(last.cells.back().layout);
      last.cells.pop_back();
    }
    const double at = last.cells.empty() ? 0 : last.cells.back().pos + impl->advance;
    PangoLayout* mark = cellLayout("\u22ee", -1);
    PangoRectangle logical;
    pango_layout_get_extents(mark, nullptr, &logical);
    last.cells.push_back({mark, text_.size(), fromPango(logical.width), fromPango(logical.height), at});
    last.length = at + impl->em;
  }
  pango_font_description_free(desc);

  double longest = 0;
  for (const auto& column : columns) longest = std::max(longest, column.length);
  const auto n = static_cast<double>(columns.size());
  impl->visibleLines = static_cast<int>(columns.size());
  // Horizontal-form terms: "width" runs along the columns, "height" across them.
  impl->width = longest;
  impl->height = columns.empty() ? 0 : n * impl->columnWidth + (n - 1) * lineSpacing_;
  impl->baseline = 0;
  impl->columns = std::move(columns);
  return impl;
}

Size TextLayout::size() const {
  const Impl& i = impl();
  return vertical_ ? Size{i.height, i.width} : Size{i.width, i.height};
}

double TextLayout::columnWidth() const { return vertical_ ? impl().columnWidth : 0; }

int TextLayout::lineCount() const { return text_.empty() ? 0 : impl().visibleLines; }

bool TextLayout::isTruncated() const { return impl().truncated; }

bool TextLayout::dropsTextUnmarked() const { return !text_.empty() && impl().unmarked; }

double TextLayout::firstBaseline() const { return impl().baseline; }

double TextLayout::boxWidth() const {
  if (vertical_) return size().width;
  return maxWidth_ > 0 ? maxWidth_ : size().width;
}

void TextLayout::draw(cairo_t* cr, Point origin) const {
  if (text_.empty() || !cr) return;
  const Impl& i = impl();
  cairo_save(cr);
  cairo_set_source_rgba(cr, color_.r, color_.g, color_.b, color_.a);
  if (vertical_) {
    // Columns from the right edge of the box leftward; each grapheme centred in its cell.
    const double boxLength = maxHeight_ > 0 ? maxHeight_ : i.width;
    double right = origin.x + i.height;
    for (const auto& column : i.columns) {
      double offset = 0;
      if (alignment_ == TextAlignment::Center) offset = (boxLength - column.length) / 2;
      if (alignment_ == TextAlignment::Right) offset = boxLength - column.length;
      for (const auto& cell : column.cells) {
        cairo_save(cr);
        // A full-width comma's ink lies in the lower left of its em square; half an em right and
        // up puts it in the upper right, where vertical text sets it.
        const double shift = cell.upperRight ? i.em / 2 : 0;
        cairo_translate(cr, right - i.columnWidth + (i.columnWidth - cell.width) / 2 + shift,
                        origin.y + offset + cell.pos + (i.em - cell.height) / 2 - shift);
        pango_cairo_show_layout(cr, cell.layout);
        cairo_restore(cr);
      }
      right -= i.columnWidth + lineSpacing_;
    }
    cairo_restore(cr);
    return;
  }
  cairo_translate(cr, origin.x, origin.y);
  if (i.visibleLines < pango_layout_get_line_count(i.layout)) {
    // Dropped lines are clipped away; the shown ones keep their full ink.
    const double far = 1e6;
    cairo_rectangle(cr, -far, -far, 2 * far, far + i.height);
    cairo_clip(cr);
  }
  pango_cairo_show_layout(cr, i.layout);
  cairo_restore(cr);
}

Rect TextLayout::inkRect() const {
  Rect ink;
  for (const Rect& line : lineInkRects()) {
    if (!line.isEmpty()) ink = ink.unite(line);
  }
  return ink;
}

std::vector<Rect> TextLayout::lineInkRects() const {
  std::vector<Rect> lines;
  if (text_.empty()) return lines;
  const Impl& i = impl();
  const auto add = [](Rect& ink, const PangoRectangle& r, double dx, double dy) {
    if (r.width <= 0 || r.height <= 0) return;
    const Rect box(fromPango(r.x) + dx, fromPango(r.y) + dy, fromPango(r.width), fromPango(r.height));
    ink = ink.isEmpty() ? box : ink.unite(box);
  };
  if (vertical_) {
    // The same placement as draw.
    const double boxLength = maxHeight_ > 0 ? maxHeight_ : i.width;
    double right = i.height;
    for (const auto& column : i.columns) {
      double offset = 0;
      if (alignment_ == TextAlignment::Center) offset = (boxLength - column.length) / 2;
      if (alignment_ == TextAlignment::Right) offset = boxLength - column.length;
      Rect ink;
      for (const auto& cell : column.cells) {
        const double shift = cell.upperRight ? i.em / 2 : 0;
        PangoRectangle r;
        pango_layout_get_extents(cell.layout, &r, nullptr);
        add(ink, r, right - i.columnWidth + (i.columnWidth - cell.width) / 2 + shift,
            offset + cell.pos + (i.em - cell.height) / 2 - shift);
      }
      lines.push_back(ink);
      right -= i.columnWidth + lineSpacing_;
    }
    return lines;
  }
  PangoLayoutIter* iter = pango_layout_get_iter(i.layout);
  do {
    if (static_cast<int>(lines.size()) >= i.visibleLines) break;
    PangoRectangle r;
    pango_layout_iter_get_line_extents(iter, &r, nullptr);
    Rect ink;
    add(ink, r, 0, 0);
    lines.push_back(ink);
  } while (pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
  return lines;
}

Rect TextLayout::caretRect(std::size_t index) const {
  const Impl& i = impl();
  index = std::min(index, text_.size());
  if (vertical_) {
    // A bar across the column, above the grapheme at `index` (after the last one at the end).
    double right = i.height, y = 0, x = i.height - i.columnWidth;
    for (const auto& column : i.columns) {
      x = right - i.columnWidth;
      y = 0;
      for (const auto& cell : column.cells) {
        if (cell.index >= index) return {x, cell.pos, i.columnWidth, 0};
        y = cell.pos + i.advance;
      }
      right -= i.columnWidth + lineSpacing_;
    }
    return {x, y, i.columnWidth, 0};
  }
  PangoRectangle strong;
  pango_layout_get_cursor_pos(i.layout, static_cast<int>(index), &strong, nullptr);
  return {fromPango(strong.x), fromPango(strong.y), 0, fromPango(strong.height)};
}

std::optional<Rect> TextLayout::firstRect(std::size_t start, std::size_t end) const {
  const Impl& i = impl();
  end = std::min(end, text_.size());
  if (start >= end) return std::nullopt;
  if (vertical_) {
    double right = i.height;
    for (const auto& column : i.columns) {
      const auto first = std::find_if(column.cells.begin(), column.cells.end(),
                                      [&](const auto& cell) { return cell.index >= start; });
      if (first != column.cells.end() && first->index < end) {
        auto last = first;
        while (std::next(last) != column.cells.end() && std::next(last)->index < end) ++last;
        return Rect(right - i.columnWidth, first->pos, i.columnWidth, last->pos + i.advance - first->pos);
      }
      // A range that starts at the end of this column continues in the next one.
      right -= i.columnWidth + lineSpacing_;
    }
    return std::nullopt;
  }
  int line = 0, startX = 0, endLine = 0, endX = 0;
  pango_layout_index_to_line_x(i.layout, static_cast<int>(start), false, &line, &startX);
  const PangoLayoutLine* laid = pango_layout_get_line_readonly(i.layout, line);
  if (!laid) return std::nullopt;
  const std::size_t lineEnd = static_cast<std::size_t>(laid->start_index + laid->length);
  if (start >= lineEnd) return std::nullopt;
  pango_layout_index_to_line_x(i.layout, static_cast<int>(std::min(end, lineEnd)), false, &endLine, &endX);
  if (endLine != line) {
    PangoRectangle logical;
    pango_layout_line_get_extents(const_cast<PangoLayoutLine*>(laid), nullptr, &logical);
    endX = logical.x + logical.width;
  }
  PangoRectangle at;
  pango_layout_index_to_pos(i.layout, static_cast<int>(start), &at);
  return Rect(fromPango(std::min(startX, endX)), fromPango(at.y), fromPango(std::abs(endX - startX)), fromPango(at.height));
}

std::size_t TextLayout::indexAtPoint(Point p) const {
  const Impl& i = impl();
  if (vertical_) {
    if (i.columns.empty()) return 0;
    const double pitch = i.columnWidth + lineSpacing_;
    const int k = std::clamp(static_cast<int>(std::floor((i.height - p.x) / pitch)), 0,
                             static_cast<int>(i.columns.size()) - 1);
    const auto& column = i.columns[static_cast<std::size_t>(k)];
    for (const auto& cell : column.cells) {
      if (p.y < cell.pos + i.em / 2) return std::min(cell.index, text_.size());
    }
    // Past the column's last grapheme: before the next column's first one.
    if (static_cast<std::size_t>(k) + 1 < i.columns.size() && !i.columns[static_cast<std::size_t>(k) + 1].cells.empty()) {
      return i.columns[static_cast<std::size_t>(k) + 1].cells.front().index;
    }
    return text_.size();
  }
  int index = 0, trailing = 0;
  pango_layout_xy_to_index(i.layout, toPango(p.x), toPango(p.y), &index, &trailing);
  // `trailing` counts characters past the grapheme start; step over them in UTF-8.
  std::size_t pos = static_cast<std::size_t>(std::max(0, index));
  while (trailing-- > 0 && pos < text_.size()) {
    ++pos;
    while (pos < text_.size() && (static_cast<unsigned char>(text_[pos]) & 0xC0) == 0x80) ++pos;
  }
  return std::min(pos, text_.size());
}

Size TextLayout::measure(const std::string& text, const Font& font, double maxWidth) {
  TextLayout layout(text, font);
  layout.setMaxWidth(maxWidth);
  return layout.size();
}

}  // namespace kit

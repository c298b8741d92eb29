/*
 * Shows a data source's rows as cells, keeping cells only for rows in the visible area. Counts and
 * heights are first turned into sections_, a table of edges in content coordinates that hit
 * testing, scrolling and layout read. Setters that affect heights mark this table stale, and the
 * next layout or query rebuilds it. Each layout compares the rows in view with visible_, recycles
 * cells that left into pool_ and asks the source for those that came in. Selection is kept in
 * selected_ by index path, apart from the cells, so it outlives recycling.
 */
#include "kit/ui/TableView.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "kit/foundation/Log.h"
#include "kit/graphics/Context.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TableViewHeaderFooterView.h"

namespace kit {
namespace {

// Far beyond any list a phone shows; a data source answering more is treated as broken.
constexpr std::int64_t kMaxRowsPerSection = 1 << 22;
// The limits are 65,536 sections and 4,194,304 rows in each; they cap the reserve calls and loops
// in rebuildGeometry.
constexpr std::int64_t kMaxSections = 1 << 16;

// A negative count becomes 0 silently, while one over the limit is logged and cut: 70,000 sections
// become 65,536. The result can therefore be cast to an unsigned size without wrapping.
std::int64_t boundedCount(std::int64_t n, std::int64_t max, const char* what) {
  if (n < 0) return 0;
  if (n > max) {
    Log::line(std::string("TableView: ") + what + " count " + std::to_string(n) + " cut to " + std::to_string(max));
    return max;
  }
  return n;
}

// Turns NaN, infinities and negative heights into 0. Heights are summed into edges that are
// searched by bisection, and a single negative or NaN height would break their ascending order.
double nonNegative(double v) { return std::isfinite(v) && v > 0 ? v : 0; }

}  // namespace

TableView::TableView(const Rect& frame, TableViewStyle style) : ScrollView(frame), style_(style) {
  setAlwaysBounceVertical(true);
  setShowsHorizontalScrollIndicator(false);
  setBackgroundColor(style == TableViewStyle::Grouped ? Color::fromRGB(0xefeff4) : Color::white());
}

TableView::~TableView() = default;

// The shown cells and the selection describe rows of the previous source, so both are dropped. The
// new source is already stored when recycleAll tells the delegate about the cells that go.
void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  recycleAll();
  selected_.clear();
  invalidateGeometry();
}

// The base class gets the same delegate for its scrolling callbacks. Geometry goes stale because
// the delegate can answer for row, header and footer heights.
void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
  delegate_ = delegate;
  ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate));
  invalidateGeometry();
}

void TableView::setRowHeight(double height) {
  rowHeight_ = nonNegative(height);
  invalidateGeometry();
}

// A negative value means no fixed height, and resolvedHeaderHeight then works one out from the
// title. NaN and infinity are stored as -1 for the same effect. A height answered by the delegate
// wins over this one.
void TableView::setSectionHeaderHeight(double height) {
  sectionHeaderHeight_ = std::isfinite(height) ? height : -1;
  invalidateGeometry();
}

void TableView::setSectionFooterHeight(double height) {
  sectionFooterHeight_ = std::isfinite(height) ? height : -1;
  invalidateGeometry();
}

// The view's own frame height decides how much room the sections leave above them; rebuildGeometry
// reads it, and layout later stretches the view to the table's width.
void TableView::setTableHeaderView(std::shared_ptr<View> view) {
  if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
  tableHeaderView_ = std::move(view);
  if (tableHeaderView_) addSubview(tableHeaderView_);
  invalidateGeometry();
}

void TableView::setTableFooterView(std::shared_ptr<View> view) {
  if (tableFooterView_) tableFooterView_->removeFromSuperview();
  tableFooterView_ = std::move(view);
  if (tableFooterView_) addSubview(tableFooterView_);
  invalidateGeometry();
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style) {
  separatorStyle_ = style;
  for (auto& [path, cell] : visible_) configureCell(*cell, path);
  // The visible cells were updated above; this redraws the lines that draw() paints itself below
  // the last row.
  setNeedsDisplay();
}

void TableView::setSeparatorColor(Color color) {
  separatorColor_ = color;
  for (auto& [path, cell] : visible_) configureCell(*cell, path);
  setNeedsDisplay();
}

void TableView::setSeparatorInset(EdgeInsets inset) {
  separatorInset_ = inset;
  for (auto& [path, cell] : visible_) configureCell(*cell, path);
  setNeedsDisplay();
}

void TableView::setAllowsSelection(bool allows) {
  allowsSelection_ = allows;
  if (!allows) selectRowAtIndexPath(std::nullopt, false, TableViewScrollPosition::None);
}

void TableView::setAllowsMultipleSelection(bool allows) {
  allowsMultipleSelection_ = allows;
  if (!allows && selected_.size() > 1) {
    // The set is sorted by path, so this keeps the selected row with the greatest path, not the
    // one chosen last.
    const IndexPath keep = *selected_.rbegin();
    // Loops over a copy because deselectRowAtIndexPath erases from selected_.
    for (const auto& p : std::set<IndexPath>(selected_)) {
      if (p != keep) deselectRowAtIndexPath(p, false);
    }
  }
}

// --- Cells ----------------------------------------------------------------------------------------

void TableView::registerCellFactory(const std::string& identifier, CellFactory factory) {
  pool_.registerFactory(identifier, std::move(factory));
}

// A pooled cell is reset through prepareForReuse before it is handed out; a newly made one is not.
// The result is null when the pool has no cell and makes none.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
  if (auto cell = pool_.take(identifier)) {
    cell->prepareForReuse();
    return cell;
  }
  auto cell = pool_.make(identifier);
  // recycle files a cell under its own identifier, so a factory that left it blank would otherwise
  // have its cells pooled where this lookup cannot find them.
  if (cell && cell->reuseIdentifier().empty()) cell->setReuseIdentifier(identifier);
  return cell;
}

// Unlike the overload without a path, this one does not return null: an identifier that yields no
// cell is logged and a default cell takes its place.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier,
                                                                            const IndexPath& indexPath) {
  auto cell = dequeueReusableCellWithIdentifier(identifier);
  if (!cell) {
    std::ostringstream os;
    os << "TableView: no cell registered for identifier \"" << identifier << "\" at " << indexPath;
    Log::line(os.str());
    cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, identifier);
  }
  return cell;
}

// --- Geometry -------------------------------------------------------------------------------------

void TableView::invalidateGeometry() {
  // Only marks the table stale, so several setters in a row cost a single rebuild.
  geometryValid_ = false;
  setNeedsLayout();
}

void TableView::ensureGeometry() {
  if (!geometryValid_) rebuildGeometry();
}

// The delegate's answer comes first, then the fixed height, then a height based on the title. An
// untitled section gets no header in a plain table but a spacing gap in a grouped one.
// updateSectionViews skips headers of height 0, so in a plain table a delegate's view for an
// untitled section appears only if the delegate or the fixed height gives it room.
double TableView::resolvedHeaderHeight(std::int64_t section, TableViewDataSource* source, TableViewDelegate* delegate) {
  if (delegate) {
    if (auto h = delegate->heightForHeaderInSection(*this, section)) return nonNegative(*h);
  }
  if (sectionHeaderHeight_ >= 0) return sectionHeaderHeight_;
  const bool titled = source && !source->titleForHeaderInSection(*this, section).empty();
  if (style_ == TableViewStyle::Plain) return titled ? kPlainTitleHeight : 0;
  return titled ? kGroupedTitleHeight : kGroupedSpacing;
}

// Follows the same order of precedence as resolvedHeaderHeight, with the footer's title and fixed
// height.
double TableView::resolvedFooterHeight(std::int64_t section, TableViewDataSource* source, TableViewDelegate* delegate) {
  if (delegate) {
    if (auto h = delegate->heightForFooterInSection(*this, section)) return nonNegative(*h);
  }
  if (sectionFooterHeight_ >= 0) return sectionFooterHeight_;
  const bool titled = source && !source->titleForFooterInSection(*this, section).empty();
  if (style_ == TableViewStyle::Plain) return titled ? kPlainTitleHeight : 0;
  return titled ? kGroupedTitleHeight : kGroupedSpacing;
}

void TableView::rebuildGeometry() {
  // Set before the source and delegate are called, so a query they make on the table does not
  // start a second rebuild inside this one. An invalidation they cause also stays in force and
  // leads to another rebuild later.
  geometryValid_ = true;
  // Keeps a shared table alive while source and delegate code runs, since that code could release
  // its last owner.
  auto keep = weak_from_this().lock();
  auto source = dataSource();
  auto d = delegate();
  sections_.clear();
  double y = tableHeaderView_ ? nonNegative(tableHeaderView_->frame().height()) : 0;
  sectionsTop_ = y;
  const std::int64_t count =
      source ? boundedCount(source->numberOfSectionsInTableView(*this), kMaxSections, "section") : 0;
  sections_.reserve(static_cast<std::size_t>(count));
  for (std::int64_t s = 0; s < count; ++s) {
    Section section;
    section.top = y;
    const std::int64_t rows = boundedCount(source->numberOfRowsInSection(*this, s), kMaxRowsPerSection, "row");
    section.headerHeight = resolvedHeaderHeight(s, source.get(), d.get());
    y += section.headerHeight;
    section.rowEdges.reserve(static_cast<std::size_t>(rows) + 1);
    // rowEdges has one entry more than there are rows: entry r is the top of row r and the bottom
    // of the row before. With a section at 100, a header of 28 and rows of 44, 44 and 60, the
    // edges are 128, 172, 216 and 276. A section without rows still has this one edge.
    section.rowEdges.push_back(y);
    for (std::int64_t r = 0; r < rows; ++r) {
      double h = rowHeight_;
      if (d) {
        // An empty answer leaves the row at the common rowHeight_.
        if (auto answer = d->heightForRowAtIndexPath(*this, IndexPath{s, r})) h = nonNegative(*answer);
      }
      y += h;
      section.rowEdges.push_back(y);
    }
    section.footerHeight = resolvedFooterHeight(s, source.get(), d.get());
    y += section.footerHeight;
    sections_.push_back(std::move(section));
  }
  // Recorded before the footer view's height is added, because the footer view and the empty rows
  // in draw() start here.
  sectionsBottom_ = y;
  if (tableFooterView_) y += nonNegative(tableFooterView_->frame().height());
  setContentSize({bounds().width(), y});
}

// Brings the offset back after the content has shrunk: if the largest offset drops to 300, an
// offset of 700 becomes 300. A drag or a deceleration in progress is left alone, and only y is
// clamped.
void TableView::keepOffsetInBounds() {
  if (isDragging() || isDecelerating()) return;
  const Point offset = contentOffset();
  const Point min = minimumContentOffset(), max = maximumContentOffset();
  const Point clamped{offset.x, std::clamp(offset.y, min.y, max.y)};
  if (clamped != offset) setContentOffset(clamped);
}

std::int64_t TableView::numberOfSections() {
  ensureGeometry();
  return static_cast<std::int64_t>(sections_.size());
}

std::int64_t TableView::numberOfRowsInSection(std::int64_t section) {
  ensureGeometry();
  if (section < 0 || section >= static_cast<std::int64_t>(sections_.size())) return 0;
  return sections_[static_cast<std::size_t>(section)].rows();
}

// Rebuilds stale geometry first, so the answer fits the source's current counts. Code that indexes
// sections_ with a path from outside should pass through this check.
bool TableView::isValid(const IndexPath& p) {
  ensureGeometry();
  return p.section >= 0 && p.section < static_cast<std::int64_t>(sections_.size()) && p.row >= 0 &&
         p.row < sections_[static_cast<std::size_t>(p.section)].rows();
}

Rect TableView::rectForSection(std::int64_t section) {
  ensureGeometry();
  if (section < 0 || section >= static_cast<std::int64_t>(sections_.size())) return {};
  const Section& s = sections_[static_cast<std::size_t>(section)];
  return Rect(0, s.top, bounds().width(), s.bottom() - s.top);
}

// The header's resting place at the top of its section. In a plain table the view itself may be
// pinned elsewhere, as floatingHeaderRect computes.
Rect TableView::rectForHeaderInSection(std::int64_t section) {
  ensureGeometry();
  if (section < 0 || section >= static_cast<std::int64_t>(sections_.size())) return {};
  const Section& s = sections_[static_cast<std::size_t>(section)];
  return Rect(0, s.top, bounds().width(), s.headerHeight);
}

Rect TableView::rectForFooterInSection(std::int64_t section) {
  ensureGeometry();
  if (section < 0 || section >= static_cast<std::int64_t>(sections_.size())) return {};
  const Section& s = sections_[static_cast<std::size_t>(section)];
  return Rect(0, s.rowsBottom(), bounds().width(), s.footerHeight);
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& p) {
  if (!isValid(p)) return {};
  const Section& s = sections_[static_cast<std::size_t>(p.section)];
  const auto r = static_cast<std::size_t>(p.row);
  return Rect(0, s.rowEdges[r], bounds().width(), s.rowEdges[r + 1] - s.rowEdges[r]);
}

// Finds the first section whose bottom lies strictly below y, or sections_.size() when there is
// none. With bottoms at 100, 250 and 400, a y of 100 gives section 1. The method is const and
// cannot rebuild, so callers must have called ensureGeometry.
std::size_t TableView::firstSectionBelow(double y) const {
  const auto it = std::upper_bound(sections_.begin(), sections_.end(), y,
                                   [](double v, const Section& s) { return v < s.bottom(); });
  return static_cast<std::size_t>(it - sections_.begin());
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point) {
  ensureGeometry();
  if (point.x < 0 || point.x >= bounds().width()) return std::nullopt;
  for (std::size_t i = firstSectionBelow(point.y); i < sections_.size(); ++i) {
    const Section& s = sections_[i];
    // The point is in this section's header or, after a pass through the loop, in the footer of an
    // earlier section.
    if (point.y < s.rowsTop()) return std::nullopt;
    if (point.y >= s.rowsBottom()) continue;  // in the footer, or a later section
    const auto it = std::upper_bound(s.rowEdges.begin(), s.rowEdges.end(), point.y);
    // The search stops at the first edge greater than y, so the row is one before it. With edges
    // 128, 172, 216 and 276, a y of 172 stops at index 2 and gives row 1: a shared edge belongs to
    // the lower row. Rows of height 0 are passed over.
    const auto row = static_cast<std::int64_t>(it - s.rowEdges.begin()) - 1;
    if (row < 0 || row >= s.rows()) return std::nullopt;
    return IndexPath{static_cast<std::int64_t>(i), row};
  }
  return std::nullopt;
}

// Returns the paths in ascending order of section and row, which the binary search in
// updateVisibleCells depends on. An empty rect gives no rows.
std::vector<IndexPath> TableView::indexPathsForRowsInRect(const Rect& rect) {
  ensureGeometry();
  std::vector<IndexPath> out;
  if (rect.height() <= 0) return out;
  const double top = rect.minY(), bottom = rect.maxY();
  for (std::size_t i = firstSectionBelow(top); i < sections_.size(); ++i) {
    const Section& s = sections_[i];
    if (s.top >= bottom) break;
    // The first row whose bottom edge lies below the top of the rect.
    auto it = std::upper_bound(s.rowEdges.begin() + 1, s.rowEdges.end(), top);
    // The search skipped the first edge, so the index found is that of a bottom edge and its row
    // is one less. With edges 128, 172, 216 and 276 and a top of 180, it finds 216 at index 2,
    // hence row 1.
    for (auto r = static_cast<std::int64_t>(it - s.rowEdges.begin()) - 1; r < s.rows(); ++r) {
      const double y0 = s.rowEdges[static_cast<std::size_t>(r)], y1 = s.rowEdges[static_cast<std::size_t>(r) + 1];
      if (y0 >= bottom) break;
      // Rows of height 0 are left out and so get no cell.
      if (y1 > y0) out.push_back(IndexPath{static_cast<std::int64_t>(i), r});
    }
  }
  return out;
}

Rect TableView::floatingHeaderRect(std::int64_t section) const {
  const Section& s = sections_[static_cast<std::size_t>(section)];
  Rect r(0, s.top, bounds().width(), s.headerHeight);
  if (style_ == TableViewStyle::Plain && s.headerHeight > 0) {
    // Pinned to the top of the visible area until the end of its rows pushes it up.
    const double visibleTop = contentOffset().y + contentInset().top;
    // With a section at 100, a header of 28 and rows ending at 276, a visible top of 50 leaves the
    // header at 100 and one of 150 pins it at 150. At 260 it stays at 248, so the end of the rows
    // carries it out of view.
    r.origin.y = std::max(s.top, std::min(visibleTop, s.rowsBottom() - s.headerHeight));
  }
  return r;
}

Rect TableView::floatingFooterRect(std::int64_t section) const {
  const Section& s = sections_[static_cast<std::size_t>(section)];
  Rect r(0, s.rowsBottom(), bounds().width(), s.footerHeight);
  if (style_ == TableViewStyle::Plain && s.footerHeight > 0) {
    const double visibleBottom = contentOffset().y + bounds().height() - contentInset().bottom;
    // Mirrors the header at the lower edge. With rows from 128 to 276 and a footer of 20, a
    // visible bottom of 200 puts the footer at 180. At 140 it stops at 128, the top of its rows,
    // and at 400 it rests at 276.
    r.origin.y = std::min(s.rowsBottom(), std::max(visibleBottom - s.footerHeight, s.rowsTop()));
  }
  return r;
}

// --- Layout ---------------------------------------------------------------------------------------

void TableView::layoutSubviews() {
  ScrollView::layoutSubviews();
  auto keep = weak_from_this().lock();
  // The steps below read sections_ directly, so the geometry must be current before them. Section
  // views come last because they have to lie above the cells.
  ensureGeometry();
  // A new width changes only the content size; the heights are not asked for again.
  if (contentSize().width != bounds().width()) setContentSize({bounds().width(), contentSize().height});
  layoutTableHeaderAndFooter();
  updateVisibleCells();
  updateSectionViews();
}

void TableView::layoutTableHeaderAndFooter() {
  const double width = bounds().width();
  if (tableHeaderView_) {
    // Uses the height measured at the last rebuild, so the view ends exactly where the first
    // section begins.
    tableHeaderView_->setFrame(Rect(0, 0, width, sectionsTop_));
  }
  if (tableFooterView_) {
    tableFooterView_->setFrame(Rect(0, sectionsBottom_, width, tableFooterView_->frame().height()));
  }
}

// The path must name a section of the current geometry, since it indexes sections_ without a
// check.
void TableView::configureCell(TableViewCell& cell, const IndexPath& p) {
  const Section& s = sections_[static_cast<std::size_t>(p.section)];
  EdgeInsets inset = separatorInset_;
  // Grouped sections end with a line across the whole width.
  if (style_ == TableViewStyle::Grouped && p.row == s.rows() - 1) inset = EdgeInsets{};
  cell.setSeparatorAppearance(separatorStyle_, separatorColor_, inset);
}

std::shared_ptr<TableViewCell> TableView::makeCell(const IndexPath& p) {
  auto source = dataSource();
  // updateVisibleCells uses the result without testing it for null, so cellToShow has to supply a
  // cell even when there is no source or it returns none.
  return cellToShow(source ? source->cellForRowAtIndexPath(*this, p) : nullptr, visible_, "TableView", "row", p);
}

// Callers take the cell out of visible_ first. The delegate hears of it while the cell is still in
// the view tree and before it enters the pool, where another row may pick it up.
void TableView::recycle(const IndexPath& p, const std::shared_ptr<TableViewCell>& cell) {
  if (pendingPath_ == p) clearPendingTouch();
  if (auto d = delegate()) d->didEndDisplayingCell(*this, *cell, p);
  // Needed even after clearPendingTouch, which looks the cell up in visible_ and no longer finds
  // it there.
  cell->setHighlighted(false);
  cell->removeFromSuperview();
  pool_.put(cell->reuseIdentifier(), cell);
}

void TableView::recycleAll() {
  // Works on a moved-out map so that a delegate callback that reaches the table finds no
  // half-recycled entries. The clear that follows is there because a moved-from map has no
  // guaranteed content.
  auto cells = std::move(visible_);
  visible_.clear();
  for (const auto& [p, cell] : cells) recycle(p, cell);
  // Header and footer views are dropped rather than pooled; updateSectionViews makes new ones.
  for (auto& [s, view] : headerViews_) view->removeFromSuperview();
  for (auto& [s, view] : footerViews_) view->removeFromSuperview();
  headerViews_.clear();
  footerViews_.clear();
}

void TableView::updateVisibleCells() {
  const Rect visible(contentOffset(), bounds().size);
  const std::vector<IndexPath> wanted = indexPathsForRowsInRect(visible);
  // Cells that left the view are recycled before new ones are requested, so that makeCell can
  // reuse them in the same pass.
  for (auto it = visible_.begin(); it != visible_.end();) {
    if (!std::binary_search(wanted.begin(), wanted.end(), it->first)) {
      // Copies the path and the pointer, because the map entry they come from is erased on the
      // next line.
      auto [p, cell] = *it;
      it = visible_.erase(it);
      recycle(p, cell);
    } else {
      ++it;
    }
  }
  auto d = delegate();
  for (const IndexPath& p : wanted) {
    const Rect frame = rectForRowAtIndexPath(p);
    auto found = visible_.find(p);
    if (found != visible_.end()) {
      // A row that stays keeps its cell but may have moved or changed height since the last
      // layout.
      found->second->setFrame(frame);
      continue;
    }
    auto cell = makeCell(p);
    cell->setFrame(frame);
    // A reused cell may still carry the state of its former row, so selected_ decides here. This
    // is also how a row selected while out of view gets its look.
    cell->setSelected(selected_.count(p) != 0, false);
    configureCell(*cell, p);
    // Stored before willDisplayCell, so a selection change made in that callback finds the cell
    // and updates it.
    visible_.emplace(p, cell);
    if (cell->superviewPtr() != this) insertSubview(cell, 0);
    if (d) d->willDisplayCell(*this, *cell, p);
  }
}

// A view from the delegate wins over the source's title. The result is null when there is neither;
// updateSectionViews does not store that, so it asks again at the next layout.
std::shared_ptr<View> TableView::makeSectionView(std::int64_t section, bool header) {
  auto d = delegate();
  std::shared_ptr<View> view;
  if (d) view = header ? d->viewForHeaderInSection(*this, section) : d->viewForFooterInSection(*this, section);
  if (view) return view;
  auto source = dataSource();
  if (!source) return nullptr;
  const std::string title =
      header ? source->titleForHeaderInSection(*this, section) : source->titleForFooterInSection(*this, section);
  if (title.empty()) return nullptr;
  using Kind = TableViewHeaderFooterView::Kind;
  const Kind kind = style_ == TableViewStyle::Plain ? (header ? Kind::PlainHeader : Kind::PlainFooter)
                                                    : (header ? Kind::GroupedHeader : Kind::GroupedFooter);
  auto standard = std::make_shared<TableViewHeaderFooterView>(kind);
  standard->setText(title);
  return standard;
}

void TableView::updateSectionViews() {
  const Rect visible(contentOffset(), bounds().size);
  std::set<std::int64_t> wantHeaders, wantFooters;
  // A floating header or footer never leaves its own section's span, so sections outside the
  // visible area need no check.
  for (std::size_t i = firstSectionBelow(visible.minY()); i < sections_.size(); ++i) {
    const Section& s = sections_[i];
    if (s.top >= visible.maxY()) break;
    const auto section = static_cast<std::int64_t>(i);
    if (s.headerHeight > 0 && floatingHeaderRect(section).intersects(visible)) wantHeaders.insert(section);
    if (s.footerHeight > 0 && floatingFooterRect(section).intersects(visible)) wantFooters.insert(section);
  }
  const auto update = [&](std::map<std::int64_t, std::shared_ptr<View>>& views, const std::set<std::int64_t>& want,
                          bool header) {
    for (auto it = views.begin(); it != views.end();) {
      if (!want.count(it->first)) {
        it->second->removeFromSuperview();
        it = views.erase(it);
      } else {
        ++it;
      }
    }
    for (std::int64_t section : want) {
      auto it = views.find(section);
      if (it == views.end()) {
        auto view = makeSectionView(section, header);
        if (!view) continue;
        it = views.emplace(section, view).first;
      }
      // Above the rows (which go in at the back), so floating headers cover them.
      if (it->second->superviewPtr() != this) {
        addSubview(it->second);
      }
      // Set on every pass, for views already present too, because the floating position depends on
      // the scroll offset.
      it->second->setFrame(header ? floatingHeaderRect(section) : floatingFooterRect(section));
    }
  };
  update(headerViews_, wantHeaders, true);
  update(footerViews_, wantFooters, false);
  // A floating header must stay above rows that came in after it.
  if (style_ == TableViewStyle::Plain) {
    for (auto& [section, view] : headerViews_) bringSubviewToFront(view.get());
    // Raised after the headers, so a footer covers a header where the two overlap.
    for (auto& [section, view] : footerViews_) bringSubviewToFront(view.get());
  }
}

void TableView::draw(Context& context, const Rect& rect) {
  ScrollView::draw(context, rect);
  // A row height above 0 is also what lets the loop below end, as it advances by that height.
  if (style_ != TableViewStyle::Plain || separatorStyle_ == TableViewCellSeparatorStyle::None || tableFooterView_ ||
      rowHeight_ <= 0) {
    return;
  }
  bool anyRow = false;
  for (const auto& s : sections_) anyRow = anyRow || s.rows() > 0;
  if (!anyRow) return;
  // Empty rows drawn below the last one, as far as the eye goes.
  const double px = 1.0 / Screen::main().scale();
  const double width = rect.width() - separatorInset_.left - separatorInset_.right;
  if (width <= 0) return;
  // Each line closes a row, so the first lies one row height below the sections. With sections
  // ending at 276, rows of 44 and a scale of 2, the lines cover 319.5 to 320, then 363.5 to 364,
  // and so on to the bottom of the rect.
  for (double y = sectionsBottom_ + rowHeight_; y - px < rect.maxY(); y += rowHeight_) {
    if (y < rect.minY()) continue;
    context.fillRect(Rect(rect.x() + separatorInset_.left, y - px, width, px), separatorColor_);
  }
}

// --- Data -----------------------------------------------------------------------------------------

void TableView::reloadData() {
  auto keep = weak_from_this().lock();
  // Runs before the rebuild, so didEndDisplayingCell is called while the geometry still matches
  // the paths it receives.
  recycleAll();
  selected_.clear();
  // recycle drops the pending touch only if its row had a cell, so it is cleared here for the
  // remaining cases.
  clearPendingTouch();
  // Rebuilt at once rather than at the next layout, because keepOffsetInBounds needs the new
  // content size. The cells themselves wait for the layout.
  rebuildGeometry();
  keepOffsetInBounds();
  setNeedsLayout();
  setNeedsDisplay();
}

// The animation argument is ignored and the change shows at the next layout. If the number of
// sections differs, the given indexes may no longer mean the same sections, so everything is
// reloaded.
void TableView::reloadSections(const std::vector<std::int64_t>& sections, TableViewRowAnimation) {
  ensureGeometry();
  auto source = dataSource();
  if (!source || source->numberOfSectionsInTableView(*this) != static_cast<std::int64_t>(sections_.size())) {
    Log::line("TableView: the number of sections changed; reloading everything");
    reloadData();
    return;
  }
  // The set removes duplicates, and a number without a section simply matches nothing.
  const std::set<std::int64_t> set(sections.begin(), sections.end());
  for (auto it = visible_.begin(); it != visible_.end();) {
    if (set.count(it->first.section)) {
      auto [p, cell] = *it;
      it = visible_.erase(it);
      recycle(p, cell);
    } else {
      ++it;
    }
  }
  for (std::int64_t s : set) {
    for (auto* views : {&headerViews_, &footerViews_}) {
      if (auto it = views->find(s); it != views->end()) {
        it->second->removeFromSuperview();
        views->erase(it);
      }
    }
  }
  // Only the reloaded sections lose their selection.
  std::erase_if(selected_, [&](const IndexPath& p) { return set.count(p.section) != 0; });
  // All heights are asked for again, since a change in one section moves every section after it.
  rebuildGeometry();
  keepOffsetInBounds();
  setNeedsLayout();
}

void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation) {
  ensureGeometry();
  auto source = dataSource();
  bool countsKept = source && source->numberOfSectionsInTableView(*this) == static_cast<std::int64_t>(sections_.size());
  for (std::size_t s = 0; countsKept && s < sections_.size(); ++s) {
    // Counts are compared in all sections, not just those of the given rows: a row added elsewhere
    // would also make the kept cells and paths disagree with the source.
    countsKept = source->numberOfRowsInSection(*this, static_cast<std::int64_t>(s)) == sections_[s].rows();
  }
  if (!countsKept) {
    Log::line("TableView: the number of rows changed; reloading everything");
    reloadData();
    return;
  }
  for (const IndexPath& p : indexPaths) {
    if (auto it = visible_.find(p); it != visible_.end()) {
      auto cell = it->second;
      visible_.erase(it);
      recycle(p, cell);
    }
    // The row is deselected even when it has no cell. A path listed twice does no harm, as the
    // second pass finds nothing.
    selected_.erase(p);
  }
  rebuildGeometry();
  keepOffsetInBounds();
  setNeedsLayout();
}

// --- Queries --------------------------------------------------------------------------------------

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) {
  // Finishes a pending layout first, as the other visible-row queries do, so that visible_ matches
  // the current data and offset.
  layoutIfNeeded();
  for (const auto& [p, c] : visible_) {
    if (c.get() == &cell) return p;
  }
  return std::nullopt;
}

// Gives null for a row that is out of view as well as for one that does not exist; no cell is made
// just to answer.
std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& p) {
  layoutIfNeeded();
  auto it = visible_.find(p);
  return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
  layoutIfNeeded();
  std::vector<std::shared_ptr<TableViewCell>> out;
  out.reserve(visible_.size());
  for (const auto& [p, cell] : visible_) out.push_back(cell);
  return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
  layoutIfNeeded();
  std::vector<IndexPath> out;
  out.reserve(visible_.size());
  for (const auto& [p, cell] : visible_) out.push_back(p);
  return out;
}

// Null when the section is out of view, has a header height of 0, or has neither a view nor a
// title.
std::shared_ptr<View> TableView::headerViewForSection(std::int64_t section) {
  layoutIfNeeded();
  auto it = headerViews_.find(section);
  return it == headerViews_.end() ? nullptr : it->second;
}

std::shared_ptr<View> TableView::footerViewForSection(std::int64_t section) {
  layoutIfNeeded();
  auto it = footerViews_.find(section);
  return it == footerViews_.end() ? nullptr : it->second;
}

void TableView::scrollToRowAtIndexPath(const IndexPath& p, TableViewScrollPosition position, bool animated) {
  if (!isValid(p)) {
    std::ostringstream os;
    os << "TableView: cannot scroll to missing row " << p;
    Log::line(os.str());
    return;
  }
  const Rect row = rectForRowAtIndexPath(p);
  const Section& s = sections_[static_cast<std::size_t>(p.section)];
  const EdgeInsets inset = contentInset();
  const double visibleHeight = bounds().height() - inset.top - inset.bottom;
  // In plain tables the pinned header and footer cover part of the view.
  const double top = style_ == TableViewStyle::Plain ? row.minY() - s.headerHeight : row.minY();
  // For a plain table the target is widened by the section's header and footer heights, so a row
  // is not left hidden under a pinned view.
  const double bottom = style_ == TableViewStyle::Plain ? row.maxY() + s.footerHeight : row.maxY();
  const double visibleTop = contentOffset().y + inset.top;
  double y = visibleTop;
  switch (position) {
    case TableViewScrollPosition::Top:
      y = top;
      break;
    case TableViewScrollPosition::Middle:
      // Centres the row itself between the content insets, without allowing for pinned headers or
      // footers.
      y = row.midY() - visibleHeight / 2;
      break;
    case TableViewScrollPosition::Bottom:
      y = bottom - visibleHeight;
      break;
    case TableViewScrollPosition::None:
      // Moves no further than needed, and not at all if the row is fully in view. With a visible
      // top of 200 and a height of 400, a bottom of 664 passes 600, so y becomes 264.
      if (top < visibleTop) {
        y = top;
      } else if (bottom > visibleTop + visibleHeight) {
        y = bottom - visibleHeight;
      }
      break;
  }
  // Here y is the wanted top of the visible area, and the offset is smaller by the top inset: 264
  // with an inset of 64 gives 200. The clamp keeps rows near either end from scrolling past the
  // content.
  const double target = std::clamp(y - inset.top, minimumContentOffset().y, maximumContentOffset().y);
  setContentOffset({contentOffset().x, target}, animated);
}

// --- Selection ------------------------------------------------------------------------------------

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
  if (selected_.empty()) return std::nullopt;
  // With several rows selected, this is the one with the lowest path.
  return *selected_.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const { return {selected_.begin(), selected_.end()}; }

// Selects from code without calling the delegate's selection callbacks; userTapped is the path
// that does. No index path clears the selection, even when multiple selection is allowed.
void TableView::selectRowAtIndexPath(std::optional<IndexPath> indexPath, bool animated, TableViewScrollPosition position) {
  if (indexPath && !isValid(*indexPath)) {
    std::ostringstream os;
    os << "TableView: cannot select missing row " << *indexPath;
    Log::line(os.str());
    return;
  }
  if (!indexPath || !allowsMultipleSelection_) {
    for (const auto& p : std::set<IndexPath>(selected_)) {
      if (!indexPath || p != *indexPath) deselectRowAtIndexPath(p, animated);
    }
  }
  if (!indexPath) return;
  selected_.insert(*indexPath);
  if (auto it = visible_.find(*indexPath); it != visible_.end()) it->second->setSelected(true, animated);
  // None means no scrolling here, whereas scrollToRowAtIndexPath takes it as the smallest scroll
  // that shows the row.
  if (position != TableViewScrollPosition::None) scrollToRowAtIndexPath(*indexPath, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated) {
  selected_.erase(indexPath);
  if (auto it = visible_.find(indexPath); it != visible_.end()) it->second->setSelected(false, animated);
}

// The delegate is asked before each change and may refuse it with an empty answer or name another
// row. In multiple selection a tap on a selected row deselects it.
void TableView::userTapped(const IndexPath& tapped) {
  auto keep = weak_from_this().lock();
  auto d = delegate();
  if (allowsMultipleSelection_ && selected_.count(tapped)) {
    const auto target = d ? d->willDeselectRowAtIndexPath(*this, tapped) : std::optional<IndexPath>(tapped);
    // Checked again because the delegate may have named a row that is not selected, or changed the
    // selection during the call.
    if (!target || !selected_.count(*target)) return;
    deselectRowAtIndexPath(*target, false);
    if (d) d->didDeselectRowAtIndexPath(*this, *target);
    return;
  }
  const auto target = d ? d->willSelectRowAtIndexPath(*this, tapped) : std::optional<IndexPath>(tapped);
  // The delegate may have named a missing row or reloaded the data, so the path is validated after
  // the call.
  if (!target || !isValid(*target)) return;
  if (!allowsMultipleSelection_) {
    // Loops over a copy because both the deselection and the delegate callback can change
    // selected_.
    for (const auto& p : std::set<IndexPath>(selected_)) {
      if (p == *target) continue;
      deselectRowAtIndexPath(p, false);
      if (d) d->didDeselectRowAtIndexPath(*this, p);
    }
  }
  selected_.insert(*target);
  if (auto it = visible_.find(*target); it != visible_.end()) it->second->setSelected(true, false);
  // In single selection, tapping the row that is already selected still reports it.
  if (d) d->didSelectRowAtIndexPath(*this, *target);
}

// --- Touches --------------------------------------------------------------------------------------

void TableView::clearPendingTouch() {
  if (pendingPath_) {
    if (auto it = visible_.find(*pendingPath_); it != visible_.end()) it->second->setHighlighted(false);
  }
  pendingPath_.reset();
  pendingTouch_.reset();
}

void TableView::touchesBegan(const TouchList& touches, const Event& event) {
  // A finger that stops a moving list only stops it.
  const bool wasMoving = isDecelerating();
  clearPendingTouch();
  // wasMoving is read before this call because handling the touch in the base class can end the
  // motion.
  ScrollView::touchesBegan(touches, event);
  // The pending row was already cleared above, so a second finger also cancels the tap begun by
  // the first.
  if (wasMoving || touches.size() != 1 || event.allTouches.size() != 1 || !allowsSelection_) return;
  layoutIfNeeded();
  const auto p = indexPathForRowAtPoint(touches.front()->locationInView(this));
  if (!p) return;
  pendingTouch_ = touches.front();
  pendingPath_ = p;
  auto d = delegate();
  // A refusal here only withholds the highlight; the pending row is already stored, so
  // touchesEnded can still select it.
  if (d && !d->shouldHighlightRowAtIndexPath(*this, *p)) return;
  if (auto it = visible_.find(*p); it != visible_.end()) it->second->setHighlighted(true);
}

void TableView::touchesEnded(const TouchList& touches, const Event& event) {
  auto keep = weak_from_this().lock();
  const auto touch = pendingTouch_.lock();
  // Copied because clearPendingTouch resets the member before the path is used.
  const auto path = pendingPath_;
  // Only the touch that began on the row counts; the end of another finger leaves the pending row
  // as it is.
  const bool ours = touch && std::find(touches.begin(), touches.end(), touch) != touches.end();
  if (ours) clearPendingTouch();
  ScrollView::touchesEnded(touches, event);
  // Comes last because the delegate may change the table. The path is checked again, since the
  // data may have changed while the finger was down.
  if (ours && path && allowsSelection_ && isValid(*path)) userTapped(*path);
}

void TableView::touchesCancelled(const TouchList& touches, const Event& event) {
  // With the pending row gone, a later touchesEnded has nothing to select.
  clearPendingTouch();
  ScrollView::touchesCancelled(touches, event);
}

}  // namespace kit

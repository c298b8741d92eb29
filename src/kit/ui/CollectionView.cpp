/*
 * Lays out sections of items with a waterfall layout and keeps cells only for the items that meet
 * the visible rectangle. Changes mark the layout invalid; the next layout pass or geometry query
 * asks the data source and delegate for counts and heights and computes all frames again. The
 * layout pass then recycles cells that left the view, fetches those that entered it, and does the
 * same for headers. Selection and the pending touch are stored as index paths rather than cells,
 * because a cell may serve another item after scrolling.
 */
#include "kit/ui/CollectionView.h"

#include <algorithm>
#include <sstream>

#include "kit/foundation/Log.h"
#include "kit/ui/Touch.h"

namespace kit {

CollectionView::CollectionView(const Rect& frame) : ScrollView(frame) { setAlwaysBounceVertical(true); }

CollectionView::~CollectionView() = default;

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  reloadData();
}

// Kept twice: here for item and header calls, and in the base class for scroll calls. Heights come
// from the delegate, so a new one makes the computed frames stale.
void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> delegate) {
  delegate_ = delegate;
  ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate));
  invalidateLayout();
}

void CollectionView::invalidateLayout() {
  layoutValid_ = false;
  setNeedsLayout();
}

void CollectionView::setHeaderHeight(double height) {
  headerHeight_ = std::max(0.0, height);
  invalidateLayout();
}

void CollectionView::registerCellFactory(const std::string& identifier, CellFactory factory) {
  pool_.registerFactory(identifier, std::move(factory));
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCellWithReuseIdentifier(const std::string& identifier,
                                                                                           const IndexPath& indexPath) {
  if (auto cell = pool_.take(identifier)) {
    // Only a cell from the pool needs this; a newly made one has no earlier content to clear.
    cell->prepareForReuse();
    return cell;
  }
  auto cell = pool_.make(identifier);
  if (!cell) {
    std::ostringstream os;
    os << "CollectionView: no cell registered as \"" << identifier << "\" for item " << indexPath;
    Log::line(os.str());
    return nullptr;
  }
  // recycle() files the cell under this identifier, so without it the cell could not be found for
  // reuse.
  cell->reuseIdentifier_ = identifier;
  return cell;
}

// Drops the selection without telling the delegate. recycleAll has already unhighlighted the cells
// by the time the pending touch is cleared, so that step only forgets the touch.
void CollectionView::reloadData() {
  recycleAll();
  selected_.reset();
  clearPendingTouch();
  invalidateLayout();
}

// --- Geometry -------------------------------------------------------------------------------------

void CollectionView::ensureLayout() {
  const double width = bounds().width();
  // Frames depend on the width, so a change of width alone forces a new computation, while
  // scrolling or a change of height reuses the old one.
  if (layoutValid_ && width == layoutWidth_) return;
  auto source = dataSource();
  auto d = delegate();
  std::vector<WaterfallLayout::SectionInput> input;
  if (source) {
    // A negative count from the data source is taken as zero, here and for items below.
    const std::int64_t sections = std::max<std::int64_t>(0, source->numberOfSectionsInCollectionView(*this));
    const double itemWidth = layout_.itemWidth(width);
    for (std::int64_t s = 0; s < sections; ++s) {
      WaterfallLayout::SectionInput section;
      const auto asked = d ? d->heightForHeaderInSection(*this, s) : std::nullopt;
      // The delegate can answer per section, even with 0; only no answer falls back to the common
      // height.
      section.headerHeight = asked ? *asked : headerHeight_;
      const std::int64_t items = std::max<std::int64_t>(0, source->numberOfItemsInSection(*this, s));
      section.itemHeights.reserve(static_cast<std::size_t>(items));
      for (std::int64_t i = 0; i < items; ++i) {
        // The delegate gets the column width so that it can scale the height to it. Without a
        // delegate, items have height 0.
        section.itemHeights.push_back(d ? d->heightForItemAtIndexPath(*this, IndexPath::forItem(i, s), itemWidth) : 0);
      }
      input.push_back(std::move(section));
    }
  }
  frames_ = layout_.layout(width, input);
  layoutWidth_ = width;
  // Set before the content size changes, so that a geometry query made in response returns at once
  // instead of computing again.
  layoutValid_ = true;
  // Items or sections that went away must not keep their cells or the selection.
  for (auto it = visible_.begin(); it != visible_.end();) {
    if (!isValid(it->first)) {
      // A copy keeps the cell alive once its map entry, and the reference in it, is gone.
      auto cell = it->second;
      it = visible_.erase(it);
      recycle(cell);
    } else {
      ++it;
    }
  }
  if (selected_ && !isValid(*selected_)) selected_.reset();
  setContentSize({width, frames_.contentHeight});
}

// Tests against the frames last computed, without updating them. In a section of three items row 2
// is valid and row 3 is not.
bool CollectionView::isValid(const IndexPath& p) {
  if (p.section < 0 || p.row < 0) return false;
  const auto s = static_cast<std::size_t>(p.section);
  return s < frames_.sections.size() && static_cast<std::size_t>(p.row) < frames_.sections[s].items.size();
}

std::int64_t CollectionView::numberOfSections() {
  ensureLayout();
  return static_cast<std::int64_t>(frames_.sections.size());
}

std::int64_t CollectionView::numberOfItemsInSection(std::int64_t section) {
  ensureLayout();
  if (section < 0 || static_cast<std::size_t>(section) >= frames_.sections.size()) return 0;
  return static_cast<std::int64_t>(frames_.sections[static_cast<std::size_t>(section)].items.size());
}

Rect CollectionView::rectForItemAtIndexPath(const IndexPath& p) {
  ensureLayout();
  if (!isValid(p)) return {};
  return frames_.sections[static_cast<std::size_t>(p.section)].items[static_cast<std::size_t>(p.row)];
}

Rect CollectionView::rectForHeaderInSection(std::int64_t section) {
  ensureLayout();
  if (section < 0 || static_cast<std::size_t>(section) >= frames_.sections.size()) return {};
  return frames_.sections[static_cast<std::size_t>(section)].header;
}

// The point is in content coordinates, like the frames. Gaps between items and headers give no
// result.
std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point point) {
  ensureLayout();
  for (std::size_t s = 0; s < frames_.sections.size(); ++s) {
    const auto& items = frames_.sections[s].items;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].contains(point)) {
        return IndexPath::forItem(static_cast<std::int64_t>(i), static_cast<std::int64_t>(s));
      }
    }
  }
  return std::nullopt;
}

// Paths come out by section and then by item, and updateVisibleCells needs that order for its
// binary search.
std::vector<IndexPath> CollectionView::indexPathsForItemsInRect(const Rect& rect) {
  ensureLayout();
  std::vector<IndexPath> paths;
  for (std::size_t s = 0; s < frames_.sections.size(); ++s) {
    const auto& section = frames_.sections[s];
    // Skips a whole section without testing its items. Touching edges do not count: for a
    // rectangle from 100 to 200, a section ending at 100 or starting at 200 is passed over.
    if (section.bottom <= rect.minY() || section.top >= rect.maxY()) continue;
    for (std::size_t i = 0; i < section.items.size(); ++i) {
      if (section.items[i].intersects(rect)) {
        paths.push_back(IndexPath::forItem(static_cast<std::int64_t>(i), static_cast<std::int64_t>(s)));
      }
    }
  }
  return paths;
}

// Finds only cells now in use; an item scrolled out of view gives null even though it exists.
std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(const IndexPath& p) {
  auto it = visible_.find(p);
  return it == visible_.end() ? nullptr : it->second;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() {
  std::vector<IndexPath> paths;
  for (const auto& [p, cell] : visible_) paths.push_back(p);
  return paths;
}

// --- Cells ----------------------------------------------------------------------------------------

void CollectionView::layoutSubviews() {
  ScrollView::layoutSubviews();
  // The data source and delegate are called below and might release this view, so it is held until
  // the pass ends.
  auto keep = weak_from_this().lock();
  ensureLayout();
  updateVisibleCells();
  updateHeaders();
}

// The caller uses the result at once, so there must be a cell here even when the data source is
// gone or returns null; cellToShow decides which one.
std::shared_ptr<CollectionViewCell> CollectionView::makeCell(const IndexPath& p) {
  auto source = dataSource();
  return cellToShow(source ? source->cellForItemAtIndexPath(*this, p) : nullptr, visible_,
                    "CollectionView", "item", p);
}

// Highlight and selection are cleared before pooling so they do not show up on the next item that
// gets the cell.
void CollectionView::recycle(const std::shared_ptr<CollectionViewCell>& cell) {
  cell->setHighlighted(false);
  cell->setSelected(false);
  cell->removeFromSuperview();
  pool_.put(cell->reuseIdentifier(), cell);
}

void CollectionView::recycleAll() {
  // Emptied first, so that visible_ no longer lists the cells while they are taken down. The
  // clear() matters because a moved-from map has no guaranteed content.
  auto cells = std::move(visible_);
  visible_.clear();
  for (const auto& [p, cell] : cells) recycle(cell);
  for (auto& [s, view] : headers_) view->removeFromSuperview();
  headers_.clear();
}

// Cells that left are recycled before new ones are asked for, so one scroll step can reuse the
// cells it has just freed.
void CollectionView::updateVisibleCells() {
  const Rect visible(contentOffset(), bounds().size);
  const std::vector<IndexPath> wanted = indexPathsForItemsInRect(visible);
  for (auto it = visible_.begin(); it != visible_.end();) {
    if (!std::binary_search(wanted.begin(), wanted.end(), it->first)) {
      auto cell = it->second;
      // Must come before the erase, since clearPendingTouch finds the cell to unhighlight through
      // visible_.
      if (pendingPath_ == it->first) clearPendingTouch();
      it = visible_.erase(it);
      recycle(cell);
    } else {
      ++it;
    }
  }
  for (const IndexPath& p : wanted) {
    const Rect frame = rectForItemAtIndexPath(p);
    if (auto found = visible_.find(p); found != visible_.end()) {
      // A cell that stays on screen is only moved, as a new layout may have changed its frame; the
      // data source is not asked again.
      found->second->setFrame(frame);
      continue;
    }
    auto cell = makeCell(p);
    cell->setFrame(frame);
    // Recycling removed the mark, so it is restored from selected_ when the selected item scrolls
    // back in.
    cell->setSelected(selected_ == p);
    visible_.emplace(p, cell);
    // Inserted at the back, so cells lie under the headers, which are added at the front.
    if (cell->superviewPtr() != this) insertSubview(cell, 0);
  }
}

void CollectionView::updateHeaders() {
  const Rect visible(contentOffset(), bounds().size);
  auto source = dataSource();
  for (std::size_t s = 0; s < frames_.sections.size(); ++s) {
    const auto section = static_cast<std::int64_t>(s);
    const Rect frame = frames_.sections[s].header;
    // A header of no height has an empty frame and never asks for a view.
    const bool wanted = !frame.isEmpty() && frame.intersects(visible);
    auto it = headers_.find(section);
    if (!wanted) {
      if (it != headers_.end()) {
        // Headers are not pooled; one that scrolls back in is asked for anew.
        it->second->removeFromSuperview();
        headers_.erase(it);
      }
      continue;
    }
    if (it == headers_.end()) {
      auto view = source ? source->viewForHeaderInSection(*this, section) : nullptr;
      // Nothing is stored when no view comes back, so the data source is asked again on the next
      // pass.
      if (!view) continue;
      it = headers_.emplace(section, view).first;
      addSubview(view);
    }
    it->second->setFrame(frame);
  }
}

// --- Selection ------------------------------------------------------------------------------------

void CollectionView::selectItemAtIndexPath(std::optional<IndexPath> indexPath) {
  // An invalid path leaves the selection as it was, while no path at all clears it. The delegate
  // hears nothing of changes made here; only userTapped reports them.
  if (indexPath && !isValid(*indexPath)) return;
  if (selected_) {
    if (auto cell = cellForItemAtIndexPath(*selected_)) cell->setSelected(false);
  }
  selected_ = indexPath;
  if (selected_) {
    if (auto cell = cellForItemAtIndexPath(*selected_)) cell->setSelected(true);
  }
}

void CollectionView::deselectItemAtIndexPath(const IndexPath& indexPath) {
  if (selected_ == indexPath) selectItemAtIndexPath(std::nullopt);
}

void CollectionView::userTapped(const IndexPath& tapped) {
  auto d = delegate();
  // Read before the selection changes, to name the item that lost it. Tapping the selected item
  // again reports a selection but no deselection.
  const auto previous = selected_;
  selectItemAtIndexPath(tapped);
  if (previous && *previous != tapped && d) d->didDeselectItemAtIndexPath(*this, *previous);
  if (d) d->didSelectItemAtIndexPath(*this, tapped);
}

void CollectionView::clearPendingTouch() {
  if (pendingPath_) {
    if (auto cell = cellForItemAtIndexPath(*pendingPath_)) cell->setHighlighted(false);
  }
  pendingPath_.reset();
  pendingTouch_.reset();
}

void CollectionView::touchesBegan(const TouchList& touches, const Event& event) {
  // A finger that stops a moving collection only stops it.
  const bool wasMoving = isDecelerating();
  clearPendingTouch();
  ScrollView::touchesBegan(touches, event);
  // Only a single finger can begin a tap; a second one anywhere leaves no item pending.
  if (wasMoving || touches.size() != 1 || event.allTouches.size() != 1) return;
  // Brings frames and cells up to date, so that the item found under the finger has its cell to
  // highlight.
  layoutIfNeeded();
  const auto p = indexPathForItemAtPoint(touches.front()->locationInView(this));
  if (!p) return;
  pendingTouch_ = touches.front();
  pendingPath_ = p;
  if (auto cell = cellForItemAtIndexPath(*p)) cell->setHighlighted(true);
}

void CollectionView::touchesEnded(const TouchList& touches, const Event& event) {
  // The delegate may release this view from within the tap callback.
  auto keep = weak_from_this().lock();
  const auto touch = pendingTouch_.lock();
  const auto path = pendingPath_;
  const bool ours = touch && std::find(touches.begin(), touches.end(), touch) != touches.end();
  // The path was copied above, so clearing is possible before the base class runs and its
  // callbacks see no pending touch.
  if (ours) clearPendingTouch();
  ScrollView::touchesEnded(touches, event);
  // Checked again because callbacks since the touch began may have reloaded the data and removed
  // the item.
  if (ours && path && isValid(*path)) userTapped(*path);
}

void CollectionView::touchesCancelled(const TouchList& touches, const Event& event) {
  // A cancelled touch takes the highlight away and selects nothing.
  clearPendingTouch();
  ScrollView::touchesCancelled(touches, event);
}

}  // namespace kit

#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "kit/ui/IndexPath.h"
#include "kit/ui/ReusePool.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/TableViewCell.h"

namespace kit {

class TableView;

// Plain tables float the header of the section at the top while its rows pass under it; grouped
// tables leave a gap between sections and scroll headers with the rows.
enum class TableViewStyle { Plain, Grouped };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
// Accepted for the platform's signatures; rows change at once.
enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };

// Where a table's rows come from. Held weakly.
class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual std::int64_t numberOfSectionsInTableView(TableView&) { return 1; }
  virtual std::int64_t numberOfRowsInSection(TableView& tableView, std::int64_t section) = 0;
  // Usually a cell from `dequeueReusableCellWithIdentifier`, filled for the row.
  virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) = 0;
  // A non-empty title gives the section a standard header (or footer) view.
  virtual std::string titleForHeaderInSection(TableView&, std::int64_t /*section*/) { return {}; }
  virtual std::string titleForFooterInSection(TableView&, std::int64_t /*section*/) { return {}; }
};

// What a table asks and tells about its rows, besides the scroll view's calls. Held weakly;
// every call optional. A height left unanswered (nullopt) is the table's own.
class TableViewDelegate : public ScrollViewDelegate {
 public:
  virtual std::optional<double> heightForRowAtIndexPath(TableView&, const IndexPath&) { return std::nullopt; }
  virtual std::optional<double> heightForHeaderInSection(TableView&, std::int64_t /*section*/) { return std::nullopt; }
  virtual std::optional<double> heightForFooterInSection(TableView&, std::int64_t /*section*/) { return std::nullopt; }
  // Asked when the section's header (footer) comes into view; the view is kept while visible.
  virtual std::shared_ptr<View> viewForHeaderInSection(TableView&, std::int64_t /*section*/) { return nullptr; }
  virtual std::shared_ptr<View> viewForFooterInSection(TableView&, std::int64_t /*section*/) { return nullptr; }
  virtual void willDisplayCell(TableView&, TableViewCell&, const IndexPath&) {}
  virtual void didEndDisplayingCell(TableView&, TableViewCell&, const IndexPath&) {}
  virtual bool shouldHighlightRowAtIndexPath(TableView&, const IndexPath&) { return true; }
  // May redirect the selection to another row, or refuse it (nullopt).
  virtual std::optional<IndexPath> willSelectRowAtIndexPath(TableView&, const IndexPath& indexPath) { return indexPath; }
  virtual void didSelectRowAtIndexPath(TableView&, const IndexPath&) {}
  virtual std::optional<IndexPath> willDeselectRowAtIndexPath(TableView&, const IndexPath& indexPath) { return indexPath; }
  virtual void didDeselectRowAtIndexPath(TableView&, const IndexPath&) {}
};

// A vertical list of rows in sections, with section headers and footers and a header and footer
// view for the whole table. Heights come from the delegate or the table's fixed heights, so the
// content size is known without building a row; only the rows in view have cells, and cells that
// scroll out are handed out again through `dequeueReusableCellWithIdentifier`. A tap selects a
// row (the delegate hears of it); the screen usually deselects it again, animated.
class TableView : public ScrollView {
 public:
  using CellFactory = std::function<std::shared_ptr<TableViewCell>()>;

  static constexpr double kDefaultRowHeight = 44;
  // Heights of a section header or footer the table sizes itself (see sectionHeaderHeight).
  static constexpr double kPlainTitleHeight = 22;
  static constexpr double kGroupedTitleHeight = 38;
  static constexpr double kGroupedSpacing = 18;

  explicit TableView(const Rect& frame = Rect(), TableViewStyle style = TableViewStyle::Plain);
  ~TableView() override;

  TableViewStyle style() const { return style_; }

  void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
  std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
  // Also the scroll view's delegate.
  void setDelegate(std::weak_ptr<TableViewDelegate> delegate);
  std::shared_ptr<TableViewDelegate> delegate() const { return delegate_.lock(); }

  // --- Heights ---
  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double height);
  // Negative (the default) sizes each section's header itself: plain tables give a titled header
  // kPlainTitleHeight and an untitled one 0; grouped tables give kGroupedTitleHeight and
  // kGroupedSpacing. A delegate's answer wins over both. Footers alike.
  double sectionHeaderHeight() const { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(double height);
  double sectionFooterHeight() const { return sectionFooterHeight_; }
  void setSectionFooterHeight(double height);

  // Above the first section and below the last, as wide as the table, as high as their frames.
  const std::shared_ptr<View>& tableHeaderView() const { return tableHeaderView_; }
  void setTableHeaderView(std::shared_ptr<View> view);
  const std::shared_ptr<View>& tableFooterView() const { return tableFooterView_; }
  void setTableFooterView(std::shared_ptr<View> view);

  // --- Separators (plain tables also line the empty space below the last row, unless a table
  // footer view is set) ---
  TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(TableViewCellSeparatorStyle style);
  Color separatorColor() const { return separatorColor_; }
  void setSeparatorColor(Color color);
  EdgeInsets separatorInset() const { return separatorInset_; }
  void setSeparatorInset(EdgeInsets inset);

  // --- Cells ---
  void registerCellFactory(const std::string& identifier, CellFactory factory);
  // Registers `T` (made with (style Default, identifier) when it takes them, else by default).
  template <typename T>
  void registerCellClass(const std::string& identifier) {
    registerCellFactory(identifier, [identifier]() -> std::shared_ptr<TableViewCell> {
      if constexpr (std::is_constructible_v<T, TableViewCellStyle, std::string>) {
        return std::make_shared<T>(TableViewCellStyle::Default, identifier);
      } else {
        return std::make_shared<T>();
      }
    });
  }
  // A cell that scrolled out with this identifier, else a new one from the registered factory,
  // else nullptr (the data source then makes its own).
  std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
  // As above; with a factory registered there is always a cell (logged when none is).
  std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier, const IndexPath& indexPath);
  template <typename T>
  std::shared_ptr<T> dequeueReusableCell(const std::string& identifier) {
    return std::dynamic_pointer_cast<T>(dequeueReusableCellWithIdentifier(identifier));
  }
  // How many cells the registered factories made (the size of the cell population).
  std::size_t createdCellCount() const { return pool_.madeCount(); }

  // --- Data ---
  // Asks the data source again for everything; the selection is cleared and the offset kept
  // within the new content.
  void reloadData();
  // Asks again for these sections (rows) only. When the data source's counts changed elsewhere
  // the whole table reloads instead (logged).
  void reloadSections(const std::vector<std::int64_t>& sections, TableViewRowAnimation animation = TableViewRowAnimation::Automatic);
  void reloadRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths,
                              TableViewRowAnimation animation = TableViewRowAnimation::Automatic);
  std::int64_t numberOfSections();
  std::int64_t numberOfRowsInSection(std::int64_t section);

  // --- Geometry (content coordinates; empty rects for paths that do not exist) ---
  Rect rectForSection(std::int64_t section);
  Rect rectForHeaderInSection(std::int64_t section);
  Rect rectForFooterInSection(std::int64_t section);
  Rect rectForRowAtIndexPath(const IndexPath& indexPath);
  std::optional<IndexPath> indexPathForRowAtPoint(Point point);
  std::vector<IndexPath> indexPathsForRowsInRect(const Rect& rect);
  std::optional<IndexPath> indexPathForCell(const TableViewCell& cell);
  // The cell on screen for the row, else nullptr.
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& indexPath);
  std::vector<std::shared_ptr<TableViewCell>> visibleCells();
  std::vector<IndexPath> indexPathsForVisibleRows();
  std::shared_ptr<View> headerViewForSection(std::int64_t section);
  std::shared_ptr<View> footerViewForSection(std::int64_t section);
  void scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated);

  // --- Selection ---
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows);
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool allows);
  std::optional<IndexPath> indexPathForSelectedRow() const;
  std::vector<IndexPath> indexPathsForSelectedRows() const;
  // Selects without asking or telling the delegate; nullopt clears the selection.
  void selectRowAtIndexPath(std::optional<IndexPath> indexPath, bool animated, TableViewScrollPosition position);
  void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);

  void layoutSubviews() override;
  void draw(Context& context, const Rect& rect) override;
  void touchesBegan(const TouchList& touches, const Event& event) override;
  void touchesEnded(const TouchList& touches, const Event& event) override;
  void touchesCancelled(const TouchList& touches, const Event& event) override;

 private:
  struct Section {
    double top = 0;
    double headerHeight = 0;
    double footerHeight = 0;
    std::vector<double> rowEdges;  // rows + 1 edges, absolute
    std::int64_t rows() const { return static_cast<std::int64_t>(rowEdges.size()) - 1; }
    double rowsTop() const { return rowEdges.front(); }
    double rowsBottom() const { return rowEdges.back(); }
    double bottom() const { return rowEdges.back() + footerHeight; }
  };

  void ensureGeometry();
  void invalidateGeometry();
  void rebuildGeometry();
  double resolvedHeaderHeight(std::int64_t section, TableViewDataSource* source, TableViewDelegate* delegate);
  double resolvedFooterHeight(std::int64_t section, TableViewDataSource* source, TableViewDelegate* delegate);
  void keepOffsetInBounds();
  bool isValid(const IndexPath& indexPath);
  // The first section whose bottom lies below `y`.
  std::size_t firstSectionBelow(double y) const;
  Rect floatingHeaderRect(std::int64_t section) const;
  Rect floatingFooterRect(std::int64_t section) const;

  void layoutTableHeaderAndFooter();
  void updateVisibleCells();
  void updateSectionViews();
  std::shared_ptr<TableViewCell> makeCell(const IndexPath& indexPath);
  void configureCell(TableViewCell& cell, const IndexPath& indexPath);
  void recycle(const IndexPath& indexPath, const std::shared_ptr<TableViewCell>& cell);
  void recycleAll();
  std::shared_ptr<View> makeSectionView(std::int64_t section, bool header);

  void userTapped(const IndexPath& indexPath);
  void clearPendingTouch();

  TableViewStyle style_;
  std::weak_ptr<TableViewDataSource> dataSource_;
  std::weak_ptr<TableViewDelegate> delegate_;
  double rowHeight_ = kDefaultRowHeight;
  double sectionHeaderHeight_ = -1;
  double sectionFooterHeight_ = -1;
  std::shared_ptr<View> tableHeaderView_;
  std::shared_ptr<View> tableFooterView_;
  TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
  Color separatorColor_ = Color::fromRGB(0xc8c7cc);
  EdgeInsets separatorInset_{0, TableViewCell::kMargin, 0, 0};
  bool allowsSelection_ = true;
  bool allowsMultipleSelection_ = false;

  bool geometryValid_ = false;
  std::vector<Section> sections_;
  double sectionsTop_ = 0;
  double sectionsBottom_ = 0;

  ReusePool<TableViewCell> pool_;
  std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
  std::map<std::int64_t, std::shared_ptr<View>> headerViews_;
  std::map<std::int64_t, std::shared_ptr<View>> footerViews_;
  std::set<IndexPath> selected_;

  std::weak_ptr<Touch> pendingTouch_;
  std::optional<IndexPath> pendingPath_;
};

}  // namespace kit

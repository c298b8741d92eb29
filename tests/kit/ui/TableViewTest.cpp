// Tables: where rows, headers and footers go for each style and way of giving heights, cell reuse
// while scrolling, selection and reload.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/Log.h"
#include "Harness.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewHeaderFooterView.h"
#include "kit/ui/Window.h"

namespace {

using kit::IndexPath;

// Rows and titles from plain data; heights from the delegate only where a case asks for them.
struct Rows : kit::TableViewDataSource, kit::TableViewDelegate {
  // One entry per section, holding that section's row count. The default is two sections of three
  // rows.
  std::vector<std::int64_t> rows{3, 3};
  std::vector<std::string> headerTitles, footerTitles;
  // An unset function, or one that returns nullopt, leaves the row height to the table's own
  // setting.
  std::function<std::optional<double>(const IndexPath&)> rowHeight;
  std::optional<double> headerHeight, footerHeight;
  std::map<std::int64_t, std::shared_ptr<kit::View>> headerViews;
  std::vector<IndexPath> selected, deselected;
  int cellsAsked = 0;

  std::int64_t numberOfSectionsInTableView(kit::TableView&) override { return std::int64_t(rows.size()); }
  std::int64_t numberOfRowsInSection(kit::TableView&, std::int64_t s) override { return rows[std::size_t(s)]; }
  std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView& table, const IndexPath& path) override {
    ++cellsAsked;
    // The identifier must match the one makeTable registers, which is what lets the table create a
    // cell when none is waiting for reuse.
    auto cell = table.dequeueReusableCellWithIdentifier("row", path);
    // The text names the section and row, such as 0-12, so a reused cell that kept its old content
    // would show up in the scrolling test.
    cell->textLabel()->setText(std::to_string(path.section) + "-" + std::to_string(path.row));
    return cell;
  }
  std::string titleForHeaderInSection(kit::TableView&, std::int64_t s) override {
    // Sections beyond the end of the list have no title, so a test may fill in only the sections
    // it cares about.
    return std::size_t(s) < headerTitles.size() ? headerTitles[std::size_t(s)] : "";
  }
  std::string titleForFooterInSection(kit::TableView&, std::int64_t s) override {
    return std::size_t(s) < footerTitles.size() ? footerTitles[std::size_t(s)] : "";
  }
  std::optional<double> heightForRowAtIndexPath(kit::TableView&, const IndexPath& p) override {
    return rowHeight ? rowHeight(p) : std::nullopt;
  }
  std::optional<double> heightForHeaderInSection(kit::TableView&, std::int64_t) override { return headerHeight; }
  std::optional<double> heightForFooterInSection(kit::TableView&, std::int64_t) override { return footerHeight; }
  std::shared_ptr<kit::View> viewForHeaderInSection(kit::TableView&, std::int64_t s) override {
    auto it = headerViews.find(s);
    // With no view given for a section, the table falls back to that section's title.
    return it == headerViews.end() ? nullptr : it->second;
  }
  void didSelectRowAtIndexPath(kit::TableView&, const IndexPath& p) override { selected.push_back(p); }
  void didDeselectRowAtIndexPath(kit::TableView&, const IndexPath& p) override { deselected.push_back(p); }
};

class TableViewTest : public testsupport::ScreenTest {
 protected:
  std::shared_ptr<kit::TableView> makeTable(kit::TableViewStyle style) {
    auto table = std::make_shared<kit::TableView>(kit::Rect(0, 0, 375, 667), style);
    table->registerCellClass<kit::TableViewCell>("row");
    // The table holds its data source and delegate weakly, so the fixture's rows member keeps them
    // alive. A test that wants another source must assign rows before it calls makeTable.
    table->setDataSource(rows);
    table->setDelegate(rows);
    app.window()->addSubview(table);
    return table;
  }
  std::shared_ptr<Rows> rows = std::make_shared<Rows>();
};

// One row of the layout table. The setup function runs after the table has its data source and
// before the reload, so it may change both the data and the table's own settings.
struct TableLayoutCase {
  const char* name;
  kit::TableViewStyle style;
  std::function<void(Rows&, kit::TableView&)> setup;
  // Expected: the first section's header and first row, the second section's header and first
  // row, the whole height.
  kit::Rect header0, row00, header1, row10;
  double contentHeight;
};

TEST_F(TableViewTest, RowsHeadersAndFootersGoWhereTheirHeightsSay) {
  using Style = kit::TableViewStyle;
  const double W = 375;
  // Each section stacks its header, three rows and footer, and the next starts where it ends. Rows
  // are 44 high unless set otherwise. With plain titles, the header takes 22 and the rows 132, so
  // the second header is at 154, its first row at 176 and the end at 308. Without a title or a set
  // height, a plain header keeps its place with height 0.
  const std::vector<TableLayoutCase> cases{
      {"plain, fixed rows, no titles", Style::Plain, [](Rows&, kit::TableView& t) { t.setRowHeight(50); },
       {0, 0, W, 0}, {0, 0, W, 50}, {0, 150, W, 0}, {0, 150, W, 50}, 300},
      {"plain, titled headers", Style::Plain,
       [](Rows& r, kit::TableView&) { r.headerTitles = {"A", "B"}; },
       {0, 0, W, 22}, {0, 22, W, 44}, {0, 154, W, 22}, {0, 176, W, 44}, 308},
      {"plain, table's own header height", Style::Plain,
       [](Rows&, kit::TableView& t) { t.setSectionHeaderHeight(30); },
       {0, 0, W, 30}, {0, 30, W, 44}, {0, 162, W, 30}, {0, 192, W, 44}, 324},
      {"plain, delegate header height wins", Style::Plain,
       [](Rows& r, kit::TableView& t) {
         // Both heights are set so that the case shows which one counts: with 10 from the
         // delegate, the second header is at 10 + 132 = 142, not 162.
         t.setSectionHeaderHeight(30);
         r.headerHeight = 10;
       },
       {0, 0, W, 10}, {0, 10, W, 44}, {0, 142, W, 10}, {0, 152, W, 44}, 284},
      {"plain, per-row heights", Style::Plain,
       [](Rows& r, kit::TableView&) { r.rowHeight = [](const IndexPath& p) { return 30.0 + 10 * double(p.row); }; },
       {0, 0, W, 0}, {0, 0, W, 30}, {0, 120, W, 0}, {0, 120, W, 30}, 240},
      {"plain, table header and footer views", Style::Plain,
       [](Rows&, kit::TableView& t) {
         // The table's header view pushes every section down by 100, and its footer view adds 60
         // after the last row: 100 + 132 + 132 + 60 = 424. Their widths of 10 are replaced by the
         // table's width.
         t.setTableHeaderView(std::make_shared<kit::View>(kit::Rect(0, 0, 10, 100)));
         t.setTableFooterView(std::make_shared<kit::View>(kit::Rect(0, 0, 10, 60)));
       },
       {0, 100, W, 0}, {0, 100, W, 44}, {0, 232, W, 0}, {0, 232, W, 44}, 424},
      {"grouped, delegate footer height", Style::Grouped, [](Rows& r, kit::TableView&) { r.footerHeight = 5; },
       {0, 0, W, 18}, {0, 18, W, 44}, {0, 155, W, 18}, {0, 173, W, 44}, 310},
      {"grouped, no titles", Style::Grouped, [](Rows&, kit::TableView&) {},
       {0, 0, W, 18}, {0, 18, W, 44}, {0, 168, W, 18}, {0, 186, W, 44}, 336},
      {"grouped, titles and footers", Style::Grouped,
       [](Rows& r, kit::TableView&) {
         // A titled header or footer in a grouped table takes 38, an untitled one 18. The first
         // section is 38 + 132 + 38 = 208 high and the second 38 + 132 + 18 = 188, together 396.
         r.headerTitles = {"A", "B"};
         r.footerTitles = {"a", ""};
       },
       {0, 0, W, 38}, {0, 38, W, 44}, {0, 208, W, 38}, {0, 246, W, 44}, 396},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh data for each case, so titles and heights set by one do not leak into the next.
    rows = std::make_shared<Rows>();
    auto table = makeTable(c.style);
    c.setup(*rows, *table);
    // The setup changed the data after the table received its source, so the table must ask again
    // before its geometry is read. The layout then places the cells compared below.
    table->reloadData();
    table->layoutIfNeeded();
    EXPECT_EQ(table->rectForHeaderInSection(0), c.header0);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}), c.row00);
    EXPECT_EQ(table->rectForHeaderInSection(1), c.header1);
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}), c.row10);
    EXPECT_EQ(table->contentSize().height, c.contentHeight);
    if (auto footer = table->tableFooterView()) {
      // The footer view ends exactly at the content's end: 424 - 60 = 364.
      EXPECT_EQ(footer->frame(), kit::Rect(0, c.contentHeight - 60, W, 60));
      EXPECT_EQ(table->tableHeaderView()->frame(), kit::Rect(0, 0, W, 100));
    }
    // The cells on screen sit where the geometry says.
    if (auto cell = table->cellForRowAtIndexPath({1, 0})) {
      EXPECT_EQ(cell->frame(), c.row10);
    }
    // The reverse lookup, from a point just below the row's top edge back to its path.
    EXPECT_EQ(table->indexPathForRowAtPoint({10, c.row10.y() + 1}), (IndexPath{1, 0}));
    // Paths that do not exist have no place.
    EXPECT_EQ(table->rectForRowAtIndexPath({5, 0}), kit::Rect());
    // The section exists here but has only rows 0 to 2, which covers the other way a path can be
    // missing.
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 9}), kit::Rect());
    // Keeps the tables of earlier cases from piling up in the shared window.
    table->removeFromSuperview();
  }
}

TEST_F(TableViewTest, HeaderViewsComeFromTheDelegateOrTheTitles) {
  auto custom = std::make_shared<kit::View>(kit::Rect(0, 0, 10, 10));
  rows->headerViews[0] = custom;
  // The empty first title leaves section 0 to its custom view, while section 1 has only a title.
  rows->headerTitles = {"", "第二节"};
  auto table = makeTable(kit::TableViewStyle::Plain);
  // Set after the table was made, which is early enough because the reload below asks for heights
  // again.
  rows->headerHeight = 40;
  table->reloadData();
  table->layoutIfNeeded();
  EXPECT_EQ(table->headerViewForSection(0), custom);
  // The custom view is stretched from 10 x 10 to the table's width and the delegate's header
  // height.
  EXPECT_EQ(custom->frame(), kit::Rect(0, 0, 375, 40));
  auto titled = std::dynamic_pointer_cast<kit::TableViewHeaderFooterView>(table->headerViewForSection(1));
  ASSERT_TRUE(titled);
  EXPECT_EQ(titled->textLabel()->text(), "第二节");
}

TEST_F(TableViewTest, ScrollingReusesCellsInsteadOfMakingNew) {
  rows->rows = {200};
  auto table = makeTable(kit::TableViewStyle::Plain);
  table->reloadData();
  table->layoutIfNeeded();
  const auto firstScreen = table->createdCellCount();
  EXPECT_GE(firstScreen, 15u);  // 667 / 44
  EXPECT_LE(firstScreen, 17u);
  // The step of 37 is smaller than a row, so rows enter and leave about one at a time and none is
  // jumped over. The range ends near the last full screen, at 8800 - 667 = 8133.
  for (double y = 0; y < 200 * 44 - 667; y += 37) {
    table->setContentOffset({0, y});
    table->layoutIfNeeded();
  }
  // Scrolling through all 200 rows may add two cells at most, for moments when one more row is
  // partly visible. Without reuse, the count would approach 200.
  EXPECT_LE(table->createdCellCount(), firstScreen + 2);
  // Each visible cell shows its own row.
  for (const auto& path : table->indexPathsForVisibleRows()) {
    auto cell = table->cellForRowAtIndexPath(path);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->textLabel()->text(), "0-" + std::to_string(path.row));
    // The lookup from cell to path must follow the reuse too, since the same cell object has stood
    // for several rows by now.
    EXPECT_EQ(table->indexPathForCell(*cell), path);
  }
}

TEST_F(TableViewTest, ATapSelectsAndTheScreenDeselects) {
  auto table = makeTable(kit::TableViewStyle::Plain);
  table->reloadData();
  table->layoutIfNeeded();
  // This is the sixth row, at 220 to 264 in a plain table without headers, so it is on screen and
  // has a cell.
  auto cell = table->cellForRowAtIndexPath({1, 2});
  ASSERT_TRUE(cell);
  EXPECT_TRUE(app.tap(*cell));
  EXPECT_EQ(rows->selected, (std::vector<IndexPath>{{1, 2}}));
  EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{1, 2}));
  EXPECT_TRUE(cell->isSelected());

  table->deselectRowAtIndexPath({1, 2}, true);
  // The deselection was asked for with animation, so the clock gets time to finish it before the
  // cell's state is read.
  app.advance(0.3);
  EXPECT_FALSE(table->indexPathForSelectedRow());
  EXPECT_FALSE(cell->isSelected());

  // With selection off a tap does nothing.
  table->setAllowsSelection(false);
  app.tap(*cell);
  // The one entry is from the first tap, so the second added nothing.
  EXPECT_EQ(rows->selected.size(), 1u);
}

TEST_F(TableViewTest, ReloadAsksAgainAndClearsTheSelection) {
  auto table = makeTable(kit::TableViewStyle::Grouped);
  table->reloadData();
  table->selectRowAtIndexPath(IndexPath{0, 1}, false, kit::TableViewScrollPosition::None);
  rows->rows = {1, 0, 4};
  table->reloadData();
  table->layoutIfNeeded();
  EXPECT_EQ(table->numberOfSections(), 3);
  EXPECT_EQ(table->numberOfRowsInSection(1), 0);
  EXPECT_EQ(table->numberOfRowsInSection(2), 4);
  EXPECT_FALSE(table->indexPathForSelectedRow());
  // The sections hold 1 + 0 + 4 rows. With 18 above and below each of the three sections, the
  // content is 108 + 220 = 328 high, so all five rows fit on the screen.
  EXPECT_EQ(table->visibleCells().size(), 5u);

  // Fewer rows after scrolling far down: the offset comes back within the content.
  rows->rows = {100};
  table->reloadData();
  // This is within reach for 100 rows, whose content is 4400 + 36 = 4436 high, but far past the
  // end of the two rows loaded next.
  table->setContentOffset({0, 3000});
  rows->rows = {2};
  table->reloadData();
  table->layoutIfNeeded();
  EXPECT_LE(table->contentOffset().y, table->maximumContentOffset().y);
  // Both rows must have cells, which would fail if the table still laid out the region around the
  // old offset.
  EXPECT_EQ(table->visibleCells().size(), 2u);
}

}  // namespace

// A data source that answers no cell, or the same cell for every row, still gets a row each: a
// blank cell stands in, and the log says why.
TEST_F(TableViewTest, MissingOrRepeatedCellsAreReplacedByBlankOnes) {
  // Inherits the two sections of three rows and spoils only the cells, so six rows are expected in
  // both variants.
  struct Broken : Rows {
    std::shared_ptr<kit::TableViewCell> only = std::make_shared<kit::TableViewCell>();
    bool none = false;
    std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView&, const IndexPath&) override {
      return none ? nullptr : only;
    }
  };
  for (const bool none : {false, true}) {
    SCOPED_TRACE(none ? "no cell" : "one cell for all");
    auto broken = std::make_shared<Broken>();
    broken->none = none;
    // Assigned before makeTable, which hands whatever rows points to over to the new table.
    rows = broken;
    // Capturing starts before the table exists, so messages from its first layout are not missed.
    kit::LogCapture log;
    auto table = makeTable(kit::TableViewStyle::Plain);
    table->layoutIfNeeded();
    // Collecting addresses in a set counts a cell used for two rows only once. Six entries
    // therefore prove that each of the six rows has a cell of its own.
    std::set<kit::TableViewCell*> distinct;
    for (const auto& cell : table->visibleCells()) distinct.insert(cell.get());
    EXPECT_EQ(distinct.size(), 6u);
    EXPECT_TRUE(log.contains(none ? "gave no cell for row" : "gave a cell already on screen for row"));
    table->removeFromSuperview();
  }
}

// A data source that makes a new cell for every row instead of reusing one: the cells that scroll
// away are not all kept waiting for reuse that never comes.
TEST_F(TableViewTest, CellsNeverReusedAreNotHoardedWhileScrolling) {
  struct Fresh : Rows {
    // Weak references record every cell made without keeping it alive, so the count at the end
    // shows only what others still hold.
    std::vector<std::weak_ptr<kit::TableViewCell>> made;
    std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView&, const IndexPath&) override {
      // The reuse identifier makes these cells candidates for the table's reuse store, even though
      // this source never takes one back.
      auto cell = std::make_shared<kit::TableViewCell>(kit::TableViewCellStyle::Default, "fresh");
      made.push_back(cell);
      return cell;
    }
  };
  auto fresh = std::make_shared<Fresh>();
  fresh->rows = {3000};
  rows = fresh;
  auto table = makeTable(kit::TableViewStyle::Plain);
  table->layoutIfNeeded();
  // Steps of 300 are shorter than the 667 high screen, so no row is skipped, and about seven new
  // rows appear each time. Nearly all 3000 rows get a cell this way.
  for (double y = 0; y < 3000 * 44 - 667; y += 300) {
    table->setContentOffset({0, y});
    table->layoutIfNeeded();
  }
  const auto alive = std::count_if(fresh->made.begin(), fresh->made.end(), [](const auto& w) { return !w.expired(); });
  EXPECT_GT(fresh->made.size(), 2000u);
  // A screen shows about 16 rows, so the limit leaves room for a modest reserve but not for the
  // thousands of cells made.
  EXPECT_LT(alive, 200);
}

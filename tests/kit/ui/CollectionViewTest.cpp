/*
 * Checks the waterfall layout as plain arithmetic, from widths and heights to rectangles, and then
 * the collection view that shows its cells through it. The view tests share one data source that
 * is also the delegate: it supplies item heights, hands out dequeued cells and records what the
 * view reports. After the heights change, a test calls reloadData and then layoutIfNeeded before
 * it looks at cells or taps.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/WaterfallLayout.h"

using kit::CollectionView;
using kit::CollectionViewCell;
using kit::EdgeInsets;
using kit::IndexPath;
using kit::Rect;
using kit::WaterfallLayout;

namespace {

// One row of the table: the layout's settings, its input and the rectangles expected back. Insets
// are given as top, left, bottom, right, and each section input is a header height followed by its
// item heights.
struct LayoutCase {
  std::string name;
  std::int64_t columns;
  EdgeInsets inset;
  double columnSpacing, itemSpacing;
  double viewWidth;
  std::vector<WaterfallLayout::SectionInput> sections;
  std::vector<std::vector<Rect>> items;  // expected, per section
  std::vector<Rect> headers;             // expected, per section
  double contentHeight;
};

// The inset case shows the sums. Of 120 points, 4 + 6 go to the insets and 10 to the gap, which
// leaves two columns of 50. The third item goes under the shorter left column, at 8 + 30 = 38. The
// longer column ends at 58, and the bottom inset makes the height 64.
std::vector<LayoutCase> layoutCases() {
  // A section starts where the one before it ends, bottom inset included: 2 + 30 + 3 = 35 for the
  // second header, then 20 for the header and 2 for the inset put its item at 57. An empty section
  // adds no item spacing, so its height is 10 + 5 + 7 = 22. A header without height is expected as
  // an empty rectangle.
  return {
      {"OneColumnStacksWithSpacing", 1, {}, 0, 5, 100, {{0, {10, 20, 30}}},
       {{Rect(0, 0, 100, 10), Rect(0, 15, 100, 20), Rect(0, 40, 100, 30)}}, {Rect()}, 70},
      // Equal heights tie at every step: the leftmost column takes the item.
      {"TiesGoToTheLeftColumn", 3, {}, 0, 0, 90, {{0, {10, 10, 10, 10}}},
       {{Rect(0, 0, 30, 10), Rect(30, 0, 30, 10), Rect(60, 0, 30, 10), Rect(0, 10, 30, 10)}}, {Rect()}, 20},
      // A tall first item makes the next two items stack in the right column.
      {"ItemsFillTheShortestColumn", 2, {}, 10, 10, 210, {{0, {100, 20, 20, 20, 20}}},
       {{Rect(0, 0, 100, 100), Rect(110, 0, 100, 20), Rect(110, 30, 100, 20), Rect(110, 60, 100, 20),
         Rect(110, 90, 100, 20)}},
       {Rect()}, 110},
      {"InsetsNarrowTheColumnsAndPadTheSection", 2, {8, 4, 6, 6}, 10, 0, 120, {{0, {30, 50, 10}}},
       {{Rect(4, 8, 50, 30), Rect(64, 8, 50, 50), Rect(4, 38, 50, 10)}}, {Rect()}, 64},
      {"HeaderSitsAboveTheTopInset", 2, {5, 0, 5, 0}, 0, 0, 100, {{40, {10, 20}}},
       {{Rect(0, 45, 50, 10), Rect(50, 45, 50, 20)}}, {Rect(0, 0, 100, 40)}, 70},
      {"SectionsFollowOneAnother", 2, {2, 0, 3, 0}, 0, 4, 100, {{0, {10, 30}}, {20, {5}}},
       {{Rect(0, 2, 50, 10), Rect(50, 2, 50, 30)}, {Rect(0, 57, 50, 5)}}, {Rect(), Rect(0, 35, 100, 20)}, 65},
      {"EmptySectionKeepsHeaderAndInsets", 2, {5, 0, 7, 0}, 0, 9, 100, {{10, {}}},
       {{}}, {Rect(0, 0, 100, 10)}, 22},
      {"NegativeHeightsCountAsNothing", 2, {}, 0, 0, 100, {{-5, {-10, 10}}},
       {{Rect(0, 0, 50, 0), Rect(0, 0, 50, 10)}}, {Rect()}, 10},
  };
}

}  // namespace

TEST(WaterfallLayout, PlacesHeadersAndItemsForEveryCase) {
  for (const LayoutCase& c : layoutCases()) {
    SCOPED_TRACE(c.name);
    WaterfallLayout layout;
    layout.setColumnCount(c.columns);
    layout.setSectionInset(c.inset);
    layout.setColumnSpacing(c.columnSpacing);
    layout.setItemSpacing(c.itemSpacing);
    const auto result = layout.layout(c.viewWidth, c.sections);
    // Stops here if the section counts differ, because the loop below indexes the result by the
    // expected sections.
    ASSERT_EQ(result.sections.size(), c.items.size());
    for (std::size_t s = 0; s < c.items.size(); ++s) {
      EXPECT_EQ(result.sections[s].items, c.items[s]) << "section " << s;
      EXPECT_EQ(result.sections[s].header, c.headers[s]) << "section " << s;
    }
    EXPECT_DOUBLE_EQ(result.contentHeight, c.contentHeight);
  }
}

TEST(WaterfallLayout, ColumnCountBelowOneMeansOneColumn) {
  WaterfallLayout layout;
  // Zero columns would leave nothing to divide the width by; the count is raised to one, and the
  // item gets the full 80.
  layout.setColumnCount(0);
  EXPECT_EQ(layout.columnCount(), 1);
  EXPECT_DOUBLE_EQ(layout.itemWidth(80), 80);
}

namespace {

// Counts the calls to prepareForReuse, which tells a recycled cell from one made new.
class TagCell : public CollectionViewCell {
 public:
  int reuses = 0;
  void prepareForReuse() override { ++reuses; }
};

// The heights are the whole content: one inner list per section and one number per item. The
// default is a single section of 40 items, each 100 high. Section and item counts are read from it
// on each call, so they cannot disagree with the heights.
struct Source : kit::CollectionViewDataSource, kit::CollectionViewDelegate {
  std::vector<std::vector<double>> heights{std::vector<double>(40, 100)};
  std::vector<IndexPath> selected, deselected;
  std::vector<double> askedWidths;
  std::int64_t numberOfSectionsInCollectionView(CollectionView&) override {
    return static_cast<std::int64_t>(heights.size());
  }
  std::int64_t numberOfItemsInSection(CollectionView&, std::int64_t s) override {
    return static_cast<std::int64_t>(heights[static_cast<std::size_t>(s)].size());
  }
  std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& view, const IndexPath& p) override {
    auto cell = view.dequeueReusableCellWithReuseIdentifier("tag", p);
    // Packs the path into one number, so a test can see which item a cell was last set up for.
    // Values stay distinct while a section has no more than 1000 rows.
    cell->setTag(p.section * 1000 + p.row);
    return cell;
  }
  double heightForItemAtIndexPath(CollectionView&, const IndexPath& p, double width) override {
    // Keeps the width offered for each item, so that a test can check the column width: 200 / 2 =
    // 100.
    askedWidths.push_back(width);
    return heights[static_cast<std::size_t>(p.section)][static_cast<std::size_t>(p.row)];
  }
  void didSelectItemAtIndexPath(CollectionView&, const IndexPath& p) override { selected.push_back(p); }
  void didDeselectItemAtIndexPath(CollectionView&, const IndexPath& p) override { deselected.push_back(p); }
};

class CollectionViewTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    collection = std::make_shared<CollectionView>(Rect(0, 0, 200, 300));
    collection->layout().setColumnCount(2);
    // The class must be registered under the identifier before the first layout, because that
    // layout asks the source for cells and the source dequeues them by this name.
    collection->registerCellClass<TagCell>("tag");
    collection->setDataSource(source);
    collection->setDelegate(source);
    window->addSubview(collection);
    collection->layoutIfNeeded();
  }
  std::shared_ptr<Source> source = std::make_shared<Source>();
  std::shared_ptr<CollectionView> collection;
};

}  // namespace

TEST_F(CollectionViewTest, OnlyItemsInViewHaveCellsAndScrolledOutCellsAreReused) {
  // Two columns of 100-high items in a 300-high view: three rows are in sight.
  EXPECT_EQ(collection->contentSize().height, 2000);
  // Forty items in two columns make 20 rows, hence the content height of 2000; three rows of two
  // are in view.
  EXPECT_EQ(collection->indexPathsForVisibleItems().size(), 6u);
  EXPECT_EQ(source->askedWidths.front(), 100);
  const std::size_t made = collection->createdCellCount();
  // Offset 1000 is the top of row 10, so the first visible item is 10 * 2 = 20. None of the first
  // six items is still in view, so their cells are free for the six new ones and the created count
  // must not grow.
  collection->setContentOffset({0, 1000});
  collection->layoutIfNeeded();
  const auto visible = collection->indexPathsForVisibleItems();
  ASSERT_EQ(visible.size(), 6u);
  EXPECT_EQ(visible.front(), IndexPath::forItem(20, 0));
  EXPECT_EQ(collection->createdCellCount(), made);
  auto cell = std::dynamic_pointer_cast<TagCell>(collection->cellForItemAtIndexPath(IndexPath::forItem(20, 0)));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->tag(), 20);
  // The cell was prepared once, for its second item; its first use did not count as a reuse.
  EXPECT_EQ(cell->reuses, 1);
  EXPECT_EQ(cell->reuseIdentifier(), "tag");
  EXPECT_EQ(cell->frame(), Rect(0, 1000, 100, 100));
}

TEST_F(CollectionViewTest, ATapSelectsTheItemUnderTheFingerAndTellsTheDelegate) {
  // The first item fills the left column down to 50 and the second fills the right one down to
  // 150. The third goes to the shorter left column, from 50 to 110, so the tap at y = 80 lands on
  // it.
  source->heights = {{50, 150, 60}};
  collection->reloadData();
  collection->layoutIfNeeded();
  window->tap({150, 100});  // the tall right item
  window->tap({50, 80});    // the third item, under the first in the left column
  EXPECT_EQ(source->selected, (std::vector<IndexPath>{IndexPath::forItem(1, 0), IndexPath::forItem(2, 0)}));
  // Selecting the third item takes the selection from the second, and the delegate hears of that
  // too.
  EXPECT_EQ(source->deselected, (std::vector<IndexPath>{IndexPath::forItem(1, 0)}));
  EXPECT_EQ(collection->indexPathForSelectedItem(), IndexPath::forItem(2, 0));
  EXPECT_TRUE(collection->cellForItemAtIndexPath(IndexPath::forItem(2, 0))->isSelected());
  EXPECT_FALSE(collection->cellForItemAtIndexPath(IndexPath::forItem(1, 0))->isSelected());
  // Both columns have ended by y = 150. A tap that hits no item reports no new selection.
  window->tap({50, 250});  // empty space below the items
  EXPECT_EQ(source->selected.size(), 2u);
}

TEST_F(CollectionViewTest, ADragScrollsWithoutSelecting) {
  drag({100, 250}, {100, 50});
  // Gives the scrolling time to come to rest before the offset is read.
  advance(5);
  EXPECT_GT(collection->contentOffset().y, 0);
  EXPECT_TRUE(source->selected.empty());
}

TEST_F(CollectionViewTest, ReloadWithFewerItemsDropsTheSelectionAndStaleCells) {
  // Item 5 no longer exists after the reload, so keeping the selection would leave a path that
  // points at nothing.
  collection->selectItemAtIndexPath(IndexPath::forItem(5, 0));
  source->heights = {{30}};
  collection->reloadData();
  collection->layoutIfNeeded();
  EXPECT_FALSE(collection->indexPathForSelectedItem());
  EXPECT_EQ(collection->indexPathsForVisibleItems(), (std::vector<IndexPath>{IndexPath::forItem(0, 0)}));
  EXPECT_EQ(collection->contentSize().height, 30);
  std::size_t cellsShown = 0;
  // Counts only subviews that are cells, so other views inside the collection view do not matter.
  // A cell left over from the old content would raise the count above one.
  for (const auto& v : collection->subviews()) cellsShown += std::dynamic_pointer_cast<CollectionViewCell>(v) ? 1 : 0;
  EXPECT_EQ(cellsShown, 1u);
}

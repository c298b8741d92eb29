/*
 * Checks that a table screen supplies its own table with rows and receives its taps, and that the
 * table does not own the screen. FruitList answers the table from a plain vector and records the
 * rows tapped. The first test puts it in a window and follows a tap from window coordinates to the
 * delegate call, while the second drops the screen and asks the table that is left.
 */
#include "kit/ui/TableViewController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "kit/ui/TableViewCell.h"

namespace kit {
namespace {

class FruitList : public TableViewController {
 public:
  std::vector<std::string> rows{"apple", "pear", "plum"};
  std::vector<std::int64_t> tapped;

  std::int64_t numberOfRowsInSection(TableView&, std::int64_t) override { return static_cast<std::int64_t>(rows.size()); }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath& indexPath) override {
    auto cell = std::make_shared<TableViewCell>();
    cell->textLabel()->setText(rows[static_cast<std::size_t>(indexPath.row)]);
    return cell;
  }
  void didSelectRowAtIndexPath(TableView&, const IndexPath& indexPath) override { tapped.push_back(indexPath.row); }
};

class TableViewControllerTest : public uitest::UiTest {};

TEST_F(TableViewControllerTest, ItsViewIsATableFillingTheScreenThatAsksTheScreenForRows) {
  auto list = ViewController::create<FruitList>();
  window->setRootViewController(list);
  window->makeKeyAndVisible();
  // Gives the main loop time to bring the screen up and lay out the table before its cells are
  // read.
  advance(0.5);

  auto table = list->tableView();
  ASSERT_TRUE(table);
  EXPECT_EQ(table, list->view());
  EXPECT_EQ(table->frame(), Rect(0, 0, 375, 667));
  EXPECT_EQ(table->numberOfRowsInSection(0), 3);
  ASSERT_EQ(table->visibleCells().size(), 3u);
  EXPECT_EQ(table->cellForRowAtIndexPath(IndexPath::forRow(1, 0))->textLabel()->text(), "pear");

  const auto cell = table->cellForRowAtIndexPath(IndexPath::forRow(2, 0));
  // A null target converts the point to window coordinates, which is what the window's tap
  // expects. Half the cell's height keeps the point well inside the row.
  window->tap(cell->convertPoint({20, cell->bounds().height() / 2}, nullptr));
  EXPECT_EQ(list->tapped, std::vector<std::int64_t>{2}) << "the screen is also the table's delegate";
}

TEST_F(TableViewControllerTest, TheTableDoesNotKeepItsScreenAlive) {
  auto list = ViewController::create<FruitList>();
  std::weak_ptr<FruitList> weak = list;
  // This separate reference keeps the table alive after the screen is released, so it can be asked
  // for rows with its data source gone.
  auto table = list->tableView();
  list.reset();
  EXPECT_TRUE(weak.expired()) << "data source and delegate are weak";
  EXPECT_EQ(table->numberOfRowsInSection(0), 0) << "a table whose screen is gone shows nothing";
}

}  // namespace
}  // namespace kit

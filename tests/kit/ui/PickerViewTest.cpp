/*
 * Drives a two-wheel picker with simulated touches and direct calls, while one object supplies its
 * rows and logs what it reports. A test sets up or changes the rows, reloads, turns or taps a
 * wheel, lets the clock run, and then compares the selected rows with that log. Turns made by a
 * finger are logged when they end on a new row, while selections made by code leave the log empty.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "UiTestSupport.h"
#include "kit/graphics/Font.h"
#include "kit/ui/Label.h"
#include "kit/ui/PickerView.h"

using kit::PickerView;
using kit::Rect;

namespace {

// The outer index of the rows is the component, the inner one the row. Lookups are not bounds
// checked, so a caller has to stay within the two counts.
struct Wheels : kit::PickerViewDataSource, kit::PickerViewDelegate {
  std::vector<std::vector<std::string>> rows{{"a", "b", "c", "d", "e"}, {"1", "2"}};
  std::vector<std::pair<std::int64_t, std::int64_t>> picked;  // (row, component)
  std::int64_t numberOfComponentsInPickerView(PickerView&) override { return static_cast<std::int64_t>(rows.size()); }
  std::int64_t numberOfRowsInComponent(PickerView&, std::int64_t c) override {
    return static_cast<std::int64_t>(rows[static_cast<std::size_t>(c)].size());
  }
  std::string titleForRow(PickerView&, std::int64_t r, std::int64_t c) override {
    return rows[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
  }
  void didSelectRow(PickerView&, std::int64_t row, std::int64_t component) override { picked.emplace_back(row, component); }
};

class PickerViewTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    picker = std::make_shared<PickerView>(Rect(0, 100, 300, PickerView::kDefaultHeight));
    picker->setDataSource(wheels);
    picker->setDelegate(wheels);
    window->addSubview(picker);
    window->layoutIfNeeded();
  }
  // A slow vertical drag on the wheel at x, held still before the finger lifts.
  void turn(double x, double dy) {
    // The finger starts halfway down the picker, which itself begins 100 points down the window.
    const double y = 100 + PickerView::kDefaultHeight / 2;
    drag({x, y}, {x, y + dy}, 10, 0.016, false);
    // The drag leaves the finger down. Without this pause the lift could carry the drag's speed
    // on, and the resting row would no longer follow from dy alone.
    advance(0.3);
    up(1, {x, y + dy});
  }
  std::shared_ptr<Wheels> wheels = std::make_shared<Wheels>();
  std::shared_ptr<PickerView> picker;
};

}  // namespace

TEST_F(PickerViewTest, WheelsComeFromTheDataSourceAndShareTheWidth) {
  EXPECT_EQ(picker->numberOfComponents(), 2);
  EXPECT_EQ(picker->numberOfRowsInComponent(0), 5);
  EXPECT_EQ(picker->titleForRow(3, 0), "d");
  EXPECT_EQ(picker->titleForRow(1, 1), "2");
  // Wheel 1 has only rows 0 and 1, so row 2 gives an empty title; likewise wheel 2 does not exist
  // and has -1 as its selected row.
  EXPECT_EQ(picker->titleForRow(2, 1), "");
  EXPECT_EQ(picker->selectedRowInComponent(0), 0);
  EXPECT_EQ(picker->selectedRowInComponent(2), -1);
  EXPECT_EQ(picker->rectForComponent(1), Rect(150, 0, 150, PickerView::kDefaultHeight));
}

TEST_F(PickerViewTest, SelectRowClampsAndTellsNobody) {
  picker->selectRow(3, 0, false);
  picker->selectRow(9, 1, true);
  // The last call decides: 9 lies past the two rows of wheel 1 and -4 before them, so the wheel is
  // left on row 0.
  picker->selectRow(-4, 1, true);
  EXPECT_EQ(picker->selectedRowInComponent(0), 3);
  EXPECT_EQ(picker->selectedRowInComponent(1), 0);
  EXPECT_TRUE(wheels->picked.empty());
}

TEST_F(PickerViewTest, APanTurnsTheWheelUnderTheFingerAndSnapsToTheNearestRow) {
  // Up by a little less than two and a half rows: the wheel rests on a whole row.
  turn(75, -2.4 * PickerView::kDefaultRowHeight);
  EXPECT_EQ(picker->selectedRowInComponent(0), 2);
  EXPECT_EQ(picker->selectedRowInComponent(1), 0);
  // The selection is already known at the lift, but the wheel needs time to glide to its resting
  // place.
  advance(1);
  const auto wheel = picker->subviews().front();
  // A wheel scrolls by its bounds origin, so row 2 rests at twice the row height; 2.4 rows of
  // travel round to 2.
  EXPECT_DOUBLE_EQ(wheel->bounds().y(), 2 * PickerView::kDefaultRowHeight);
  // Far past the end of the second wheel: it stops on its last row.
  turn(225, -150);
  EXPECT_EQ(picker->selectedRowInComponent(1), 1);
  EXPECT_EQ(wheels->picked, (std::vector<std::pair<std::int64_t, std::int64_t>>{{2, 0}, {1, 1}}));
}

TEST_F(PickerViewTest, APanThatEndsOnTheSameRowReportsNothing) {
  picker->selectRow(2, 0, false);
  // A downward drag goes back towards lower rows: from row 2 to about 1.7, which snaps to 2 again.
  turn(75, 0.3 * PickerView::kDefaultRowHeight);
  EXPECT_EQ(picker->selectedRowInComponent(0), 2);
  EXPECT_TRUE(wheels->picked.empty());
}

TEST_F(PickerViewTest, ReloadKeepsTheRowWhereItStillExists) {
  picker->selectRow(4, 0, false);
  picker->selectRow(1, 1, false);
  wheels->rows = {{"x", "y"}, {"1", "2", "3"}};
  picker->reloadAllComponents();
  // Row 4 is gone from a wheel of two rows, so the selection falls back to the last one, 1. Wheel
  // 1 grew and keeps its row.
  EXPECT_EQ(picker->selectedRowInComponent(0), 1);
  EXPECT_EQ(picker->selectedRowInComponent(1), 1);
  wheels->rows = {{}};
  picker->reloadAllComponents();
  EXPECT_EQ(picker->numberOfComponents(), 1);
  EXPECT_EQ(picker->selectedRowInComponent(0), -1);
  turn(75, -60);  // a wheel without rows does not turn
  EXPECT_TRUE(wheels->picked.empty());
}

// New rows may arrive while a finger is on a wheel; the drag then ends without touching a wheel
// that lost its rows or is gone.
TEST_F(PickerViewTest, AReloadUnderTheFingerEndsTheTurnQuietly) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> rows;
    double x;
  };
  const std::vector<Case> cases{
      {"the second wheel goes away", {{"a", "b"}}, 225},
      {"the first wheel loses its rows", {{}, {"1", "2"}}, 75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    wheels->rows = {{"a", "b", "c", "d", "e"}, {"1", "2"}};
    picker->reloadAllComponents();
    wheels->picked.clear();
    const double y = 100 + PickerView::kDefaultHeight / 2;
    drag({c.x, y}, {c.x, y - 40}, 10, 0.016, false);
    // The rows change between two moves of the same touch, so the later move and lift reach a
    // picker whose wheel is gone or empty.
    wheels->rows = c.rows;
    picker->reloadAllComponents();
    move(1, {c.x, y - 80});
    advance(0.3);
    up(1, {c.x, y - 80});
    // Leaves time for a late snap to report, which would show up in the log.
    advance(1);
    EXPECT_TRUE(wheels->picked.empty());
  }
}

TEST_F(PickerViewTest, ATapOnARowOffTheBandTurnsTheWheelToIt) {
  const double band = 100 + PickerView::kDefaultHeight / 2;
  struct Case {
    const char* name;
    double x, dy;  // the tap, rows away from the band's middle
    std::int64_t wheel0, wheel1;
    std::size_t reports;
  };
  // The picker is not reset between cases, so selections and report counts build on the case
  // before. Wheel 0 goes 0 + 2 = 2, stays, then 2 - 1 = 1; wheel 1 is asked for row 3 and stops at
  // 1. The tap on the band adds no report.
  const Case cases[] = {
      {"two rows below", 75, 2, 2, 0, 1},
      {"on the band", 75, 0, 2, 0, 1},
      {"one row above", 75, -1, 1, 0, 2},
      {"past the last row", 225, 3, 1, 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const kit::Point at{c.x, band + c.dy * PickerView::kDefaultRowHeight};
    down(1, at);
    up(1, at);
    advance(0.5);
    EXPECT_EQ(picker->selectedRowInComponent(0), c.wheel0);
    EXPECT_EQ(picker->selectedRowInComponent(1), c.wheel1);
    EXPECT_EQ(wheels->picked.size(), c.reports);
  }
}

TEST_F(PickerViewTest, RowsTakeTheFontAndShrinkATitleWiderThanTheWheel) {
  picker->setRowFont(kit::Font::systemFont(14));
  // Nineteen full-width characters at 14 points need about 266 points, well over the 150 of one
  // wheel.
  wheels->rows[0][1] = "克孜勒苏柯尔克孜自治州克孜勒苏柯尔克孜";
  picker->reloadComponent(0);
  window->layoutIfNeeded();
  std::vector<std::shared_ptr<kit::Label>> labels;
  // A wheel may hold views other than its rows, so only labels are collected, one for each of the
  // five rows.
  for (const auto& view : picker->subviews().front()->subviews()) {
    if (auto label = std::dynamic_pointer_cast<kit::Label>(view)) labels.push_back(label);
  }
  ASSERT_EQ(labels.size(), 5u);
  for (const auto& label : labels) {
    EXPECT_EQ(label->font().pointSize(), 14);
    EXPECT_TRUE(label->adjustsFontSizeToFitWidth());
    EXPECT_LE(label->frame().width(), 150);
  }
  EXPECT_EQ(picker->titleForRow(1, 0), "克孜勒苏柯尔克孜自治州克孜勒苏柯尔克孜") << "the name stays whole";
}

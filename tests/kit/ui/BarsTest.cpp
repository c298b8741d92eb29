/*
 * Places a toolbar and a tab bar in the test window, taps their items with simulated touches and
 * checks frames, callbacks and selection. Each bar is laid out explicitly after its items are set,
 * because the frames and the tap points are read from the result.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/TabBar.h"
#include "kit/ui/Toolbar.h"

namespace {

class BarsTest : public uitest::UiTest {
 protected:
  // Finds the centre in the view's own bounds and converts it with a null target into the
  // coordinates that the touches use, so it works for views nested in a bar.
  void tapMiddle(const kit::View& view) {
    const kit::Rect b = view.bounds();
    const kit::Point p = view.convertPoint({b.width() / 2, b.height() / 2}, nullptr);
    down(1, p);
    up(1, p);
    advance(0.1);
  }
};

TEST_F(BarsTest, AToolbarLinesItsItemsUpFromTheLeftAndFixedSpacesPushThem) {
  auto toolbar = std::make_shared<kit::Toolbar>(kit::Rect(0, 623, 375, kit::Toolbar::kHeight));
  window->addSubview(toolbar);
  int saved = 0;
  auto save = kit::BarButtonItem::withTitle("保存", [&] { ++saved; });
  auto share = kit::BarButtonItem::withCustomView(std::make_shared<kit::View>(kit::Rect(0, 0, 30, 20)));
  toolbar->setItems({save, kit::BarButtonItem::fixedSpace(100), share});
  toolbar->layoutIfNeeded();

  const kit::Rect first = save->customView()->frame();
  EXPECT_EQ(first.x(), kit::Toolbar::kItemGap);
  EXPECT_DOUBLE_EQ(first.y(), (kit::Toolbar::kHeight - first.height()) / 2) << "centred in the bar";
  // The fixed space adds its 100 to a single item gap and brings no second gap. The y of 12 is (44
  // - 20) / 2, centred in the bar.
  EXPECT_EQ(share->customView()->frame(), kit::Rect(first.maxX() + kit::Toolbar::kItemGap + 100, 12, 30, 20));
  tapMiddle(*save->customView());
  EXPECT_EQ(saved, 1);

  // New items take the place of the old ones.
  toolbar->setItems({share});
  EXPECT_EQ(save->customView()->superview(), nullptr);
  EXPECT_EQ(toolbar->subviews().size(), 1u);
}

TEST_F(BarsTest, ATabBarSplitsItsWidthAndATapSelectsAndReports) {
  auto tabBar = std::make_shared<kit::TabBar>(kit::Rect(0, 618, 375, kit::TabBar::kHeight));
  window->addSubview(tabBar);
  std::vector<std::int64_t> reported;
  tabBar->setSelectionHandler([&](const kit::TabBarItem& item) { reported.push_back(item.tag); });
  tabBar->setItems({{"首页", 10}, {"发现", 20}, {"我的", 30}});
  tabBar->layoutIfNeeded();
  EXPECT_EQ(tabBar->selectedIndex(), -1);
  EXPECT_FALSE(tabBar->buttonAtIndex(3));
  // Three items share 375 points, 125 each.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(tabBar->buttonAtIndex(i)->frame(), kit::Rect(125.0 * i, 0, 125, 49)) << i;

  tapMiddle(*tabBar->buttonAtIndex(2));
  tapMiddle(*tabBar->buttonAtIndex(0));
  // The handler receives the items themselves, so the tags 30 and 10 are recorded and not the
  // indexes 2 and 0.
  EXPECT_EQ(reported, (std::vector<std::int64_t>{30, 10}));
  EXPECT_EQ(tabBar->selectedIndex(), 0);
  EXPECT_TRUE(tabBar->buttonAtIndex(0)->isSelected());
  EXPECT_FALSE(tabBar->buttonAtIndex(2)->isSelected());

  tabBar->setSelectedIndex(1);
  EXPECT_EQ(reported.size(), 2u) << "selecting from code tells nobody";
  tabBar->setSelectedIndex(7);
  EXPECT_EQ(tabBar->selectedIndex(), 1) << "out of range is ignored";
}

}  // namespace

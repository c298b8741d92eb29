// Smaller pieces around the screens: bar items that outlive their bar, nibs and classes by name,
// plain headers that float, the overlay's masks, pictures on reused cells.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/foundation/RunLoop.h"
#include "Harness.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/ClassRegistry.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Nib.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/TableView.h"
#include "kit/ui/Window.h"

namespace {

using ScreenPartsTest = testsupport::ScreenTest;

// The title setter runs only after the controller and its bar are destroyed, so a leftover
// callback from the navigation item into the bar would touch freed memory. The screen survives
// because it is declared outside the block.
TEST_F(ScreenPartsTest, AScreenOutlivingItsNavigationControllerCanStillChangeItsTitle) {
  auto kept = std::make_shared<kit::ViewController>();
  {
    auto nav = std::make_shared<kit::NavigationController>(std::make_shared<kit::ViewController>());
    app.setRoot(nav);
    // Pushed without animation, so the bar already shows this screen's item on the next line,
    // which proves that the bar was attached to it before being destroyed.
    nav->pushViewController(kept, false);
    EXPECT_EQ(nav->navigationBar()->topItem(), kept->navigationItem());
    // Swapping the root drops the app's hold on the controller. The local pointer still holds it
    // until the block closes.
    app.setRoot(std::make_shared<kit::ViewController>());
  }
  // The bar is gone; the item it watched must not call into it.
  kept->setTitle("还在");
  EXPECT_EQ(kept->navigationItem()->title(), "还在");
}

TEST_F(ScreenPartsTest, TheBarShowsTitleViewAndSideViews) {
  auto screen = std::make_shared<kit::ViewController>();
  auto nav = std::make_shared<kit::NavigationController>(screen);
  app.setRoot(nav);
  auto bar = nav->navigationBar();
  // The title is set after the bar is on screen, so the label has to follow the change to the item
  // instead of reading it once.
  screen->setTitle("影库");
  EXPECT_EQ(bar->titleLabel()->text(), "影库");
  EXPECT_EQ(bar->titleLabel()->superview(), bar);

  // The side views have different widths, 30 and 40, so a title centred in the space left between
  // them would miss the middle of the bar that is checked below.
  auto left = std::make_shared<kit::View>(kit::Rect(0, 0, 30, 30));
  auto right = std::make_shared<kit::View>(kit::Rect(0, 0, 40, 30));
  auto title = std::make_shared<kit::View>(kit::Rect(0, 0, 120, 30));
  screen->navigationItem()->setLeftView(left);
  screen->navigationItem()->setRightView(right);
  screen->navigationItem()->setTitleView(title);
  // Frames are valid only after layout, so it is forced before the positions are read.
  bar->layoutIfNeeded();
  EXPECT_EQ(left->superview(), bar);
  EXPECT_EQ(right->superview(), bar);
  EXPECT_EQ(title->superview(), bar);
  // A custom title view takes the label's place: the label leaves the bar instead of staying
  // underneath.
  EXPECT_EQ(bar->titleLabel()->superview(), nullptr);
  EXPECT_LT(left->frame().maxX(), title->frame().minX());
  EXPECT_GT(right->frame().minX(), title->frame().maxX());
  EXPECT_DOUBLE_EQ(title->frame().midX(), bar->bounds().width() / 2);
  EXPECT_LE(right->frame().maxX(), bar->bounds().width());

  // A background picture replaces the tint.
  auto picture = kit::Image::blank({10, 44}, kit::Color::fromRGB(0xff0000));
  bar->setBackgroundImage(picture);
  EXPECT_EQ(bar->backgroundImage(), picture);
}

// Screens pull their side buttons towards the edges with negative spacers; however far, the
// buttons stay whole on the bar, where a finger reaches them.
TEST_F(ScreenPartsTest, ASpacerPullsASideButtonToTheEdgeButNotPastIt) {
  // The three pulls differ but the expected edges don't, so a stronger pull must be clamped. Each
  // round builds a new screen and controller, so no items carry over.
  for (const double spacer : {-8.0, -10.0, -20.0}) {
    SCOPED_TRACE(spacer);
    auto screen = std::make_shared<kit::ViewController>();
    app.setRoot(std::make_shared<kit::NavigationController>(screen));
    auto left = std::make_shared<kit::Button>(kit::Rect(0, 0, 50, 44));
    left->setTitle("返回");
    left->setTitleColor(kit::Color::black());
    auto right = std::make_shared<kit::Button>(kit::Rect(0, 0, 50, 25));
    right->setTitle("设置");
    right->setTitleColor(kit::Color::black());
    screen->navigationItem()->setLeftBarButtonItems(
        {kit::BarButtonItem::fixedSpace(spacer), kit::BarButtonItem::withCustomView(left)});
    // Both lists put the spacer first, and the first item is the outermost. On the right, the
    // spacer therefore pulls towards the right edge.
    screen->navigationItem()->setRightBarButtonItems(
        {kit::BarButtonItem::fixedSpace(spacer), kit::BarButtonItem::withCustomView(right)});
    app.advance(0.1);
    EXPECT_EQ(app.checkReport(), "");
    EXPECT_EQ(left->frame().x(), 0);
    // A button 50 wide that ends at 375 starts at 325, so it is still whole.
    EXPECT_EQ(right->frame().maxX(), 375);
  }
}

// Names are registered in static registries that outlast the test, hence the removals at the end.
// The checks use EXPECT, which doesn't return early, so a failed one can't skip them.
TEST_F(ScreenPartsTest, NibsAndClassesByNameGiveNothingForUnknownOrBrokenNames) {
  kit::Nib::registerNib("CardCell", [] { return std::make_shared<kit::View>(kit::Rect(0, 0, 1, 2)); });
  kit::Nib::registerNib("BrokenCell", []() -> std::shared_ptr<kit::View> { throw std::runtime_error("bad"); });
  kit::ClassRegistry::registerClass<kit::NavigationController>("Nav");
  // Throws an int, not a std::exception, so the registry has to catch anything a factory throws
  // and give back null.
  kit::ClassRegistry::registerClass("Broken", []() -> std::shared_ptr<kit::ViewController> { throw 1; });

  EXPECT_TRUE(kit::Nib::instantiate("CardCell"));
  // Both temporaries live until the comparison is done, so the second view can't reuse the first
  // one's address and look equal.
  EXPECT_NE(kit::Nib::instantiate("CardCell"), kit::Nib::instantiate("CardCell"));  // new each time
  EXPECT_FALSE(kit::Nib::instantiate("BrokenCell"));
  EXPECT_FALSE(kit::Nib::instantiate("Missing"));
  // The nib exists but builds a plain view, so asking for a table gives null instead of a wrongly
  // typed pointer.
  EXPECT_FALSE(kit::Nib::instantiateAs<kit::TableView>("CardCell"));
  EXPECT_TRUE(std::dynamic_pointer_cast<kit::NavigationController>(kit::ClassRegistry::createInstance("Nav")));
  EXPECT_FALSE(kit::ClassRegistry::createInstance("Broken"));
  EXPECT_FALSE(kit::ClassRegistry::createInstance("Missing"));

  // A screen whose nib is registered loads its view from it.
  auto screen = std::make_shared<kit::ViewController>();
  // The name must be set before the first call to view(), which loads it. The height of 2 comes
  // from the factory's 1 by 2 rectangle.
  screen->setNibName("CardCell");
  EXPECT_EQ(screen->view()->frame().height(), 2);
  // Registering an empty factory removes the name, as the hasNib check below confirms.
  kit::Nib::registerNib("CardCell", {});
  kit::Nib::registerNib("BrokenCell", {});
  kit::ClassRegistry::registerClass("Nav", {});
  kit::ClassRegistry::registerClass("Broken", {});
  EXPECT_FALSE(kit::Nib::hasNib("CardCell"));
}

// Two sections of 30 rows, each far taller than the 400 point table, so a header has room to float
// over its own rows before the next one arrives.
struct TwoLongSections : kit::TableViewDataSource {
  std::int64_t numberOfSectionsInTableView(kit::TableView&) override { return 2; }
  std::int64_t numberOfRowsInSection(kit::TableView&, std::int64_t) override { return 30; }
  std::shared_ptr<kit::TableViewCell> cellForRowAtIndexPath(kit::TableView& t, const kit::IndexPath& p) override {
    // Relies on a cell class being registered under "c" before the table lays out.
    return t.dequeueReusableCellWithIdentifier("c", p);
  }
  std::string titleForHeaderInSection(kit::TableView&, std::int64_t s) override { return "S" + std::to_string(s); }
};

TEST_F(ScreenPartsTest, PlainHeadersFloatWhileTheirRowsPassUnder) {
  auto rows = std::make_shared<TwoLongSections>();
  auto table = std::make_shared<kit::TableView>(kit::Rect(0, 0, 375, 400));
  table->registerCellClass<kit::TableViewCell>("c");
  table->setDataSource(rows);
  app.window()->addSubview(table);
  table->layoutIfNeeded();
  // A 22 point header plus 30 rows of 44 makes 1342, which is also where the second section
  // starts.
  const double sectionHeight = 22 + 30 * 44;

  struct Case {
    double offset;
    int section;
    double headerY;  // in content coordinates
  };
  // At 500 the header sits at the top of the visible area. At 1332 the next header, at 1342, has
  // pushed it up to 1342 - 22 = 1320, partly out of view. At 1442 the second section's header
  // floats instead.
  for (const Case& c : {Case{0, 0, 0}, Case{500, 0, 500}, Case{sectionHeight - 10, 0, sectionHeight - 22},
                        Case{sectionHeight + 100, 1, sectionHeight + 100}}) {
    SCOPED_TRACE(c.offset);
    table->setContentOffset({0, c.offset});
    table->layoutIfNeeded();
    auto header = table->headerViewForSection(c.section);
    ASSERT_TRUE(header);
    EXPECT_DOUBLE_EQ(header->frame().y(), c.headerY);
    // Above every row.
    EXPECT_EQ(table->subviews().back() == header || table->subviews()[table->subviews().size() - 2] == header, true);
  }
}

TEST_F(ScreenPartsTest, TheOverlayMaskDecidesWhetherTheScreenBelowGetsTaps) {
  auto button = kit::Button::buttonWithType(kit::ButtonType::System);
  button->setTitle("下一步");
  // Covers x 100 to 275 and y 300 to 344, so the taps at (110, 310) land on it whenever nothing
  // above takes them.
  button->setFrame(kit::Rect(100, 300, 175, 44));
  int taps = 0;
  button->addTarget([&](kit::Control&) { ++taps; }, kit::ControlEvents::TouchUpInside);
  app.window()->addSubview(button);

  struct Case {
    kit::StatusOverlayMaskType mask;
    int taps;
  };
  for (const Case& c : {Case{kit::StatusOverlayMaskType::None, 1}, Case{kit::StatusOverlayMaskType::Clear, 0},
                        Case{kit::StatusOverlayMaskType::Black, 0}}) {
    SCOPED_TRACE(int(c.mask));
    // Reset per round, so the expected counts don't depend on the rounds before.
    taps = 0;
    kit::StatusOverlay::showWithStatus("加载中", c.mask);
    // Lets queued work run first, so the tap meets the overlay and not a window still waiting for
    // it.
    app.drain();
    app.tap(kit::Point{110, 310});
    EXPECT_EQ(taps, c.taps);
    kit::StatusOverlay::dismiss();
    app.advance(kit::StatusOverlay::kFadeDuration);
    // Gone: taps reach the screen again.
    app.tap(kit::Point{110, 310});
    // One more than while the overlay was up: 2 for None, 1 for Clear and Black.
    EXPECT_EQ(taps, c.taps + 1);
  }
}

}  // namespace

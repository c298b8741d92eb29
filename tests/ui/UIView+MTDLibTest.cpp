/*
 * Checks the view geometry helpers against exact numbers worked out from small frames. Setters and
 * getters are tried on a single view, while the screen position and offset tests share a small
 * tree with a scrolled view in the middle. That tree separates the helpers that take scrolling off
 * from those that only add up origins.
 */
#include <gtest/gtest.h>

#include "kit/ui/ScrollView.h"
#include "kit/ui/View.h"
#include "ui/categories/UIView+MTDLib.h"

namespace {

using kit::Point;
using kit::Rect;
using kit::Size;
using kit::View;

TEST(UIViewMTDLibTest, EachSetterChangesOneQuantityAndKeepsTheOthers) {
  // The right and bottom edges and the centre move the view instead of stretching it: right 100
  // with width 30 gives x = 100 - 30 = 70, and centre x 100 gives 100 - 30 / 2 = 85.
  struct Case {
    const char* name;
    // A plain function pointer will do because none of the lambdas below captures anything.
    void (*apply)(View&);
    Rect expected;
  };
  // Every case starts from (10, 20, 30, 40).
  const Case cases[] = {
      {"left", [](View& v) { MTDLib::setLeft(v, 5); }, Rect(5, 20, 30, 40)},
      {"top", [](View& v) { MTDLib::setTop(v, 7); }, Rect(10, 7, 30, 40)},
      {"right moves, width stays", [](View& v) { MTDLib::setRight(v, 100); }, Rect(70, 20, 30, 40)},
      {"bottom moves, height stays", [](View& v) { MTDLib::setBottom(v, 100); }, Rect(10, 60, 30, 40)},
      {"width keeps the origin", [](View& v) { MTDLib::setWidth(v, 50); }, Rect(10, 20, 50, 40)},
      {"height keeps the origin", [](View& v) { MTDLib::setHeight(v, 8); }, Rect(10, 20, 30, 8)},
      {"centre x", [](View& v) { MTDLib::setCenterX(v, 100); }, Rect(85, 20, 30, 40)},
      {"centre y", [](View& v) { MTDLib::setCenterY(v, 100); }, Rect(10, 80, 30, 40)},
      {"origin", [](View& v) { MTDLib::setOrigin(v, {1, 2}); }, Rect(1, 2, 30, 40)},
      {"size", [](View& v) { MTDLib::setSize(v, {3, 4}); }, Rect(10, 20, 3, 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new view, so the changes do not build up.
    auto view = View::create(Rect(10, 20, 30, 40));
    c.apply(*view);
    EXPECT_EQ(view->frame(), c.expected);
  }

  auto view = View::create(Rect(10, 20, 30, 40));
  EXPECT_EQ(MTDLib::left(*view), 10);
  EXPECT_EQ(MTDLib::top(*view), 20);
  EXPECT_EQ(MTDLib::right(*view), 40);
  EXPECT_EQ(MTDLib::bottom(*view), 60);
  EXPECT_EQ(MTDLib::width(*view), 30);
  EXPECT_EQ(MTDLib::height(*view), 40);
  // The centre is in the superview's coordinates: 10 + 30 / 2 = 25, and 20 + 40 / 2 = 40 below.
  EXPECT_EQ(MTDLib::centerX(*view), 25);
  EXPECT_EQ(MTDLib::centerY(*view), 40);
  EXPECT_EQ(MTDLib::origin(*view), Point(10, 20));
  EXPECT_EQ(MTDLib::size(*view), Size(30, 40));
}

// root (0,0) > scroll (0,50) scrolled down 200 > row (0,300) > label (16,10)
struct Tree {
  std::shared_ptr<View> root = View::create(Rect(0, 0, 375, 667));
  std::shared_ptr<kit::ScrollView> scroll = View::create<kit::ScrollView>(Rect(0, 50, 375, 600));
  std::shared_ptr<View> row = View::create(Rect(0, 300, 375, 44));
  std::shared_ptr<View> label = View::create(Rect(16, 10, 200, 20));
  Tree() {
    root->addSubview(scroll);
    scroll->addSubview(row);
    row->addSubview(label);
    // A content height of 2000 in a view 600 high leaves room for the offset of 200.
    scroll->setContentSize({375, 2000});
    scroll->setContentOffset({0, 200}, false);
  }
};

TEST(UIViewMTDLibTest, ScreenPositionsSumTheChainAndTakeOffScrolling) {
  Tree t;
  EXPECT_EQ(MTDLib::ttScreenX(*t.label), 16);
  // 10 + 300 + 50 + 0 = 360: the origins are summed up to the root and the scroll offset is left
  // out.
  EXPECT_EQ(MTDLib::ttScreenY(*t.label), 360);
  EXPECT_EQ(MTDLib::screenViewX(*t.label), 16);
  EXPECT_EQ(MTDLib::screenViewY(*t.label), MTDLib::ttScreenY(*t.label) - 200);
  EXPECT_EQ(MTDLib::screenFrame(*t.label), Rect(16, 160, 200, 20));
  // The scroll view's own offset counts for the scroll view itself too.
  EXPECT_EQ(MTDLib::screenViewY(*t.scroll), -150);
}

TEST(UIViewMTDLibTest, OffsetFromView) {
  Tree t;
  EXPECT_EQ(MTDLib::offsetFromView(*t.label, t.label.get()), Point(0, 0));
  EXPECT_EQ(MTDLib::offsetFromView(*t.label, t.row.get()), Point(16, 10));
  // The sum stops before the given ancestor's own origin: 10 + 300, without the 50 and without the
  // scroll offset.
  EXPECT_EQ(MTDLib::offsetFromView(*t.label, t.scroll.get()), Point(16, 310));
  // Not an ancestor, or none: the sums run to the root.
  auto stranger = View::create(Rect(5, 5, 5, 5));
  // The stranger's own origin of (5, 5) plays no part in the result.
  EXPECT_EQ(MTDLib::offsetFromView(*t.label, stranger.get()), Point(16, 360));
  EXPECT_EQ(MTDLib::offsetFromView(*t.label, nullptr), Point(16, 360));
}

TEST(UIViewMTDLibTest, RemoveAllSubviews) {
  auto empty = View::create(Rect(0, 0, 10, 10));
  MTDLib::removeAllSubviews(*empty);
  EXPECT_TRUE(empty->subviews().empty());

  Tree t;
  auto second = View::create(Rect(0, 0, 1, 1));
  // With two children the removal has to cope with a list that shrinks as it works.
  t.row->addSubview(second);
  MTDLib::removeAllSubviews(*t.row);
  EXPECT_TRUE(t.row->subviews().empty());
  // The tree still owns the label, so it outlives its removal and can be asked for its superview.
  EXPECT_EQ(t.label->superview(), nullptr);
  EXPECT_EQ(second->superview(), nullptr);
}

}  // namespace

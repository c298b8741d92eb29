/*
 * Checks the geometry and tree rules of views: how frame, centre, bounds and transform depend on
 * each other, how points convert between views, and which view a touch hits. Further tests cover
 * subview order and ownership, tag search, layout requests, autoresizing and the responder chain.
 * Most build small trees with no window, so the topmost view's space serves as the outermost one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "UiTestSupport.h"
#include "kit/ui/View.h"

using kit::AffineTransform;
using kit::Point;
using kit::Rect;
using kit::View;

namespace {

class ViewTest : public uitest::UiTest {};

// Transforms go through floating-point arithmetic, and rotations through sine and cosine, so
// results are compared with a small tolerance instead of exactly.
void expectNear(Point a, Point b) {
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
}

void expectNear(const Rect& a, const Rect& b) {
  EXPECT_NEAR(a.x(), b.x(), 1e-9);
  EXPECT_NEAR(a.y(), b.y(), 1e-9);
  EXPECT_NEAR(a.width(), b.width(), 1e-9);
  EXPECT_NEAR(a.height(), b.height(), 1e-9);
}

}  // namespace

TEST_F(ViewTest, FrameFollowsCenterBoundsAndTransform) {
  auto v = View::create(Rect(10, 20, 100, 50));
  // The centre is the frame's origin plus half its size: 10 + 50 and 20 + 25.
  EXPECT_EQ(v->center(), Point(60, 45));
  EXPECT_EQ(v->bounds(), Rect(0, 0, 100, 50));

  v->setTransform(AffineTransform::scale(2, 2));
  // The centre stays at (60, 45) while the size doubles to 200 x 100, so the origin becomes 60 -
  // 100 = -40 and 45 - 50 = -5.
  expectNear(v->frame(), Rect(-40, -5, 200, 100));  // grows around the centre
  v->setFrame(Rect(0, 0, 50, 50));                  // a scaled view keeps its bounds in scale
  expectNear(v->bounds(), Rect(0, 0, 25, 25));

  // The new transform replaces the scale instead of adding to it, so no factor of 2 remains below.
  v->setTransform(AffineTransform::rotation(M_PI / 2));
  v->setBounds(Rect(0, 0, 100, 50));
  v->setCenter({0, 0});
  // A quarter turn swaps the sides of the 100 x 50 bounds. Centred on (0, 0), the frame starts at
  // -25 and -50.
  expectNear(v->frame(), Rect(-25, -50, 50, 100));

  // A mirror keeps the frame where it was.
  auto m = View::create(Rect(10, 10, 40, 20));
  m->setTransform(AffineTransform::scale(-1, 1));
  expectNear(m->frame(), Rect(10, 10, 40, 20));
}

TEST_F(ViewTest, ConvertsPointsThroughTransformsAndScrolledBounds) {
  auto root = View::create(Rect(0, 0, 300, 300));
  auto scroller = View::create(Rect(50, 50, 100, 100));
  scroller->setBounds(Rect(0, 30, 100, 100));  // scrolled down by 30
  auto mirrored = View::create(Rect(0, 40, 40, 20));
  mirrored->setTransform(AffineTransform::scale(-1, 1));
  root->addSubview(scroller);
  scroller->addSubview(mirrored);

  // The mirrored view's left edge shows on the right.
  expectNear(mirrored->convertPoint({0, 0}, root.get()), Point(90, 60));
  // The mirror takes x = 40 to 0 in the scroller, and y = 20 becomes 60. Taking off the scroll of
  // 30 and adding the scroller's origin of 50 gives (50, 80). A null target means the space of the
  // topmost view, here the root.
  expectNear(mirrored->convertPoint({40, 20}, nullptr), Point(50, 80));
  expectNear(root->convertPoint({90, 60}, mirrored.get()), Point(0, 0));
  expectNear(mirrored->convertPointFrom({50, 80}, nullptr), Point(40, 20));
  // The first 10 points from the left show as the last 10 on the right, 30 to 40 in the scroller,
  // and adding 50 gives 80. The corners swap sides, but the result still has a positive width.
  expectNear(mirrored->convertRect(Rect(0, 0, 10, 10), root.get()), Rect(80, 60, 10, 10));
  expectNear(root->convertRectFrom(Rect(0, 0, 10, 10), mirrored.get()), Rect(80, 60, 10, 10));
  // Round trip between siblings' subtrees.
  auto other = View::create(Rect(200, 10, 50, 50));
  other->setTransform(AffineTransform::rotation(0.3));
  root->addSubview(other);
  // The path goes up from one subtree to the shared root and down into the rotated sibling, so it
  // needs both the forward and the inverse transforms.
  const Point p = mirrored->convertPoint({7, 3}, other.get());
  expectNear(other->convertPoint(p, mirrored.get()), Point(7, 3));
}

TEST_F(ViewTest, HitTestingHonoursTransformsMasksAndInteraction) {
  struct Case {
    const char* name;
    std::function<void(View&)> configure;
    Point point;  // in root coordinates
    bool hitsChild;
  };
  // The path is in the child's own coordinates, with y pointing down. The child sits at (50, 50),
  // so root point (60, 140) is (10, 90) in the child and inside, while (140, 60) is (90, 10) and
  // outside.
  kit::Path triangle;  // the lower-left half of the child
  triangle.moveTo({0, 0});
  triangle.lineTo({0, 100});
  triangle.lineTo({100, 100});
  triangle.close();
  const std::vector<Case> cases = {
      {"plain inside", [](View&) {}, {60, 60}, true},
      {"far edge is outside", [](View&) {}, {150, 60}, false},
      {"user interaction off", [](View& v) { v.setUserInteractionEnabled(false); }, {60, 60}, false},
      {"hidden", [](View& v) { v.setHidden(true); }, {60, 60}, false},
      {"alpha zero", [](View& v) { v.setAlpha(0); }, {60, 60}, false},
      {"inside mask", [&](View& v) { v.setMaskPath(triangle); }, {60, 140}, true},
      {"outside mask", [&](View& v) { v.setMaskPath(triangle); }, {140, 60}, false},
      // Mirrored: the mask's lower-left half now covers the lower right.
      {"mirrored mask, right side",
       [&](View& v) {
         v.setMaskPath(triangle);
         // The mask turns with the view. Root point (140, 140) is (90, 90) from the child's
         // corner, and the mirror makes it (10, 90), which lies inside the triangle.
         v.setTransform(AffineTransform::scale(-1, 1));
       },
       {140, 140},
       true},
      {"mirrored mask, left side",
       [&](View& v) {
         v.setMaskPath(triangle);
         // Here (60, 120) is (10, 70) from the corner and becomes (90, 70) after the mirror,
         // outside the triangle.
         v.setTransform(AffineTransform::scale(-1, 1));
       },
       {60, 120},
       false},
      {"scaled down", [](View& v) { v.setTransform(AffineTransform::scale(0.5, 0.5)); }, {60, 60}, false},
      {"scaled up", [](View& v) { v.setTransform(AffineTransform::scale(2, 2)); }, {10, 10}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto root = View::create(Rect(0, 0, 300, 300));
    auto child = View::create(Rect(50, 50, 100, 100));
    root->addSubview(child);
    c.configure(*child);
    auto hit = root->hitTest(c.point);
    EXPECT_EQ(hit == child, c.hitsChild);
    if (!c.hitsChild) {
      // All the points lie inside the root, so a touch the child refuses falls through to the root
      // instead of hitting nothing.
      EXPECT_EQ(hit, root);
    }
  }
}

TEST_F(ViewTest, HitTestPrefersTheTopmostSubviewAndIgnoresPartsOutsideTheParent) {
  auto root = View::create(Rect(0, 0, 200, 200));
  auto parent = View::create(Rect(0, 0, 100, 100));
  auto under = View::create(Rect(0, 0, 100, 100));
  auto over = View::create(Rect(50, 50, 100, 100));  // sticks out of its parent
  root->addSubview(parent);
  parent->addSubview(under);
  parent->addSubview(over);
  EXPECT_EQ(root->hitTest({75, 75}), over);
  EXPECT_EQ(root->hitTest({25, 25}), under);
  EXPECT_EQ(root->hitTest({125, 125}), root);  // outside the parent: misses its children
  // Later subviews lie on top, so reordering alone changes the hit at a point that both views
  // cover.
  parent->bringSubviewToFront(under.get());
  EXPECT_EQ(root->hitTest({75, 75}), under);
  parent->sendSubviewToBack(under.get());
  EXPECT_EQ(root->hitTest({75, 75}), over);
}

TEST_F(ViewTest, SubviewOrderAndOwnership) {
  auto root = View::create();
  auto a = View::create(), b = View::create(), c = View::create();
  root->addSubview(a);
  root->addSubview(b);
  root->insertSubview(c, 0);
  EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>>{c, a, b}));
  // 3 is the number of subviews before c is taken out of its old place, and c still lands at the
  // end.
  root->insertSubview(c, 3);  // re-inserting moves, never duplicates
  EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>>{a, b, c}));
  root->insertSubviewBelow(c, a.get());
  EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>>{c, a, b}));
  root->insertSubviewAbove(c, b.get());
  EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>>{a, b, c}));

  auto other = View::create();
  other->addSubview(a);  // moving to another parent removes it from the first
  EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<View>>{b, c}));
  EXPECT_EQ(a->superview(), other);

  // b is already a child of root, so accepting root as its subview would make a loop. The call
  // leaves both views as they were.
  b->addSubview(root);  // a cycle is refused
  EXPECT_TRUE(b->subviews().empty());
  EXPECT_EQ(root->superview(), nullptr);

  c->removeFromSuperview();
  EXPECT_EQ(c->superview(), nullptr);
  EXPECT_EQ(root->subviews().size(), 1u);

  // The superview link does not own: a child kept elsewhere outlives its parent safely.
  std::weak_ptr<View> weakRoot = root;
  // This was the only owning reference to root, since its children do not own it. It goes away at
  // once, while b lives on through the local variable.
  root.reset();
  EXPECT_TRUE(weakRoot.expired());
  EXPECT_EQ(b->superview(), nullptr);
  EXPECT_EQ(b->superviewPtr(), nullptr);
}

TEST_F(ViewTest, ViewWithTagSearchesDepthFirstIncludingItself) {
  auto root = View::create();
  root->setTag(1);
  auto a = View::create(), a1 = View::create(), b = View::create();
  a1->setTag(7);
  b->setTag(7);
  root->addSubview(a);
  a->addSubview(a1);
  root->addSubview(b);
  EXPECT_EQ(root->viewWithTag(1), root);
  // a1 is found before b although b is nearer the root, because the whole subtree of a is searched
  // before the next sibling.
  EXPECT_EQ(root->viewWithTag(7), a1);
  EXPECT_EQ(b->viewWithTag(7), b);
  EXPECT_EQ(root->viewWithTag(99), nullptr);
}

namespace {

// Counts layout passes and reports a fixed fitting size whatever room is offered, so the expected
// numbers depend on View alone.
struct LayoutCountingView : View {
  using View::View;
  int layouts = 0;
  void layoutSubviews() override { ++layouts; }
  kit::Size sizeThatFits(kit::Size) const override { return {33, 44}; }
};

}  // namespace

TEST_F(ViewTest, LayoutRunsOncePerRequestAndAfterResizing) {
  auto v = View::create<LayoutCountingView>(Rect(0, 0, 100, 100));
  // A new view starts out needing layout, so the first call counts without a request.
  v->layoutIfNeeded();
  EXPECT_EQ(v->layouts, 1);
  v->layoutIfNeeded();
  EXPECT_EQ(v->layouts, 1);
  v->setNeedsLayout();
  // Two requests before a layout merge into one pass.
  v->setNeedsLayout();
  v->layoutIfNeeded();
  EXPECT_EQ(v->layouts, 2);
  v->setCenter({10, 10});  // moving is not resizing
  v->layoutIfNeeded();
  EXPECT_EQ(v->layouts, 2);
  // The width changes from 100 to 120, and a change of size requests layout by itself.
  v->setFrame(Rect(5, 5, 120, 100));
  v->layoutIfNeeded();
  EXPECT_EQ(v->layouts, 3);

  v->sizeToFit();  // keeps the origin
  EXPECT_EQ(v->frame(), Rect(5, 5, 33, 44));
}

TEST_F(ViewTest, AutoresizingFollowsTheSuperview) {
  using M = kit::AutoresizingMask;
  auto parent = View::create(Rect(0, 0, 100, 100));
  auto stretch = View::create(Rect(10, 10, 80, 20));
  stretch->setAutoresizingMask(M::FlexibleWidth);
  auto pinnedRight = View::create(Rect(70, 10, 20, 20));
  pinnedRight->setAutoresizingMask(M::FlexibleLeftMargin);
  auto centered = View::create(Rect(40, 40, 20, 20));
  centered->setAutoresizingMask(M::FlexibleLeftMargin | M::FlexibleRightMargin | M::FlexibleTopMargin |
                                M::FlexibleBottomMargin);
  auto fixed = View::create(Rect(10, 60, 20, 20));
  for (auto& v : {stretch, pinnedRight, centered, fixed}) parent->addSubview(v);

  // The parent grows by 100 in width and 200 in height. A flexible width takes the whole 100, from
  // 80 to 180, and a flexible left margin goes from 70 to 170. The centred view shares the growth
  // equally between opposite margins: 40 + 50 = 90 and 40 + 100 = 140.
  parent->setFrame(Rect(0, 0, 200, 300));
  EXPECT_EQ(stretch->frame(), Rect(10, 10, 180, 20));
  EXPECT_EQ(pinnedRight->frame(), Rect(170, 10, 20, 20));
  EXPECT_EQ(centered->frame(), Rect(90, 140, 20, 20));
  EXPECT_EQ(fixed->frame(), Rect(10, 60, 20, 20));
}

TEST_F(ViewTest, NextResponderIsTheOwnerWhileItLivesThenTheSuperview) {
  auto parent = View::create();
  auto child = View::create();
  parent->addSubview(child);
  EXPECT_EQ(child->nextResponder(), parent);
  auto owner = std::make_shared<kit::Responder>();
  child->setOwner(owner);
  EXPECT_EQ(child->nextResponder(), owner);
  // The child does not keep its owner alive, so once the owner is gone the chain goes back to the
  // superview.
  owner.reset();
  EXPECT_EQ(child->nextResponder(), parent);
}

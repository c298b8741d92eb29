// Screens: lifecycle order through pushes, pops and presentations, the process-wide hooks, the
// storyboard's scenes and segues, the edge swipe back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/Log.h"
#include "Harness.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

namespace {

using Journal = std::vector<std::string>;

// A screen that writes every lifecycle call into a shared journal as "<name>.<call>".
class Probe : public kit::ViewController {
 public:
  Probe(std::string name, std::shared_ptr<Journal> journal) : name_(std::move(name)), journal_(std::move(journal)) {}
  // The overrides only write to the journal and do not call the kit::ViewController versions, so
  // an entry shows that the call arrived and nothing more.
  void viewDidLoad() override { note("didLoad"); }
  void viewWillAppear(bool) override { note("willAppear"); }
  void viewDidAppear(bool) override { note("didAppear"); }
  void viewWillDisappear(bool) override { note("willDisappear"); }
  void viewDidDisappear(bool) override { note("didDisappear"); }
  // The segue's identifier is joined on with a colon, so a segue "showDetail" prepared by the
  // screen "start" is journaled as "start.prepare:showDetail".
  void prepareForSegue(kit::StoryboardSegue& segue, const kit::SegueSender&) override {
    note("prepare:" + segue.identifier());
  }
  void note(const std::string& what) { journal_->push_back(name_ + "." + what); }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::shared_ptr<Journal> journal_;
};

// Gives each test a set of probes that write to one journal. A test acts on `app` or a controller,
// then compares take() with the exact entries expected; as the screens share the journal, the
// order between two screens is checked as well as the order within one.
class ScreenNavigationTest : public testsupport::ScreenTest {
 protected:
  std::shared_ptr<Probe> probe(const std::string& name) { return std::make_shared<Probe>(name, journal); }
  // What the journal got since the last call.
  Journal take() {
    // Swapping empties the vector in place and leaves the shared pointer alone, so probes made
    // earlier go on writing to the journal that the next take() reads.
    Journal out;
    out.swap(*journal);
    return out;
  }
  // Googletest builds a new fixture object for each test, so every test starts with an empty
  // journal of its own.
  std::shared_ptr<Journal> journal = std::make_shared<Journal>();
};

// Compares animated and immediate stack changes. An animated one sends the "will" calls at once
// and the "did" calls after the transition time has passed on the app's clock; an immediate one
// sends them all before it returns.
TEST_F(ScreenNavigationTest, PushAndPopTellEachScreenInThePhonesOrder) {
  auto a = probe("a");
  auto nav = std::make_shared<kit::NavigationController>(a);
  app.setRoot(nav);
  EXPECT_EQ(take(), (Journal{"a.didLoad", "a.willAppear", "a.didAppear"}));

  auto b = probe("b");
  nav->pushViewController(b, true);
  EXPECT_EQ(nav->topViewController(), b);
  // The new screen is loaded before the old one hears that it is leaving. No time has passed yet,
  // so neither "did" call may be here.
  EXPECT_EQ(take(), (Journal{"b.didLoad", "a.willDisappear", "b.willAppear"}));
  app.advance(kit::NavigationController::kTransitionDuration);
  EXPECT_EQ(take(), (Journal{"a.didDisappear", "b.didAppear"}));
  EXPECT_EQ(b->navigationController(), nav);
  EXPECT_EQ(app.topViewController(), b);

  auto c = probe("c");
  nav->pushViewController(c, false);
  // Without animation the same five steps arrive in one go: both "will" calls still come before
  // both "did" calls, and the clock need not be advanced.
  EXPECT_EQ(take(), (Journal{"c.didLoad", "b.willDisappear", "c.willAppear", "b.didDisappear", "c.didAppear"}));
  EXPECT_EQ(app.navigationStack(), (std::vector<std::shared_ptr<kit::ViewController>>{a, b, c}));

  EXPECT_EQ(nav->popViewControllerAnimated(true), c);
  EXPECT_EQ(take(), (Journal{"c.willDisappear", "b.willAppear"}));
  app.advance(kit::NavigationController::kTransitionDuration);
  EXPECT_EQ(take(), (Journal{"c.didDisappear", "b.didAppear"}));
  // Once the slide is over the popped screen must be released from both hierarchies: it has no
  // parent controller and its view has no superview.
  EXPECT_EQ(c->parentViewController(), nullptr);
  EXPECT_FALSE(c->view()->superview());
}

TEST_F(ScreenNavigationTest, PopToRootSkipsTheScreensInBetween) {
  auto a = probe("a");
  auto nav = std::make_shared<kit::NavigationController>(a);
  app.setRoot(nav);
  auto b = probe("b"), c = probe("c");
  nav->pushViewController(b, false);
  nav->pushViewController(c, false);
  // Drops the entries from the setup, the three didLoad calls among them, so that the loop sees
  // only what the pops cause.
  take();

  // Each pass starts from the stack a, b, c and rebuilds it at the end, so both the immediate and
  // the animated pop are held to the same expectations.
  for (bool animated : {false, true}) {
    SCOPED_TRACE(animated ? "animated" : "at once");
    const auto removed = nav->popToRootViewControllerAnimated(animated);
    // The animated pass needs this for its two "did" calls; in the immediate pass they have
    // already been sent.
    app.advance(kit::NavigationController::kTransitionDuration);
    // The removed screens are returned from the bottom of the stack upwards, so b comes before c
    // although c was on top.
    EXPECT_EQ(removed, (std::vector<std::shared_ptr<kit::ViewController>>{b, c}));
    // b was never on top again: it is not told anything.
    EXPECT_EQ(take(), (Journal{"c.willDisappear", "a.willAppear", "c.didDisappear", "a.didAppear"}));
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(b->parentViewController(), nullptr);
    // Pop-to-root with only the root left, and a pop of the root, change nothing.
    EXPECT_TRUE(nav->popToRootViewControllerAnimated(animated).empty());
    EXPECT_EQ(nav->popViewControllerAnimated(animated), nullptr);
    EXPECT_TRUE(take().empty());
    // Puts b and c back for the next pass, and after the last pass for the pop to the middle
    // below, which again needs a, b, c.
    nav->pushViewController(b, false);
    nav->pushViewController(c, false);
    take();
  }

  // Pop to a screen in the middle.
  EXPECT_EQ(nav->popToViewController(b, false), (std::vector<std::shared_ptr<kit::ViewController>>{c}));
  EXPECT_EQ(nav->topViewController(), b);
  // A target that is not in the stack removes nothing, which shows as an empty list.
  EXPECT_TRUE(nav->popToViewController(probe("stranger"), false).empty());
}

TEST_F(ScreenNavigationTest, AStackChangeDuringASlideFinishesTheSlideFirst) {
  auto a = probe("a");
  auto nav = std::make_shared<kit::NavigationController>(a);
  app.setRoot(nav);
  auto b = probe("b"), c = probe("c");
  nav->pushViewController(b, true);
  // Starts while b is still sliding in, as the clock has not moved since the first push. The
  // controller has to finish b's slide here, which is why a.didDisappear and b.didAppear come
  // before c.didLoad in the expected journal.
  nav->pushViewController(c, true);
  // One duration is enough for two animated pushes, because the first slide was completed by the
  // second push and only c's slide is left to run.
  app.advance(kit::NavigationController::kTransitionDuration);
  // Every willAppear got its didAppear, every willDisappear its didDisappear.
  const Journal expected{"a.didLoad",         "a.willAppear",     "a.didAppear",    "b.didLoad",
                         "a.willDisappear",   "b.willAppear",     "a.didDisappear", "b.didAppear",
                         "c.didLoad",         "b.willDisappear",  "c.willAppear",   "b.didDisappear",
                         "c.didAppear"};
  EXPECT_EQ(take(), expected);
  EXPECT_FALSE(nav->isTransitioning());
}

TEST_F(ScreenNavigationTest, AScreenAlreadyInAStackIsNotPushedAgain) {
  auto a = probe("a");
  auto nav = std::make_shared<kit::NavigationController>(a);
  app.setRoot(nav);
  // Neither a screen that is already in the stack nor a null pointer may add an entry, so the
  // count stays at one after both calls.
  nav->pushViewController(a, false);
  nav->pushViewController(nullptr, false);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(ScreenNavigationTest, TheBarShowsTheTopScreensItemAndCanHide) {
  auto a = probe("a");
  a->setTitle("首页");
  auto nav = std::make_shared<kit::NavigationController>(a);
  app.setRoot(nav);
  auto b = probe("b");
  // The first screen's title is set through the controller and this one's through its navigation
  // item. The checks below compare the item objects themselves, not the text.
  b->navigationItem()->setTitle("详情");
  nav->pushViewController(b, false);
  EXPECT_EQ(nav->navigationBar()->topItem(), b->navigationItem());
  EXPECT_EQ(nav->navigationBar()->backItem(), a->navigationItem());

  // Taken while the bar is still shown, so the content height without the bar has something to be
  // compared with.
  const auto underBar = nav->contentFrame();
  nav->setNavigationBarHidden(true, true);
  // The controller reports the new state at once, while the bar's own view is checked for being
  // hidden only after the animation time has passed.
  EXPECT_TRUE(nav->isNavigationBarHidden());
  app.advance(kit::NavigationController::kBarAnimationDuration);
  EXPECT_TRUE(nav->navigationBar()->isHidden());
  EXPECT_EQ(nav->contentFrame().y(), 0);
  EXPECT_GT(nav->contentFrame().height(), underBar.height());
  EXPECT_EQ(b->view()->frame().y(), 0);

  // The back button pops.
  nav->setNavigationBarHidden(false, false);
  app.advance(0);
  // Has to be an ASSERT: the next line dereferences the button and must not run without one.
  ASSERT_TRUE(nav->navigationBar()->backButton());
  EXPECT_TRUE(app.tap(*nav->navigationBar()->backButton()));
  app.advance(kit::NavigationController::kTransitionDuration);
  EXPECT_EQ(nav->topViewController(), a);
}

// Spacers narrower than the bar's margin pull the side entries to the edges, not past them: a
// button hanging over the edge could not be touched there.
TEST_F(ScreenNavigationTest, NegativeSpacersStopAtTheBarsEdges) {
  auto a = probe("a");
  auto left = std::make_shared<kit::View>(kit::Rect(0, 0, 50, 44));
  auto right = std::make_shared<kit::View>(kit::Rect(0, 0, 50, 25));
  // In both lists the spacer stands before the custom view, so its -20 pulls that view towards the
  // edge. The left view must stop at x 0, and the right one, 50 wide, must end exactly at the
  // bar's width.
  a->navigationItem()->setLeftBarButtonItems({kit::BarButtonItem::fixedSpace(-20), kit::BarButtonItem::withCustomView(left)});
  a->navigationItem()->setRightBarButtonItems({kit::BarButtonItem::fixedSpace(-20), kit::BarButtonItem::withCustomView(right)});
  auto nav = std::make_shared<kit::NavigationController>(a);
  app.setRoot(nav);
  app.advance(0);
  const double width = nav->navigationBar()->bounds().width();
  EXPECT_EQ(left->frame().x(), 0);
  EXPECT_EQ(right->frame().maxX(), width);
}

TEST_F(ScreenNavigationTest, EdgeSwipeBackPopsButNeverTheRoot) {
  auto a = probe("a");
  auto nav = std::make_shared<kit::NavigationController>(a);
  app.setRoot(nav);
  // Plays a quick drag from the left edge: down at x 2, then ten moves of 30 points from 32 to
  // 302, one every 0.016 seconds, and up at 302. The last advance gives a pop that was started the
  // time to finish.
  auto swipe = [&] {
    auto& window = *app.window();
    window.sendTouch(1, kit::TouchPhase::Began, {2, 300});
    for (int i = 1; i <= 10; ++i) {
      app.advance(0.016);
      window.sendTouch(1, kit::TouchPhase::Moved, {2.0 + 30 * i, 300});
    }
    window.sendTouch(1, kit::TouchPhase::Ended, {302, 300});
    app.advance(kit::NavigationController::kTransitionDuration);
  };

  swipe();
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  // Asks the controller directly as well, so the refusal at the root is checked apart from the
  // touch handling.
  EXPECT_FALSE(nav->gestureRecognizerShouldBegin(*nav->interactivePopGestureRecognizer()));

  auto b = probe("b");
  nav->pushViewController(b, false);
  take();
  EXPECT_TRUE(nav->gestureRecognizerShouldBegin(*nav->interactivePopGestureRecognizer()));
  swipe();
  EXPECT_EQ(nav->topViewController(), a);
  // A completed swipe gives the two screens the same four calls, in the same order, as
  // popViewControllerAnimated does.
  EXPECT_EQ(take(), (Journal{"b.willDisappear", "a.willAppear", "b.didDisappear", "a.didAppear"}));
}

// A screen that takes over the pop gesture's delegate, as screens with their own horizontal pans do.
struct PopVeto : kit::GestureRecognizerDelegate {
  // The answer given to the recognizer. The test changes it between swipes through its own
  // pointer.
  bool allow = false;
  // Counts the questions over all swipes and is not reset, so the test can check that the delegate
  // was consulted.
  int asked = 0;
  bool gestureRecognizerShouldBegin(kit::GestureRecognizer&) override {
    ++asked;
    return allow;
  }
};

// The delegate's answer and the controller's own root check must both allow the pop: a yes cannot
// pop the root, a no keeps b on the stack, and a yes with two screens lets the swipe through.
TEST_F(ScreenNavigationTest, ThePopGesturesDelegateMayVetoButNeverUnlockTheRoot) {
  auto a = probe("a");
  auto nav = std::make_shared<kit::NavigationController>(a);
  app.setRoot(nav);
  auto veto = std::make_shared<PopVeto>();
  nav->interactivePopGestureRecognizer()->setDelegate(veto);
  auto swipe = [&] {
    auto& window = *app.window();
    window.sendTouch(1, kit::TouchPhase::Began, {2, 300});
    for (int i = 1; i <= 10; ++i) {
      app.advance(0.016);
      window.sendTouch(1, kit::TouchPhase::Moved, {2.0 + 30 * i, 300});
    }
    window.sendTouch(1, kit::TouchPhase::Ended, {302, 300});
    app.advance(kit::NavigationController::kTransitionDuration);
  };
  veto->allow = true;
  swipe();  // only the root: nothing to go back to, whatever the delegate says
  EXPECT_EQ(nav->viewControllers().size(), 1u);

  nav->pushViewController(probe("b"), false);
  veto->allow = false;
  swipe();
  EXPECT_EQ(nav->viewControllers().size(), 2u);
  EXPECT_GT(veto->asked, 0);
  veto->allow = true;
  // The same drag that was refused a moment ago now pops, so the delegate's answer is what made
  // the difference.
  swipe();
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// Covers the way back from an interactive pop that has begun. The drag is slow and short: ten
// moves of 8 points, one every 0.05 seconds, which take the finger from x 2 to x 82.
TEST_F(ScreenNavigationTest, AnAbandonedSwipeLeavesTheTopScreenWhereItWas) {
  auto a = probe("a");
  auto nav = std::make_shared<kit::NavigationController>(a);
  app.setRoot(nav);
  auto b = probe("b");
  nav->pushViewController(b, false);
  take();
  auto& window = *app.window();
  window.sendTouch(1, kit::TouchPhase::Began, {2, 300});
  for (int i = 1; i <= 10; ++i) {
    app.advance(0.05);
    window.sendTouch(1, kit::TouchPhase::Moved, {2.0 + 8 * i, 300});
  }
  // The slide follows the finger, so it counts as a transition while the touch is still down.
  EXPECT_TRUE(nav->isTransitioning());
  // Held still, then let go short of half way.
  app.advance(0.2);
  // A move to the point where the finger already is: it reports no travel for the last 0.2
  // seconds, so the finger is at rest when it is lifted.
  window.sendTouch(1, kit::TouchPhase::Moved, {82, 300});
  app.advance(0.2);
  window.sendTouch(1, kit::TouchPhase::Ended, {82, 300});
  app.advance(kit::NavigationController::kTransitionDuration);
  EXPECT_EQ(nav->topViewController(), b);
  EXPECT_FALSE(nav->isTransitioning());
  // The first two entries come from the start of the swipe. Giving up turns them round with a
  // second pair of "will" calls, and only then do the "did" calls follow, so a ends with
  // didDisappear and is never told that it appeared.
  EXPECT_EQ(take(), (Journal{"b.willDisappear", "a.willAppear", "a.willDisappear", "b.willAppear", "a.didDisappear",
                             "b.didAppear"}));
  // The cancelled slide must leave no trace: b is back at x 0 and still belongs to the controller,
  // and a's view is out of the hierarchy again.
  EXPECT_EQ(b->view()->frame().x(), 0);
  EXPECT_EQ(a->view()->superview(), nullptr);
  EXPECT_EQ(b->parentViewController(), nav);
}

TEST_F(ScreenNavigationTest, SeguesPushInsideANavigationControllerAndPresentOtherwise) {
  auto storyboard = std::make_shared<kit::Storyboard>("KindTest");
  storyboard->registerScene("start", [this] { return std::static_pointer_cast<kit::ViewController>(probe("start")); });
  storyboard->registerScene("next", [this] { return std::static_pointer_cast<kit::ViewController>(probe("next")); });
  storyboard->registerSegue("", "show", "next");
  // This segue names its kind, while "show" above leaves it to the default. The cases below depend
  // on that difference.
  storyboard->registerSegue("start", "modal", "next", kit::StoryboardSegue::Kind::Present);

  // One row per combination: the segue to run, whether the start screen sits in a navigation
  // controller, and whether a push is expected. Where `pushed` is false the screen must have been
  // presented instead.
  struct Case {
    const char* segue;
    bool inNavigation;
    bool pushed;
  };
  // "show" pushes inside a navigation controller and presents when the screen stands alone;
  // "modal" presents even where a push would be possible.
  for (const Case& c : {Case{"show", true, true}, Case{"show", false, false}, Case{"modal", true, false}}) {
    SCOPED_TRACE(std::string(c.segue) + (c.inNavigation ? " in navigation" : " alone"));
    auto start = storyboard->instantiateViewControllerWithIdentifier("start");
    std::shared_ptr<kit::NavigationController> nav;
    if (c.inNavigation) {
      nav = std::make_shared<kit::NavigationController>(start);
      app.setRoot(nav);
    } else {
      app.setRoot(start);
    }
    start->performSegueWithIdentifier(c.segue, kit::Value{{"id", 7}});
    app.advance(kit::ViewController::kPresentationDuration);
    // The cast is needed to read the probe's name. It gives null for any other kind of controller,
    // and the ASSERT then stops before the pointer is used.
    auto top = std::dynamic_pointer_cast<Probe>(app.topViewController());
    ASSERT_TRUE(top);
    EXPECT_EQ(top->name(), "next");
    EXPECT_EQ(top->storyboardIdentifier(), "next");
    // `nav` is null when the screen stands alone, so it is tested first. This check and the next
    // one together demand exactly one of the two outcomes, pushed or presented.
    EXPECT_EQ(nav && nav->topViewController() == top, c.pushed);
    EXPECT_EQ(top->presentingViewController() != nullptr, !c.pushed);
    // Takes the screens of this row down and drops their journal entries, so the next row starts
    // without a root.
    app.setRoot(nullptr);
    take();
  }
}

TEST_F(ScreenNavigationTest, PresentAndDismissRunTheirCompletionsOnTheClock) {
  auto a = probe("a");
  app.setRoot(a);
  take();
  auto m = probe("m");
  int presented = 0, dismissed = 0;
  a->presentViewController(m, true, [&] { ++presented; });
  EXPECT_EQ(take(), (Journal{"m.didLoad", "a.willDisappear", "m.willAppear"}));
  // Stops half way to show that the completion waits for the end of the animation; the second half
  // then brings it, together with both "did" calls.
  app.advance(kit::ViewController::kPresentationDuration / 2);
  EXPECT_EQ(presented, 0);
  app.advance(kit::ViewController::kPresentationDuration / 2);
  EXPECT_EQ(presented, 1);
  EXPECT_EQ(take(), (Journal{"a.didDisappear", "m.didAppear"}));
  EXPECT_EQ(a->presentedViewController(), m);
  EXPECT_EQ(m->presentingViewController(), a);
  EXPECT_EQ(app.topViewController(), m);

  // A second presentation from the same screen is refused.
  a->presentViewController(probe("other"), false);
  // The first presentation stays in place and the later one does not replace it.
  EXPECT_EQ(a->presentedViewController(), m);
  take();

  // The presented screen dismisses itself.
  m->dismissViewControllerAnimated(true, [&] { ++dismissed; });
  EXPECT_EQ(take(), (Journal{"m.willDisappear", "a.willAppear"}));
  app.advance(kit::ViewController::kPresentationDuration);
  EXPECT_EQ(dismissed, 1);
  EXPECT_EQ(take(), (Journal{"m.didDisappear", "a.didAppear"}));
  EXPECT_EQ(a->presentedViewController(), nullptr);
  // After the dismissal the presenter's view is back in the app's window and the dismissed view is
  // in none.
  EXPECT_EQ(a->view()->window(), app.window().get());
  EXPECT_EQ(m->view()->window(), nullptr);

  // Nothing to dismiss: the completion still runs, at once.
  a->dismissViewControllerAnimated(true, [&] { ++dismissed; });
  // The clock is not advanced here, so the count can reach 2 only if the completion ran inside the
  // call.
  EXPECT_EQ(dismissed, 2);
}

TEST_F(ScreenNavigationTest, AScreenInsideANavigationControllerPresentsFromIt) {
  auto a = probe("a");
  auto nav = std::make_shared<kit::NavigationController>(a);
  app.setRoot(nav);
  auto m = probe("m");
  a->presentViewController(m, false);
  // The call was made on a, but the controller around it reports the same presented screen, so
  // either of them can be asked.
  EXPECT_EQ(nav->presentedViewController(), m);
  EXPECT_EQ(a->presentedViewController(), m);
  EXPECT_EQ(nav->visibleViewController(), m);
  take();
  // Pushing inside the presented screen's own stack is unaffected; dismissing from the
  // presenter takes it away.
  a->dismissViewControllerAnimated(false);
  EXPECT_EQ(take(), (Journal{"m.willDisappear", "a.willAppear", "m.didDisappear", "a.didAppear"}));
}

TEST_F(ScreenNavigationTest, AScreenInsideAPresentedNavigationControllerDismissesTheWholeOfIt) {
  auto a = probe("a");
  app.setRoot(a);
  auto inner = probe("inner");
  auto modal = std::make_shared<kit::NavigationController>(inner);
  a->presentViewController(modal, true);
  app.advance(kit::ViewController::kPresentationDuration);
  auto deeper = probe("deeper");
  modal->pushViewController(deeper, false);
  EXPECT_EQ(app.topViewController(), deeper);
  // The presentation was made with `modal`, not with this screen. A screen inside the presented
  // stack must still find the presenter through its container.
  EXPECT_EQ(deeper->presentingViewController(), a);
  take();

  int done = 0;
  deeper->dismissViewControllerAnimated(true, [&] { ++done; });
  app.advance(kit::ViewController::kPresentationDuration);
  EXPECT_EQ(done, 1);
  // The plain navigation controller is no probe and writes nothing. `inner` is silent too, since
  // `deeper` covered it, so only the screen that was visible and the one that comes back are told.
  EXPECT_EQ(take(), (Journal{"deeper.willDisappear", "a.willAppear", "deeper.didDisappear", "a.didAppear"}));
  EXPECT_EQ(a->presentedViewController(), nullptr);
  EXPECT_EQ(modal->view()->window(), nullptr);
  EXPECT_EQ(app.topViewController(), a);
}

TEST_F(ScreenNavigationTest, APushUnderAPresentationIsToldWhenThePresentationGoes) {
  auto a = probe("a");
  auto nav = std::make_shared<kit::NavigationController>(a);
  app.setRoot(nav);
  auto m = probe("m");
  a->presentViewController(m, false);
  take();
  auto b = probe("b");
  nav->pushViewController(b, true);
  app.advance(kit::NavigationController::kTransitionDuration);
  // Nothing of the stack is on screen: b only loads.
  EXPECT_EQ(take(), (Journal{"b.didLoad"}));
  m->dismissViewControllerAnimated(false);
  // The appearance calls go to b, which is now on top of the stack, and not to a, which was there
  // when the presentation began.
  EXPECT_EQ(take(), (Journal{"m.willDisappear", "b.willAppear", "m.didDisappear", "b.didAppear"}));
  EXPECT_EQ(b->view()->window(), app.window().get());
  EXPECT_EQ(a->view()->window(), nullptr);
}

TEST_F(ScreenNavigationTest, HooksRunBeforeEveryWillAppearAndAfterEveryPrepareForSegue) {
  // Hooks are called for controllers in general, so the cast picks out the probes and skips
  // others, such as the navigation controller.
  auto first = kit::ViewController::addWillAppearHook("journal", [this](kit::ViewController& c, bool) {
    if (auto* p = dynamic_cast<Probe*>(&c)) journal->push_back("hook.willAppear:" + p->name());
  });
  // The ids of both hooks are needed for their removal at the end, so the test cannot go on
  // without them.
  ASSERT_TRUE(first);
  auto segueHook = kit::ViewController::addPrepareForSegueHook(
      "journal-segue", [this](kit::ViewController&, kit::StoryboardSegue& segue, const kit::SegueSender&) {
        journal->push_back("hook.prepare:" + segue.identifier());
      });
  ASSERT_TRUE(segueHook);
  // The same name twice, or an empty hook, is refused with a reason.
  auto again = kit::ViewController::addWillAppearHook("journal", [](kit::ViewController&, bool) {});
  EXPECT_FALSE(again);
  EXPECT_FALSE(again.error.empty());
  EXPECT_FALSE(kit::ViewController::addWillAppearHook("empty", {}));

  auto storyboard = std::make_shared<kit::Storyboard>("HookTest");
  storyboard->registerScene("start", [this] { return std::static_pointer_cast<kit::ViewController>(probe("start")); });
  storyboard->registerScene("detail", [this] { return std::static_pointer_cast<kit::ViewController>(probe("detail")); });
  storyboard->registerSegue("start", "showDetail", "detail");
  auto start = storyboard->instantiateViewControllerWithIdentifier("start");
  auto nav = std::make_shared<kit::NavigationController>(start);
  app.setRoot(nav);
  take();
  start->performSegueWithIdentifier("showDetail");
  app.advance(kit::NavigationController::kTransitionDuration);
  const Journal got = take();
  // The source screen prepares first and its hook follows, both before the destination loads. The
  // appearance hook runs just ahead of the screen's own willAppear.
  const Journal expected{"start.prepare:showDetail", "hook.prepare:showDetail", "detail.didLoad",
                         "start.willDisappear", "hook.willAppear:detail", "detail.willAppear",
                         "start.didDisappear", "detail.didAppear"};
  EXPECT_EQ(got, expected);

  // The hooks are shared by the whole process and capture this fixture. Left in place, they would
  // run in later tests and write through a fixture that no longer exists.
  kit::ViewController::removeHook(first.id);
  kit::ViewController::removeHook(segueHook.id);
  nav->popViewControllerAnimated(false);
  // The screen that reappears has no hook entry before its willAppear, which shows that the
  // removal took effect.
  EXPECT_EQ(take(), (Journal{"detail.willDisappear", "start.willAppear", "detail.didDisappear", "start.didAppear"}));
}

TEST_F(ScreenNavigationTest, UnknownStoryboardIdentifiersAreReportedNotFatal) {
  auto storyboard = std::make_shared<kit::Storyboard>("UnknownTest");
  storyboard->registerScene("start", [this] { return std::static_pointer_cast<kit::ViewController>(probe("start")); });
  // The body only throws, so the return type has to be written out for the lambda to fit as a
  // scene factory.
  storyboard->registerScene("broken", []() -> std::shared_ptr<kit::ViewController> {
    throw std::runtime_error("no data for the scene");
  });
  // A segue may be registered to a scene that does not exist; the failure shows only when the
  // segue is performed.
  storyboard->registerSegue("start", "toNowhere", "missing");
  storyboard->registerSegue("start", "toBroken", "broken");

  // No initial scene has been set at this point, so there is nothing to build and the result is
  // null.
  EXPECT_EQ(storyboard->instantiateInitialViewController(), nullptr);
  EXPECT_EQ(storyboard->instantiateViewControllerWithIdentifier("missing"), nullptr);
  // The plain call answers a failure with null. This variant also tells the reasons apart: no such
  // scene, or a factory that threw, in which case the exception's message is passed on.
  const auto missing = storyboard->tryInstantiateViewControllerWithIdentifier("missing");
  EXPECT_EQ(missing.failure, kit::Storyboard::Instantiation::Failure::NoScene);
  const auto broken = storyboard->tryInstantiateViewControllerWithIdentifier("broken");
  EXPECT_EQ(broken.failure, kit::Storyboard::Instantiation::Failure::Exception);
  EXPECT_EQ(broken.error, "no data for the scene");

  storyboard->setInitialScene("start");
  auto start = storyboard->instantiateInitialViewController();
  ASSERT_TRUE(start);
  EXPECT_EQ(start->storyboardIdentifier(), "start");
  EXPECT_EQ(start->storyboard(), storyboard);
  auto nav = std::make_shared<kit::NavigationController>(start);
  app.setRoot(nav);
  take();
  // Three ways to fail: the segue is unknown, its destination is not registered, or the
  // destination's factory throws. Each must leave the stack with the start screen alone.
  for (const char* identifier : {"noSuchSegue", "toNowhere", "toBroken"}) {
    SCOPED_TRACE(identifier);
    start->performSegueWithIdentifier(identifier);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
  }
  // Nothing was prepared for a segue that could not run.
  EXPECT_TRUE(take().empty());

  // A screen made in code has no storyboard: also only a log line.
  auto loose = probe("loose");
  // There is no result to compare; the test passes this point if the call returns without
  // throwing.
  loose->performSegueWithIdentifier("anything");

  // The named storyboard is one object per name.
  EXPECT_EQ(kit::Storyboard::storyboardWithName("Main"), kit::Storyboard::storyboardWithName("Main"));
}

TEST_F(ScreenNavigationTest, ReplacingTheRootTellsBothScreens) {
  auto a = probe("a"), b = probe("b");
  app.setRoot(a);
  app.setRoot(b);
  // The clock is not advanced, so a change of root sends all its calls at once. The new screen
  // loads first, then the "will" pair goes out, then the "did" pair, as in a push without
  // animation.
  EXPECT_EQ(take(), (Journal{"a.didLoad", "a.willAppear", "a.didAppear", "b.didLoad", "a.willDisappear",
                             "b.willAppear", "a.didDisappear", "b.didAppear"}));
  EXPECT_EQ(a->view()->window(), nullptr);
}

}  // namespace

/*
 * Steps a test clock by hand through animations of one view and compares two sets of values: the
 * model, which takes the new value at once, and the presentation, which moves towards it as the
 * clock advances. Completions arrive from the main run loop and not inside the call that ends an
 * animation, so tests that end one without advancing the clock drain the loop before they look at
 * the result.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "UiTestSupport.h"
#include "kit/ui/View.h"

using kit::AnimationOptions;
using kit::Point;
using kit::Rect;
using kit::View;

namespace {

// The view starts at the window's corner with a size of 100 by 100, so the starting centre in
// these tests is (50, 50).
class AnimationTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    view = View::create(Rect(0, 0, 100, 100));
    window->addSubview(view);
  }
  std::shared_ptr<View> view;
};

}  // namespace

TEST_F(AnimationTest, ModelChangesAtOncePresentationInterpolatesOnTheClock) {
  std::optional<bool> finished;
  View::animate(
      1.0, 0, AnimationOptions::CurveLinear,
      [&] {
        view->setFrame(Rect(100, 0, 100, 100));
        view->setAlpha(0);
        view->setBackgroundColor(kit::Color(1, 0, 0, 1));
        view->setTransform(kit::AffineTransform::scale(3, 3));
      },
      [&](bool f) { finished = f; });
  EXPECT_EQ(view->center(), Point(150, 50));
  EXPECT_EQ(view->alpha(), 0);
  EXPECT_EQ(view->presentationCenter(), Point(50, 50));

  // A quarter of the way on a linear curve: the centre is 50 + 0.25 * 100 = 75, alpha is 1 - 0.25,
  // and the scale is 1 + 0.25 * 2 = 1.5. The background's alpha of 0.25 shows that it started from
  // clear.
  advance(0.25);
  EXPECT_DOUBLE_EQ(view->presentationCenter().x, 75);
  EXPECT_DOUBLE_EQ(view->presentationAlpha(), 0.75);
  EXPECT_DOUBLE_EQ(view->presentationBackgroundColor().a, 0.25);
  EXPECT_DOUBLE_EQ(view->presentationTransform().a, 1.5);
  EXPECT_TRUE(kit::Animator::shared().isAnimating());
  EXPECT_FALSE(finished);

  advance(0.75);
  EXPECT_EQ(finished, std::optional<bool>(true));
  EXPECT_EQ(view->presentationCenter(), Point(150, 50));
  EXPECT_EQ(view->presentationAlpha(), 0);
  EXPECT_FALSE(view->hasAnimations());
  EXPECT_FALSE(kit::Animator::shared().isAnimating());
}

TEST_F(AnimationTest, CurvesDelayAndEmptyBlocks) {
  // Ease-in-out is slow at the ends, symmetric in the middle.
  View::animate(1.0, [&] { view->setAlpha(0); });
  advance(0.1);
  // A linear curve would have dropped alpha by 0.1 here, so the strict comparison below holds only
  // if the start is slower than linear.
  const double early = 1 - view->presentationAlpha();
  advance(0.4);
  EXPECT_LT(early, 0.1);
  EXPECT_NEAR(view->presentationAlpha(), 0.5, 1e-6);
  advance(1);

  // During the delay the view shows the old value.
  int completions = 0;
  View::animate(
      0.5, 1.0, AnimationOptions::CurveLinear, [&] { view->setCenter({250, 50}); }, [&](bool) { ++completions; });
  // Still inside the delay of 1 s. The next step reaches 1.25 s, half of the 0.5 s run, so x is 50
  // + 0.5 * 200 = 150. The end is due at 1.5 s, and the last two steps land just before it and on
  // it.
  advance(0.9);
  EXPECT_EQ(view->presentationCenter(), Point(50, 50));
  advance(0.35);
  EXPECT_DOUBLE_EQ(view->presentationCenter().x, 150);
  advance(0.24);
  EXPECT_EQ(completions, 0);
  advance(0.01);
  EXPECT_EQ(completions, 1);

  // Nothing animatable changed: the completion still comes, on the next turn of the loop.
  std::optional<bool> finished;
  View::animate(0.3, [] {}, [&](bool f) { finished = f; });
  EXPECT_FALSE(finished);
  kit::RunLoop::main().drain();
  EXPECT_EQ(finished, std::optional<bool>(true));
}

TEST_F(AnimationTest, RepeatAutoreverseRunsUntilRemoved) {
  std::optional<bool> finished;
  View::animate(
      1.0, 0, AnimationOptions::Repeat | AnimationOptions::Autoreverse | AnimationOptions::CurveLinear,
      [&] { view->setAlpha(0); }, [&](bool f) { finished = f; });
  advance(0.5);
  EXPECT_NEAR(view->presentationAlpha(), 0.5, 1e-9);
  // The clock now stands at 1.5 s: one leg out and half a leg back. At 1.75 s three quarters of
  // the way back gives 0.75.
  advance(1.0);  // on the way back
  EXPECT_NEAR(view->presentationAlpha(), 0.5, 1e-9);
  advance(0.25);
  EXPECT_NEAR(view->presentationAlpha(), 0.75, 1e-9);
  advance(100);
  EXPECT_FALSE(finished);
  EXPECT_TRUE(view->hasAnimations());

  // Removal drops the presentation to the model value, which has been 0 since the block ran, and
  // the completion reports false.
  view->removeAllAnimations();
  EXPECT_EQ(view->presentationAlpha(), 0);
  kit::RunLoop::main().drain();
  EXPECT_EQ(finished, std::optional<bool>(false));
}

TEST_F(AnimationTest, ACountedRepeatEndsAfterItsCycles) {
  int completions = 0;
  View::beginAnimations("blink");
  View::setAnimationDuration(0.5);
  View::setAnimationRepeatCount(3);
  View::setAnimationCurve(kit::AnimationCurve::Linear);
  // Adds 1 for a finished run and 100 for a stopped one, so a single sum checks both the number of
  // calls and their outcome.
  View::setAnimationDidStop([&](bool f) { completions += f ? 1 : 100; });
  view->setAlpha(0.2);
  View::commitAnimations();
  // 1.25 s is two and a half cycles of 0.5 s. Each cycle goes from 1 to 0.2, so half of one shows
  // 1 - 0.5 * 0.8 = 0.6.
  advance(1.25);
  EXPECT_NEAR(view->presentationAlpha(), 0.6, 1e-9);  // half-way through the third cycle
  advance(0.24);
  EXPECT_EQ(completions, 0);
  advance(0.01);
  EXPECT_EQ(completions, 1);

  // "For ever" in the older form is the largest float.
  View::beginAnimations();
  View::setAnimationRepeatCount(3.4e38);
  view->setAlpha(1);
  View::commitAnimations();
  advance(1e6);
  EXPECT_TRUE(view->hasAnimations());
}

TEST_F(AnimationTest, ReplacingAnAnimationEndsTheOldOneUnfinished) {
  std::vector<std::string> log;
  View::animate(
      1.0, 0, AnimationOptions::CurveLinear, [&] { view->setCenter({150, 50}); },
      [&](bool f) { log.push_back(f ? "first finished" : "first stopped"); });
  advance(0.5);
  EXPECT_DOUBLE_EQ(view->presentationCenter().x, 100);

  // From the current state: starts where the view is on screen.
  View::animate(
      1.0, 0, AnimationOptions::CurveLinear | AnimationOptions::BeginFromCurrentState,
      [&] { view->setCenter({300, 50}); }, [&](bool f) { log.push_back(f ? "second finished" : "second stopped"); });
  kit::RunLoop::main().drain();
  EXPECT_EQ(log, std::vector<std::string>{"first stopped"});
  EXPECT_DOUBLE_EQ(view->presentationCenter().x, 100);
  // The second run goes from 100, where the first was caught, to 300, so its half-way point is
  // 200.
  advance(0.5);
  EXPECT_DOUBLE_EQ(view->presentationCenter().x, 200);

  // Without it: starts from the previous model value.
  View::animate(1.0, 0, AnimationOptions::CurveLinear, [&] { view->setCenter({0, 50}); });
  EXPECT_DOUBLE_EQ(view->presentationCenter().x, 300);

  // A plain set stops the running animation.
  view->setCenter({10, 10});
  EXPECT_EQ(view->presentationCenter(), Point(10, 10));
  advance(2);
  // The third animation was given no completion, so stopping it adds no entry.
  EXPECT_EQ(log, (std::vector<std::string>{"first stopped", "second stopped"}));
}

TEST_F(AnimationTest, AnimatedViewsIgnoreTouchesUnlessAllowed) {
  for (bool allow : {false, true}) {
    SCOPED_TRACE(allow ? "allowed" : "blocked");
    View::animate(1.0, 0, allow ? AnimationOptions::AllowUserInteraction : AnimationOptions::None,
                  [&] { view->setAlpha(0.5); });
    EXPECT_EQ(window->hitTest({50, 50}) == view, allow);
    advance(1.0);
    EXPECT_EQ(window->hitTest({50, 50}), view);
    // Puts alpha back so that the second pass has a change to animate; setting 0.5 over 0.5 would
    // start nothing and the blocking could not be seen.
    view->setAlpha(1);
  }
}

TEST_F(AnimationTest, CompletionsRunOnTheLoopAndAGoneViewStopsItsAnimation) {
  std::optional<bool> finished;
  View::animate(0.5, [&] { view->setAlpha(0); }, [&](bool f) { finished = f; });
  // Lets go of the view on both sides, the window's and the fixture's, while half a second of
  // animation is still to run.
  view->removeFromSuperview();
  view.reset();
  EXPECT_FALSE(finished);  // never inside the call that ended it
  kit::RunLoop::main().drain();
  EXPECT_EQ(finished, std::optional<bool>(false));
  // Passes the time at which the animation would have ended, to show that no late completion turns
  // the result to true.
  advance(1);
  EXPECT_EQ(finished, std::optional<bool>(false));
}

TEST_F(AnimationTest, PerformWithoutAnimationAndZeroDurationApplyAtOnce) {
  View::animate(1.0, [&] {
    // Only the inner change skips the animation; the centre set next in the same outer block still
    // animates.
    View::performWithoutAnimation([&] { view->setAlpha(0.3); });
    view->setCenter({60, 60});
  });
  EXPECT_EQ(view->presentationAlpha(), 0.3);
  EXPECT_NE(view->presentationCenter(), Point(60, 60));
  bool done = false;
  View::animate(0, [&] { view->setBackgroundColor(kit::Color::red()); }, [&](bool f) { done = f; });
  EXPECT_EQ(view->presentationBackgroundColor(), kit::Color::red());
  kit::RunLoop::main().drain();
  EXPECT_TRUE(done);
}

/*
 * Sends touch sequences through the window and checks which gesture recognisers fire, the states
 * they pass through and what the touched view still receives as a responder. A recording view is
 * the usual target, and state logs are filled from the recognisers' actions. Time moves through
 * advance(), so pauses, press durations and speeds are set by the test. Tests that loop over cases
 * remove their recognisers at the end of each round, otherwise those would compete with the next
 * round's.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "kit/ui/LongPressGestureRecognizer.h"
#include "kit/ui/PanGestureRecognizer.h"
#include "kit/ui/PinchGestureRecognizer.h"
#include "kit/ui/SwipeGestureRecognizer.h"
#include "kit/ui/TapGestureRecognizer.h"

using kit::GestureRecognizer;
using kit::Point;
using kit::Rect;
using kit::View;
using State = kit::GestureRecognizer::State;

namespace {

// Remembers what reached it as a responder.
struct RecordingView : View {
  using View::View;
  // Keeps the phases in order of arrival. A sequence ending in "cancelled" means that a recogniser
  // took the touch over, and one ending in "ended" that the view kept it.
  std::vector<std::string> log;
  void touchesBegan(const kit::TouchList&, const kit::Event&) override { log.push_back("began"); }
  void touchesMoved(const kit::TouchList&, const kit::Event&) override { log.push_back("moved"); }
  void touchesEnded(const kit::TouchList&, const kit::Event&) override { log.push_back("ended"); }
  void touchesCancelled(const kit::TouchList&, const kit::Event&) override { log.push_back("cancelled"); }
};

// Saves the state inside the callback, because a recogniser goes back to Possible after its
// gesture and the final state could not be read later. The returned action points at this log,
// which must outlive its use.
struct StateLog {
  std::vector<State> states;
  GestureRecognizer::Action action() {
    return [this](GestureRecognizer& g) { states.push_back(g.state()); };
  }
};

struct Simultaneous : kit::GestureRecognizerDelegate {
  bool shouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) override { return true; }
};

class GestureTest : public uitest::UiTest {
 protected:
  // The target sits at the window's origin, so window points and target points are the same
  // numbers. The area below y 300 stays free for other views.
  void SetUp() override {
    UiTest::SetUp();
    target = View::create<RecordingView>(Rect(0, 0, 300, 300));
    window->addSubview(target);
  }
  std::shared_ptr<RecordingView> target;
};

}  // namespace

TEST_F(GestureTest, TapCountsTimingAndMovement) {
  struct Case {
    const char* name;
    int tapsRequired;
    std::vector<std::pair<double, Point>> taps;  // (pause before, where)
    double movement;                             // how far each finger slides before lifting
    int expected;
  };
  // The rows lie on both sides of each limit: a slide of 8 points is accepted and 15 is not, a
  // pause of 0.2 seconds is accepted and 0.5 is not, and taps 5 points apart pair up while taps
  // 100 apart do not. With one tap required, two quick taps fire twice.
  const std::vector<Case> cases = {
      {"single tap", 1, {{0, {50, 50}}}, 0, 1},
      {"two single taps", 1, {{0, {50, 50}}, {0.1, {50, 50}}}, 0, 2},
      {"slid too far", 1, {{0, {50, 50}}}, 15, 0},
      {"small wobble is still a tap", 1, {{0, {50, 50}}}, 8, 1},
      {"double tap", 2, {{0, {50, 50}}, {0.2, {55, 50}}}, 0, 1},
      {"double tap too slow", 2, {{0, {50, 50}}, {0.5, {50, 50}}}, 0, 0},
      {"double tap too far apart", 2, {{0, {50, 50}}, {0.1, {150, 50}}}, 0, 0},
      {"triple tap", 3, {{0, {50, 50}}, {0.1, {50, 50}}, {0.1, {50, 50}}}, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto tap = std::make_shared<kit::TapGestureRecognizer>();
    tap->setNumberOfTapsRequired(c.tapsRequired);
    int fired = 0;
    tap->addTarget([&](GestureRecognizer& g) {
      EXPECT_EQ(g.state(), State::Recognized);
      ++fired;
    });
    target->addGestureRecognizer(tap);
    for (const auto& [pause, p] : c.taps) {
      advance(pause);
      down(1, p);
      // With no movement no move is sent, so those rows test a pure down and up.
      if (c.movement > 0) move(1, {p.x + c.movement, p.y});
      up(1, {p.x + c.movement, p.y});
    }
    // A recogniser still waiting for another tap has to give up before its state is read. In the
    // "too slow" row the second tap may count as the start of a new pair, and it needs this time
    // to expire.
    advance(1);
    EXPECT_EQ(fired, c.expected);
    EXPECT_EQ(tap->state(), State::Possible);  // ready for the next gesture
    target->removeGestureRecognizer(tap.get());
  }
}

TEST_F(GestureTest, TwoFingerTapNeedsBothFingers) {
  auto tap = std::make_shared<kit::TapGestureRecognizer>();
  tap->setNumberOfTouchesRequired(2);
  int fired = 0;
  tap->addTarget([&](GestureRecognizer& g) {
    ++fired;
    EXPECT_EQ(g.locationInView(target.get()), Point(60, 50));  // between the fingers
  });
  target->addGestureRecognizer(tap);
  // One finger alone completes a tap but has to be ignored when two are required.
  down(1, {50, 50});
  up(1, {50, 50});
  EXPECT_EQ(fired, 0);
  // Both fingers go down in one call and lift in one call. The reported location is their
  // midpoint, (40 + 80) / 2 = 60 across.
  window->sendTouches(kit::TouchPhase::Began, {{1, {40, 50}}, {2, {80, 50}}});
  window->sendTouches(kit::TouchPhase::Ended, {{1, {40, 50}}, {2, {80, 50}}});
  EXPECT_EQ(fired, 1);
}

TEST_F(GestureTest, RecognisersOfAncestorsSeeTouchesOnSubviews) {
  auto child = View::create<RecordingView>(Rect(100, 100, 50, 50));
  target->addSubview(child);
  int parentTaps = 0;
  target->addGestureRecognizer(
      std::make_shared<kit::TapGestureRecognizer>([&](GestureRecognizer&) { ++parentTaps; }));
  window->tap({120, 120});
  EXPECT_EQ(parentTaps, 1);
  // The touched view itself received the touches, then a cancel once the tap took them.
  EXPECT_EQ(child->log, (std::vector<std::string>{"began", "cancelled"}));
  // The parent's recogniser saw the touch although the parent itself was not sent it: the
  // responder calls went to the child.
  EXPECT_TRUE(target->log.empty());
}

TEST_F(GestureTest, PanReportsTranslationVelocityAndStates) {
  StateLog log;
  // The pan carries two actions, one for states and one for translations, and both run on each
  // report.
  auto pan = std::make_shared<kit::PanGestureRecognizer>(log.action());
  std::vector<Point> translations;
  pan->addTarget([&](GestureRecognizer& g) {
    translations.push_back(static_cast<kit::PanGestureRecognizer&>(g).translationInView(target.get()));
  });
  target->addGestureRecognizer(pan);
  // Ten steps of 10 ms, with the finger left down so that the velocity can be read while the drag
  // is still going on.
  drag({100, 100}, {200, 150}, 10, 0.01, false);
  EXPECT_EQ(log.states.front(), State::Began);
  EXPECT_EQ(log.states.back(), State::Changed);
  // The translation counts from where the finger went down and includes the distance covered
  // before the pan was recognised, so it is the full (100, 50).
  EXPECT_EQ(translations.back(), Point(100, 50));
  const Point v = pan->velocityInView(target.get());
  EXPECT_NEAR(v.x, 1000, 1);  // 10 points per 10 ms
  EXPECT_NEAR(v.y, 500, 1);
  up(1, {200, 150});
  EXPECT_EQ(log.states.back(), State::Ended);

  // A tiny movement is no pan.
  log.states.clear();
  // The whole drag is 5 points long, too short for the pan to begin, so no state is reported, not
  // even a failure.
  drag({100, 100}, {105, 100}, 5);
  EXPECT_TRUE(log.states.empty());
}

TEST_F(GestureTest, PanTranslationIsMeasuredInTheGivenViewAndCanBeReset) {
  auto scaled = View::create(Rect(0, 0, 100, 100));
  // One unit in this view covers two in the window, so the same 40-point drag reads as 20 in its
  // coordinates. With no view given the result is in window units.
  scaled->setTransform(kit::AffineTransform::scale(2, 2));
  target->addSubview(scaled);
  auto pan = std::make_shared<kit::PanGestureRecognizer>();
  target->addGestureRecognizer(pan);
  drag({50, 50}, {90, 50}, 4, 0.016, false);
  EXPECT_EQ(pan->translationInView(nullptr), Point(40, 0));
  EXPECT_EQ(pan->translationInView(scaled.get()), Point(20, 0));
  // Resetting makes the finger's present position, (90, 50), the new zero, so the move to (100,
  // 60) reads as (10, 10) and not (50, 10).
  pan->setTranslation({0, 0}, target.get());
  move(1, {100, 60});
  EXPECT_EQ(pan->translationInView(target.get()), Point(10, 10));
  up(1, {100, 60});
}

TEST_F(GestureTest, PinchScaleFollowsTheFingers) {
  StateLog log;
  auto pinch = std::make_shared<kit::PinchGestureRecognizer>(log.action());
  target->addGestureRecognizer(pinch);
  window->sendTouches(kit::TouchPhase::Began, {{1, {100, 150}}, {2, {200, 150}}});
  // Time has to pass between the touches for the velocity to have an interval to be measured over.
  advance(0.1);
  window->sendTouches(kit::TouchPhase::Moved, {{1, {50, 150}}, {2, {250, 150}}});
  EXPECT_EQ(log.states, std::vector<State>{State::Began});
  // The scale compares the present distance between the fingers with the one at the start. They
  // begin 100 apart, so 200 gives 2.0 and the later 50 gives 0.5; measured against the previous
  // step, that would have been 0.25. The velocity's sign tells spreading from closing.
  EXPECT_DOUBLE_EQ(pinch->scale(), 2.0);
  EXPECT_GT(pinch->velocity(), 0);
  advance(0.1);
  window->sendTouches(kit::TouchPhase::Moved, {{1, {125, 150}}, {2, {175, 150}}});
  EXPECT_DOUBLE_EQ(pinch->scale(), 0.5);
  EXPECT_LT(pinch->velocity(), 0);
  window->sendTouches(kit::TouchPhase::Ended, {{1, {125, 150}}, {2, {175, 150}}});
  EXPECT_EQ(log.states.back(), State::Ended);
}

TEST_F(GestureTest, SwipeRecognisesOnlyItsDirections) {
  using D = kit::SwipeDirection;
  struct Case {
    const char* name;
    D allowed;
    Point to;
    double seconds;
    bool recognised;
    D direction;
  };
  const Point from{150, 150};
  // A swipe tolerates a little drift across its direction, such as 5 points over 100. Distance and
  // time both matter: 90 points in 0.2 seconds is enough, while 30 points, or 100 spread over 1.5
  // seconds, is not. Several directions can be allowed at once, and the recogniser then reports
  // the one that was made.
  const std::vector<Case> cases = {
      {"right", D::Right, {250, 155}, 0.2, true, D::Right},
      {"left wanted, right given", D::Left, {250, 150}, 0.2, false, D::Left},
      {"left", D::Left, {60, 150}, 0.2, true, D::Left},
      {"up among several", D::Up | D::Down, {150, 60}, 0.2, true, D::Up},
      {"down", D::Down, {145, 260}, 0.2, true, D::Down},
      {"too slow", D::Right, {250, 150}, 1.5, false, D::Right},
      {"too short", D::Right, {180, 150}, 0.2, false, D::Right},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto swipe = std::make_shared<kit::SwipeGestureRecognizer>();
    swipe->setDirection(c.allowed);
    int fired = 0;
    swipe->addTarget([&](GestureRecognizer&) { ++fired; });
    target->addGestureRecognizer(swipe);
    // The drag has ten steps, so each lasts a tenth of the case's total time.
    drag(from, c.to, 10, c.seconds / 10);
    EXPECT_EQ(fired, c.recognised ? 1 : 0);
    // The direction is compared only after a success; in the failing rows that column is a filler.
    if (c.recognised) {
      EXPECT_EQ(swipe->recognizedDirection(), c.direction);
    }
    target->removeGestureRecognizer(swipe.get());
  }
}

TEST_F(GestureTest, LongPressBeginsAfterTheMinimumDurationOnTheClock) {
  StateLog log;
  auto press = std::make_shared<kit::LongPressGestureRecognizer>(log.action());
  press->setMinimumPressDuration(0.8);
  target->addGestureRecognizer(press);

  down(1, {100, 100});
  advance(0.79);
  EXPECT_TRUE(log.states.empty());
  // Brings the wait to the full 0.8 seconds. No touch is sent here, so the press has to begin from
  // the passing of time alone.
  advance(0.01);
  EXPECT_EQ(log.states, std::vector<State>{State::Began});
  // The view loses its touch when the press begins, not when the finger lifts.
  EXPECT_EQ(target->log, (std::vector<std::string>{"began", "cancelled"}));
  move(1, {150, 100});  // once begun it may move freely
  up(1, {150, 100});
  EXPECT_EQ(log.states, (std::vector<State>{State::Began, State::Changed, State::Ended}));

  // Lifted early, or moved away while waiting: no long press.
  log.states.clear();
  down(1, {100, 100});
  advance(0.5);
  up(1, {100, 100});
  advance(1);
  down(1, {100, 100});
  // Moving 30 points during the wait ends the attempt for good, so the second that follows does
  // not start a press.
  move(1, {130, 100});
  advance(1);
  up(1, {130, 100});
  EXPECT_TRUE(log.states.empty());
}

TEST_F(GestureTest, RecognisersExcludeEachOtherUnlessTheDelegateAllowsBoth) {
  for (bool allow : {false, true}) {
    SCOPED_TRACE(allow ? "simultaneous" : "exclusive");
    StateLog panLog, pinchLog;
    auto pan = std::make_shared<kit::PanGestureRecognizer>(panLog.action());
    auto pinch = std::make_shared<kit::PinchGestureRecognizer>(pinchLog.action());
    auto delegate = std::make_shared<Simultaneous>();
    // The delegate is set on the pinch alone, so one side's consent is enough for both to run.
    if (allow) pinch->setDelegate(delegate);
    target->addGestureRecognizer(pinch);
    target->addGestureRecognizer(pan);
    window->sendTouches(kit::TouchPhase::Began, {{1, {100, 150}}, {2, {200, 150}}});
    advance(0.05);
    // Apart and sideways: both a pinch and a pan; the pinch passes its threshold first.
    window->sendTouches(kit::TouchPhase::Moved, {{1, {90, 150}}, {2, {210, 150}}});
    // The first move put the fingers 120 apart with their midpoint still at x 150, which is a
    // pinch without any sideways travel. This one brings the midpoint to 180, the sideways part a
    // pan needs, at a time when the pinch has already begun.
    window->sendTouches(kit::TouchPhase::Moved, {{1, {110, 150}}, {2, {250, 150}}});
    window->sendTouches(kit::TouchPhase::Ended, {{1, {110, 150}}, {2, {250, 150}}});
    EXPECT_EQ(pinchLog.states.front(), State::Began);
    EXPECT_EQ(pinchLog.states.back(), State::Ended);
    if (allow) {
      // Guards the front() and back() calls below, which are undefined on an empty vector.
      ASSERT_FALSE(panLog.states.empty());
      EXPECT_EQ(panLog.states.front(), State::Began);
      EXPECT_EQ(panLog.states.back(), State::Ended);
    } else {
      EXPECT_TRUE(panLog.states.empty());
    }
    // The logs are destroyed at the end of this round while the view would keep the recognisers,
    // so removing these stops the next round's touches from writing into dead logs.
    target->removeGestureRecognizer(pan.get());
    target->removeGestureRecognizer(pinch.get());
  }
}

TEST_F(GestureTest, SingleTapWaitsForTheDoubleTapToFail) {
  std::vector<std::string> fired;
  auto single = std::make_shared<kit::TapGestureRecognizer>([&](GestureRecognizer&) { fired.push_back("single"); });
  auto twice = std::make_shared<kit::TapGestureRecognizer>([&](GestureRecognizer&) { fired.push_back("double"); });
  twice->setNumberOfTapsRequired(2);
  // The single tap is held back until the double tap has failed. The price is a delay on each lone
  // tap, and without this line the first of two taps would fire "single" as well.
  single->requireGestureRecognizerToFail(twice);
  target->addGestureRecognizer(single);
  target->addGestureRecognizer(twice);

  window->tap({50, 50});
  EXPECT_TRUE(fired.empty());  // maybe the first of two
  // Places the end of the wait between 0.34 and 0.36 seconds after the tap: still silent at the
  // first check, fired at the second.
  advance(0.34);
  EXPECT_TRUE(fired.empty());
  advance(0.02);
  EXPECT_EQ(fired, std::vector<std::string>{"single"});

  fired.clear();
  // Separates the two halves of the test, so the earlier tap cannot count towards the coming pair.
  advance(1);
  window->tap({50, 50});
  advance(0.1);
  window->tap({50, 50});
  advance(1);
  EXPECT_EQ(fired, std::vector<std::string>{"double"});
}

TEST_F(GestureTest, RecognitionCancelsTheViewsTouchesUnlessToldNotTo) {
  for (bool cancels : {true, false}) {
    SCOPED_TRACE(cancels ? "cancels" : "keeps");
    target->log.clear();
    auto pan = std::make_shared<kit::PanGestureRecognizer>();
    pan->setCancelsTouchesInView(cancels);
    target->addGestureRecognizer(pan);
    // Two steps of 50 points. The first is already enough for the pan, so with cancelling on the
    // view gets "cancelled" in place of any "moved"; with it off, both moves and the end arrive.
    drag({100, 100}, {100, 200}, 2);
    const auto expected = cancels ? std::vector<std::string>{"began", "cancelled"}
                                  : std::vector<std::string>{"began", "moved", "moved", "ended"};
    EXPECT_EQ(target->log, expected);
    target->removeGestureRecognizer(pan.get());
  }
}

TEST_F(GestureTest, DelegateCanStopARecogniserFromBeginning) {
  struct Refuse : kit::GestureRecognizerDelegate {
    bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return false; }
  };
  auto refuse = std::make_shared<Refuse>();
  int fired = 0;
  auto tap = std::make_shared<kit::TapGestureRecognizer>([&](GestureRecognizer&) { ++fired; });
  tap->setDelegate(refuse);
  target->addGestureRecognizer(tap);
  window->tap({10, 10});
  EXPECT_EQ(fired, 0);
  // A refused recogniser leaves the touch alone, so the view gets the normal end and no cancel.
  EXPECT_EQ(target->log, (std::vector<std::string>{"began", "ended"}));
  // With no delegate there is nobody to refuse, and the same tap is recognised.
  tap->setDelegate({});
  window->tap({10, 10});
  EXPECT_EQ(fired, 1);
}

TEST_F(GestureTest, TouchTapCountGrowsForQuickRepeats) {
  std::vector<int> counts;
  struct CountView : View {
    using View::View;
    // A local class cannot use the test's own variables, so the vector is passed in by pointer. It
    // must be set before the first touch, since touchesBegan() dereferences it unchecked.
    std::vector<int>* counts = nullptr;
    void touchesBegan(const kit::TouchList& t, const kit::Event&) override { counts->push_back(t[0]->tapCount()); }
  };
  auto v = View::create<CountView>(Rect(0, 400, 100, 100));
  v->counts = &counts;
  window->addSubview(v);
  window->tap({50, 450});
  advance(0.2);
  window->tap({52, 450});
  advance(0.2);
  window->tap({50, 452});
  advance(0.5);
  window->tap({50, 450});
  // The count includes the tap that is just beginning, so a lone tap reads 1. Pauses of 0.2
  // seconds and shifts of 2 points keep the series going to 3, and the pause of 0.5 seconds starts
  // it over.
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 1}));
}

/*
 * Drives buttons, a switch, sliders and a page control with simulated touches and compares what
 * they report with literal expectations. The fixture puts one button inside a host view that fills
 * the window, and an event log subscribed to that button turns its events into short names, so
 * order and repetition are tested as well as presence. Tests that use another control attach a
 * second log to it when they need one. Touches enter through the window or the base fixture's
 * helpers, and time passes through advance(), which also keeps separate taps from being counted as
 * one quick series.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/Image.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/PageControl.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/Slider.h"
#include "kit/ui/Switch.h"
#include "kit/ui/TapGestureRecognizer.h"

using kit::Button;
using kit::ControlEvents;
using kit::ControlState;
using kit::Point;
using kit::Rect;
using kit::View;

namespace {

// Serves both as the list of events to subscribe to and as their names in the log. An event
// missing here is invisible to the tests; the editing events are left out, and the hasTargets()
// checks further down depend on that.
const std::vector<std::pair<ControlEvents, const char*>> kEventNames = {
    {ControlEvents::TouchDown, "down"},           {ControlEvents::TouchDownRepeat, "repeat"},
    {ControlEvents::TouchDragInside, "in"},       {ControlEvents::TouchDragOutside, "out"},
    {ControlEvents::TouchDragEnter, "enter"},     {ControlEvents::TouchDragExit, "exit"},
    {ControlEvents::TouchUpInside, "upInside"},   {ControlEvents::TouchUpOutside, "upOutside"},
    {ControlEvents::TouchCancel, "cancel"},       {ControlEvents::ValueChanged, "value"},
};

// Records every control event by name.
struct EventLog {
  std::vector<std::string> events;
  // Adds one target per event, because the callback receives the control but not the event that
  // fired. The targets hold a pointer to this log, so it must stay alive and at the same address
  // for as long as the control can send events.
  void watch(kit::Control& control) {
    for (const auto& [event, name] : kEventNames) {
      // The init capture makes an owned string for each target; C++17 does not let a lambda
      // capture the structured binding itself.
      control.addTarget([this, name = std::string(name)](kit::Control&) { events.push_back(name); }, event);
    }
  }
};

// Counts the touches that land on the view behind the button, which tells a touch the button took
// from one it let through.
struct Passthrough : View {
  using View::View;
  int began = 0;
  void touchesBegan(const kit::TouchList&, const kit::Event&) override { ++began; }
};

class ControlTest : public uitest::UiTest {
 protected:
  // The base SetUp has to run first because the lines after it use its window. The host starts at
  // the origin, so host and window coordinates are equal: the button covers x 100 to 200 and y 100
  // to 140, with its centre at (150, 120).
  void SetUp() override {
    UiTest::SetUp();
    host = View::create<Passthrough>(Rect(0, 0, 375, 667));
    window->addSubview(host);
    button = std::make_shared<Button>(Rect(100, 100, 100, 40));
    host->addSubview(button);
    log.watch(*button);
  }
  std::shared_ptr<Passthrough> host;
  std::shared_ptr<Button> button;
  EventLog log;
};

}  // namespace

TEST_F(ControlTest, TouchUpInsideOnlyWhenReleasedInside) {
  struct Case {
    const char* name;
    std::vector<Point> path;  // down, moves…, up
    std::vector<std::string> expected;
  };
  // Crossing the edge yields two events from one move, first the drag event and then the crossing:
  // "out", "exit" on leaving and "in", "enter" on return. The last row lifts at y 141, one point
  // below the button's bottom edge at 140, so there is no margin around the button in which a
  // release still counts.
  const std::vector<Case> cases = {
      {"tap", {{150, 120}, {150, 120}}, {"down", "upInside"}},
      {"wobble inside", {{150, 120}, {155, 125}, {155, 125}}, {"down", "in", "upInside"}},
      {"dragged off", {{150, 120}, {250, 120}, {250, 120}}, {"down", "out", "exit", "upOutside"}},
      {"off and back", {{150, 120}, {250, 120}, {160, 120}, {160, 120}},
       {"down", "out", "exit", "in", "enter", "upInside"}},
      {"released just outside", {{150, 120}, {150, 141}}, {"down", "out", "exit", "upOutside"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.events.clear();
    down(1, c.path.front());
    EXPECT_TRUE(button->isHighlighted());
    // Sends just the points between the first and the last. Writing the bound as i + 1 < size
    // avoids an unsigned subtraction, and a two-point path skips the loop.
    for (std::size_t i = 1; i + 1 < c.path.size(); ++i) move(1, c.path[i]);
    // A finger that lifts somewhere new has to travel there first. "tap" repeats its point, so no
    // move is sent and no "in" is logged; "released just outside" goes from y 120 to 141, and this
    // move is what produces "out" and "exit".
    if (c.path.size() > 1 && c.path.back() != c.path[c.path.size() - 2]) move(1, c.path.back());
    up(1, c.path.back());
    EXPECT_EQ(log.events, c.expected);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_FALSE(button->isTracking());
    advance(1);  // no multi-tap between cases
  }
}

// The same tap is sent twice, first with the button disabled and then enabled. The host's count
// rises to 1 on the first and stays there on the second, so exactly one of the two views gets each
// touch.
TEST_F(ControlTest, DisabledButtonsSendNothingAndPassTouchesOn) {
  button->setEnabled(false);
  window->tap({150, 120});
  EXPECT_TRUE(log.events.empty());
  EXPECT_FALSE(button->isHighlighted());
  EXPECT_EQ(host->began, 1);
  button->setEnabled(true);
  // Keeps the second tap from joining the first as a quick repeat, which would put "repeat" into
  // the expected list.
  advance(1);
  window->tap({150, 120});
  EXPECT_EQ(log.events, (std::vector<std::string>{"down", "upInside"}));
  EXPECT_EQ(host->began, 1);
}

// The repeat event comes in addition to the ordinary down event and after it, so a target that
// listens for TouchDown alone still hears both taps.
TEST_F(ControlTest, RepeatedTapsReportTouchDownRepeat) {
  window->tap({150, 120});
  advance(0.1);
  window->tap({150, 120});
  EXPECT_EQ(log.events, (std::vector<std::string>{"down", "upInside", "down", "repeat", "upInside"}));
}

TEST_F(ControlTest, TargetsTiedToAnOwnerStopWithIt) {
  // The owner can be any shared object, since its lifetime is what matters and not its value. This
  // is the sole strong reference, so if addTarget() kept one of its own, the reset below would not
  // stop the calls and the count would reach 2.
  auto owner = std::make_shared<int>(0);
  int calls = 0;
  const auto id = button->addTarget(owner, [&](kit::Control&) { ++calls; }, ControlEvents::TouchUpInside);
  window->tap({150, 120});
  owner.reset();
  advance(1);
  window->tap({150, 120});
  EXPECT_EQ(calls, 1);
  // Removing a target whose owner is already gone has to be harmless, as callers may still hold
  // the id.
  button->removeTarget(id);
  // A combined mask matches when at least one of its events has a target. The fixture's log
  // listens to TouchCancel but to no editing event, so the first mask finds nothing and the second
  // succeeds through TouchCancel alone.
  EXPECT_FALSE(button->hasTargets(ControlEvents::EditingChanged | ControlEvents::EditingDidEnd));
  EXPECT_TRUE(button->hasTargets(ControlEvents::EditingChanged | ControlEvents::TouchCancel));
}

TEST_F(ControlTest, PerStateValuesFallBackToNormal) {
  auto normal = kit::Image::blank({10, 10}, kit::Color::red());
  auto pressed = kit::Image::blank({10, 10}, kit::Color::blue());
  button->setTitle("Go");
  button->setTitle("Going", ControlState::Highlighted);
  button->setTitle("Done", ControlState::Selected);
  button->setTitleColor(kit::Color::black());
  button->setTitleColor(kit::Color::gray(), ControlState::Disabled);
  button->setImage(normal);
  button->setImage(pressed, ControlState::Highlighted);

  struct Case {
    bool enabled, selected, highlighted;
    const char* title;
    kit::Color color;
    kit::ImagePtr image;
  };
  // Title, colour and image each fall back on their own. With selected and highlighted both set,
  // the title stops at the Selected entry "Done", the image has no Selected entry and takes the
  // Highlighted one, and the colour has neither and ends at the normal black. Disabled does not
  // fall back through Selected: it has no title of its own, so the normal "Go" is shown.
  const std::vector<Case> cases = {
      {true, false, false, "Go", kit::Color::black(), normal},
      {true, false, true, "Going", kit::Color::black(), pressed},
      {true, true, false, "Done", kit::Color::black(), normal},
      {true, true, true, "Done", kit::Color::black(), pressed},  // selected first, then highlighted
      {false, false, false, "Go", kit::Color::gray(), normal},
      {false, true, false, "Go", kit::Color::gray(), normal},  // disabled wins over selected
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.title) + (c.enabled ? "" : " disabled"));
    button->setEnabled(c.enabled);
    button->setSelected(c.selected);
    button->setHighlighted(c.highlighted);
    // The value worked out for the state and the one held by the label or image view are both
    // compared, so a state change has to reach the subviews without the test asking for layout.
    EXPECT_EQ(button->currentTitle(), c.title);
    EXPECT_EQ(button->titleLabel()->text(), c.title);
    EXPECT_EQ(button->currentTitleColor(), c.color);
    EXPECT_EQ(button->titleLabel()->textColor(), c.color);
    EXPECT_EQ(button->imageView()->image(), c.image);
  }
  // Passing nullopt removes the entry instead of storing an empty title. The last case left the
  // button selected, so after the next two lines Selected is the one state still set and "Go" can
  // come only from the fallback.
  button->setTitle(std::nullopt, ControlState::Selected);
  button->setEnabled(true);
  button->setHighlighted(false);
  EXPECT_EQ(button->currentTitle(), "Go");
}

// No title colour is set here, so the colour has to come from the tint, and pressing lowers its
// alpha to 0.2. The fixture's button, made by the plain constructor, shows that the tint rule
// belongs to the system type.
TEST_F(ControlTest, SystemButtonsUseTheTintAndDimWhilePressed) {
  auto system = Button::buttonWithType(kit::ButtonType::System);
  system->setTitle("OK");
  host->addSubview(system);
  system->setTintColor(kit::Color::red());
  EXPECT_EQ(system->currentTitleColor(), kit::Color::red());
  system->setHighlighted(true);
  EXPECT_DOUBLE_EQ(system->currentTitleColor().a, 0.2);
  EXPECT_EQ(button->currentTitleColor(), kit::Color::white());  // custom default
}

TEST_F(ControlTest, ButtonLaysOutImageAndTitleWithInsets) {
  auto image = kit::Image::blank({20, 20}, kit::Color::red());
  button->setImage(image);
  button->setTitle("Hello");
  button->layoutIfNeeded();
  // Both frames are copied before the insets change, so they remain the reference for the swapped
  // layout.
  const Rect imageFrame = button->imageView()->frame();
  const Rect titleFrame = button->titleLabel()->frame();
  const double total = imageFrame.width() + titleFrame.width();
  EXPECT_EQ(imageFrame.size, kit::Size(20, 20));
  EXPECT_NEAR(imageFrame.x(), (100 - total) / 2, 1e-9);  // the pair is centred
  EXPECT_NEAR(titleFrame.x(), imageFrame.maxX(), 1e-9);
  EXPECT_NEAR(imageFrame.midY(), 20, 1e-9);
  EXPECT_NEAR(titleFrame.midY(), 20, 1e-9);

  // The usual "title left of the image" swap.
  button->setTitleEdgeInsets({0, -20, 0, 20});
  // Equal and opposite left and right insets move a part without resizing it. The title goes left
  // by the image's 20 points and the image goes right by the title's width, so together they fill
  // the same span as before.
  button->setImageEdgeInsets({0, titleFrame.width(), 0, -titleFrame.width()});
  button->layoutIfNeeded();
  EXPECT_NEAR(button->titleLabel()->frame().x(), imageFrame.x(), 1e-9);
  EXPECT_NEAR(button->imageView()->frame().x(), imageFrame.x() + titleFrame.width(), 1e-9);

  button->setContentEdgeInsets({5, 10, 5, 10});
  // The fitting size is the image and title side by side plus the content insets: 10 + 10 across
  // and 5 + 5 down, rounded up to whole points. A title 18 points high, for example, would leave
  // the image's 20 as the taller, giving 30. The title and image insets each sum to zero, so they
  // add nothing.
  const kit::Size fit = button->sizeThatFits({0, 0});
  EXPECT_EQ(fit.width, std::ceil(20 + titleFrame.width() + 20));
  EXPECT_EQ(fit.height, std::ceil(std::max(20.0, titleFrame.height()) + 10));
}

// A title allowed more than one line wraps within the button, as a small tag's long name does;
// a one-line title keeps its line and is cut short with "…".
TEST_F(ControlTest, AButtonTitleAllowedSeveralLinesWrapsWithinTheButton) {
  struct Case {
    int lines;
    int shownLines;
    bool truncated;
  };
  // A line count of 0 means no limit. The title has seven full-width characters, about 70 points
  // at size 10, which cannot fit in 60: one line has to be cut and an unlimited label needs two.
  for (const auto& c : {Case{1, 1, true}, Case{0, 2, false}}) {
    SCOPED_TRACE(c.lines);
    auto tag = std::make_shared<Button>(Rect(10, 300, 60, 27));
    host->addSubview(tag);
    tag->setTitle("香港特别行政区");
    tag->titleLabel()->setFont(kit::Font::systemFont(10));
    tag->titleLabel()->setNumberOfLines(c.lines);
    tag->layoutIfNeeded();
    const auto drawn = tag->titleLabel()->drawnText();
    // Stops the test before the dereferences below if the label has drawn nothing.
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->layout.lineCount(), c.shownLines);
    EXPECT_EQ(drawn->layout.isTruncated(), c.truncated);
    // The label's frame is in the button's own coordinates, so it is compared with 0, 60 and 27
    // and not with the button's place in the host.
    const Rect title = tag->titleLabel()->frame();
    EXPECT_LE(title.width(), 60);
    EXPECT_GE(title.y(), 0);
    EXPECT_LE(title.maxY(), 27);
  }
}

// The host's single-tap recogniser must stay silent for a tap on the button, while its double-tap
// recogniser may still take two quick ones. The final count of 1 also shows that the early taps at
// (150, 120) and (10, 10), with no pause between them, are too far apart to pair up.
TEST_F(ControlTest, ButtonsKeepTheirTapFromAncestorTapRecognisers) {
  int singleTaps = 0, doubleTaps = 0;
  host->addGestureRecognizer(std::make_shared<kit::TapGestureRecognizer>([&](kit::GestureRecognizer&) { ++singleTaps; }));
  auto twice = std::make_shared<kit::TapGestureRecognizer>([&](kit::GestureRecognizer&) { ++doubleTaps; });
  twice->setNumberOfTapsRequired(2);
  host->addGestureRecognizer(twice);
  window->tap({150, 120});
  EXPECT_EQ(log.events, (std::vector<std::string>{"down", "upInside"}));
  EXPECT_EQ(singleTaps, 0);
  window->tap({10, 10});  // elsewhere the recogniser works
  EXPECT_EQ(singleTaps, 1);
  advance(1);
  log.events.clear();
  window->tap({150, 120});
  advance(0.1);
  window->tap({150, 120});
  EXPECT_EQ(doubleTaps, 1);  // a double tap is not the button's
}

// The content is taller than the scroll view but no wider, so it can scroll vertically. The finger
// starts on the inner button, which is pressed first and then has to give the touch up.
TEST_F(ControlTest, DraggingAScrollViewCancelsTheButtonUnderTheFinger) {
  auto scroll = std::make_shared<kit::ScrollView>(Rect(0, 0, 375, 667));
  scroll->setContentSize({375, 2000});
  host->addSubview(scroll);
  auto inner = std::make_shared<Button>(Rect(0, 100, 375, 60));
  scroll->addSubview(inner);
  EventLog innerLog;
  innerLog.watch(*inner);
  // Seven steps of 10 points make 70 points of travel, yet the offset ends at 60: the first step
  // is spent on recognising the drag. It is also why the button logs no "in" before "cancel".
  drag({100, 130}, {100, 60}, 7);
  EXPECT_EQ(innerLog.events, (std::vector<std::string>{"down", "cancel"}));
  EXPECT_NEAR(scroll->contentOffset().y, 60, 1e-9);  // follows the finger once the drag is recognised
  advance(3);
  EXPECT_GT(scroll->contentOffset().y, 100);  // and glides on
  // The lift and the glide after it must add nothing to the cancelled button's log.
  EXPECT_TRUE(innerLog.events.size() == 2);
}

TEST_F(ControlTest, SwitchFlipsOnTapAndKeepsItsSize) {
  // The requested 100 by 100 is ignored in favour of the fixed 51 by 31, while the origin is kept.
  // The switch therefore ends at x 61, and x 200 below is well outside it.
  auto sw = std::make_shared<kit::Switch>(Rect(10, 300, 100, 100));
  EXPECT_EQ(sw->frame(), Rect(10, 300, 51, 31));
  host->addSubview(sw);
  EventLog swLog;
  swLog.watch(*sw);
  window->tap({30, 310});
  EXPECT_TRUE(sw->isOn());
  // The value changes before the up event is sent, so a TouchUpInside target already reads the new
  // state.
  EXPECT_EQ(swLog.events, (std::vector<std::string>{"down", "value", "upInside"}));
  swLog.events.clear();
  sw->setOn(false);
  EXPECT_TRUE(swLog.events.empty());  // from code: no event
  down(1, {30, 310});
  move(1, {200, 310});
  up(1, {200, 310});
  EXPECT_FALSE(sw->isOn());  // released outside: no flip
}

TEST_F(ControlTest, SliderFollowsTheThumbOnly) {
  // The thumb is 28 points wide, which leaves 228 - 28 = 200 points of travel. With a range of 0
  // to 10, one unit of value is 20 points.
  auto slider = std::make_shared<kit::Slider>(Rect(0, 400, 228, 31));  // 200 points of travel
  slider->setMinimumValue(0);
  slider->setMaximumValue(10);
  host->addSubview(slider);
  EventLog sliderLog;
  sliderLog.watch(*slider);

  // Away from the thumb (at value 0, x 0..28): nothing moves.
  drag({150, 415}, {200, 415}, 3);
  EXPECT_EQ(slider->value(), 0);

  // From the thumb: the value follows the finger's travel.
  sliderLog.events.clear();
  // Starts at the thumb's centre, x 14, and travels 100 of the 200 points, half the range. The 5
  // points of vertical drift do not count, and each of the four steps sends one value event.
  drag({14, 415}, {114, 420}, 4);
  EXPECT_NEAR(slider->value(), 5, 1e-9);
  const auto values = std::count(sliderLog.events.begin(), sliderLog.events.end(), "value");
  EXPECT_EQ(values, 4);

  // Not continuous: one event at the end; and the range clamps.
  slider->setContinuous(false);
  sliderLog.events.clear();
  advance(1);
  // The thumb's centre is now at x 114. The finger's 286 points would add 14.3 to the value of 5,
  // so the result is held at the maximum of 10.
  drag({114, 415}, {400, 415}, 4);
  EXPECT_EQ(slider->value(), 10);
  EXPECT_EQ(std::count(sliderLog.events.begin(), sliderLog.events.end(), "value"), 1);
}

// The content is wider than the scroll view, so this sideways drag could scroll it, but the slider
// keeps the touch. No range is set, so half the travel gives 0.5 in the default range of 0 to 1.
TEST_F(ControlTest, SliderHeldInAScrollViewDoesNotScroll) {
  auto scroll = std::make_shared<kit::ScrollView>(Rect(0, 0, 375, 667));
  scroll->setContentSize({2000, 667});
  host->addSubview(scroll);
  auto slider = std::make_shared<kit::Slider>(Rect(0, 400, 228, 31));
  scroll->addSubview(slider);
  drag({14, 415}, {114, 415}, 4);
  EXPECT_EQ(scroll->contentOffset(), Point(0, 0));
  EXPECT_NEAR(slider->value(), 0.5, 1e-9);
}

// The control is 200 points wide, so x 150 lies in the right half and steps forward while x 20
// lies in the left half and steps back. The three taps on the right go 0 to 1, 1 to 2 and then
// stay at 2, which makes two value events.
TEST_F(ControlTest, PageControlStepsTowardsTheTappedSide) {
  auto pages = std::make_shared<kit::PageControl>(Rect(0, 500, 200, 37));
  pages->setNumberOfPages(3);
  host->addSubview(pages);
  EventLog pageLog;
  pageLog.watch(*pages);
  window->tap({150, 510});
  EXPECT_EQ(pages->currentPage(), 1);
  advance(1);
  window->tap({150, 510});
  advance(1);
  window->tap({150, 510});  // already last: no change, no event
  EXPECT_EQ(pages->currentPage(), 2);
  EXPECT_EQ(std::count(pageLog.events.begin(), pageLog.events.end(), "value"), 2);
  advance(1);
  window->tap({20, 510});
  EXPECT_EQ(pages->currentPage(), 1);
  EXPECT_EQ(kit::PageControl::sizeForNumberOfPages(3), kit::Size(39, 37));
  // Lowering the page count pulls the current page into the new range, here from 1 to 0.
  pages->setNumberOfPages(1);
  EXPECT_EQ(pages->currentPage(), 0);
}

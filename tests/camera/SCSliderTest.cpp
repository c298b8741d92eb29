#include "camera/SCSlider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "kit/ui/Touch.h"
#include "kit/ui/Window.h"

namespace {

// The home camera's zoom slider: vertical, 1 to 3, 264 points long, in the window at (280, 72).
class SCSliderTest : public testsupport::ScreenTest {
 protected:
  void SetUp() override {
    slider = std::make_shared<SCSlider>(kit::Rect(280, 72, 40, 264), 1);
    slider->setMinValue(1);
    slider->setMaxValue(3);
    slider->buildDidChangeValueBlock([this](double v) { log.push_back("value " + std::to_string(v).substr(0, 4)); });
    slider->buildTouchEndBlock([this](double v, bool ended) {
      log.push_back(std::string(ended ? "end " : "touch ") + std::to_string(v).substr(0, 4));
    });
    app.window()->addSubview(slider);
  }
  // A finger down at `y` in the slider, moved to each of `moves`, lifted at the last place.
  void drag(double y, std::vector<double> moves = {}) {
    auto window = app.window();
    window->sendTouch(1, kit::TouchPhase::Began, {300, 72 + y});
    double last = y;
    for (double m : moves) {
      window->sendTouch(1, kit::TouchPhase::Moved, {300, 72 + m});
      last = m;
    }
    window->sendTouch(1, kit::TouchPhase::Ended, {300, 72 + last});
    app.drain();
  }
  std::shared_ptr<SCSlider> slider;
  std::vector<std::string> log;
};

TEST_F(SCSliderTest, TouchesSetTheValueTheyPointAtAndReportEachStep) {
  struct Case {
    const char* name;
    double y;
    std::vector<double> moves;
    std::vector<std::string> log;
    double value, scaleNum;
  };
  const Case cases[] = {
      {"middle", 132, {}, {"value 2.00", "touch 2.00", "end 2.00"}, 2, 0.5},
      {"a quarter", 66, {}, {"value 1.50", "touch 1.50", "end 1.50"}, 1.5, 0.25},
      // Above the top: the value stops at the minimum and that is not reported.
      {"dragged above the top", 10, {-20}, {"value 1.07", "touch 1.07", "touch 1.00", "end 1.00"}, 1, -20.0 / 264},
      // Past the far end the value stays at the maximum, unreported, so a zoom driven by the
      // value block keeps the last value reported inside the range.
      {"dragged past the end", 198, {300}, {"value 2.50", "touch 2.50", "touch 3.00", "end 3.00"}, 3, 300.0 / 264},
      {"same place twice", 132, {132}, {"value 2.00", "touch 2.00", "touch 2.00", "end 2.00"}, 2, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    slider->setValue(1, false);
    slider->setScaleNum(0);
    log.clear();
    drag(c.y, c.moves);
    EXPECT_EQ(log, c.log);
    EXPECT_DOUBLE_EQ(slider->value(), c.value);
    EXPECT_DOUBLE_EQ(slider->scaleNum(), c.scaleNum);
    EXPECT_FALSE(slider->isSliding());
  }
}

TEST_F(SCSliderTest, AKnobAboveTheTopStopsOneRadiusAndAPointDown) {
  slider->fillLineColor(nullptr, nullptr, nullptr, true, 1, 6, true);
  drag(10, {-20});
  EXPECT_DOUBLE_EQ(slider->knobEnd().y, 6);      // the gap: one radius
  EXPECT_DOUBLE_EQ(slider->knobCenter().y, 7);   // r + 1
  slider->setValue(2, false);
  EXPECT_DOUBLE_EQ(slider->knobEnd().y, 0.5 * 264 - 6);
}

TEST_F(SCSliderTest, SettingTheValueFromOutside) {
  // The callback path reports the value but leaves the knob where it was.
  slider->setValue(2.5);
  EXPECT_EQ(log, (std::vector<std::string>{"value 2.50"}));
  EXPECT_DOUBLE_EQ(slider->scaleNum(), 0);
  // The silent path moves the knob and reports nothing.
  log.clear();
  slider->setValue(2, false);
  EXPECT_TRUE(log.empty());
  EXPECT_DOUBLE_EQ(slider->scaleNum(), 0.5);
  // The same value twice does nothing; outside the range it is stored as the nearest end.
  slider->setValue(2);
  slider->setValue(7);
  EXPECT_TRUE(log.empty());
  EXPECT_DOUBLE_EQ(slider->value(), 3);
  EXPECT_DOUBLE_EQ(slider->scaleNum(), 0.5);
  // A new minimum becomes the value.
  slider->setMinValue(0.5);
  EXPECT_DOUBLE_EQ(slider->value(), 0.5);
  EXPECT_TRUE(log.empty());
}

TEST_F(SCSliderTest, WithoutBlocksTheDelegateHears) {
  struct Delegate : SCSliderDelegate {
    std::vector<std::string> calls;
    void didChangeValueSCSlider(SCSlider&, double v) override { calls.push_back("value " + std::to_string(v).substr(0, 4)); }
    void didSCSliderTouchEnd(SCSlider&, double, bool ended) override { calls.push_back(ended ? "end" : "touch"); }
  };
  auto delegate = std::make_shared<Delegate>();
  auto plain = std::make_shared<SCSlider>(kit::Rect(0, 100, 200, 40));
  plain->setDelegate(delegate);
  app.window()->addSubview(plain);
  app.tap(kit::Point{50, 120});
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"value 0.25", "touch", "end"}));
}

}  // namespace

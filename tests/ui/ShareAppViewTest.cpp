/*
 * Checks a share panel of labelled icon buttons: where they sit, what they show and how a tap
 * reaches the panel's delegate. The fixture adds a fresh panel to the harness window before each
 * test, so that taps sent through the harness can find its views. A recording delegate keeps the
 * reported tags in order, and the tests compare that list or tap with no listener in place.
 */
#include "ui/share/ShareAppView.h"

#include <gtest/gtest.h>

#include <vector>

#include "kit/graphics/Font.h"
#include "Harness.h"
#include "kit/ui/Window.h"

namespace {

struct ShareButtonRecorder : ShareAppBtnDelegate {
  std::vector<int> tags;
  void shareAppBtnAction(int tag) override { tags.push_back(tag); }
};

class ShareAppViewTest : public testsupport::ScreenTest {
 protected:
  void SetUp() override {
    // The top is at 667 - 190 = 477, so the panel ends at y 667. Its width of 375 is the number
    // the expected cell frames are worked out from.
    panel = std::make_shared<ShareAppView>(kit::Rect(0, 667 - 190, 375, 190));
    app.window()->addSubview(panel);
  }
  std::shared_ptr<ShareAppView> panel;
};

TEST_F(ShareAppViewTest, FiveButtonsInTwoRowsWithTheirIconsAndNames) {
  struct Expected {
    kit::Rect frame;
    const char* icon;
    const char* label;
  };
  // 375 points wide: cells of (375 - 60) / 3 = 105 points from x 30.
  const std::vector<Expected> expected{
      {kit::Rect(30, 28, 105, 48), "朋友圈分享", "朋友圈"},
      {kit::Rect(135, 28, 105, 48), "微信好友分享", "微信好友"},
      {kit::Rect(240, 28, 105, 48), "qq空间分享", "QQ空间"},
      {kit::Rect(30, 104, 105, 48), "qq好友分享", "QQ好友"},
      {kit::Rect(135, 104, 105, 48), "新浪微博分享", "新浪微博"},
  };
  EXPECT_EQ(panel->backgroundColor(), kit::Color::white());
  ASSERT_EQ(panel->subviews().size(), expected.size());
  for (int i = 0; i < ShareAppView::kButtonCount; ++i) {
    SCOPED_TRACE(expected[i].label);
    auto button = panel->buttonAtIndex(i);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->tag(), 1000 + i);
    EXPECT_EQ(button->frame(), expected[i].frame);
    EXPECT_EQ(panel->arr_img()[i], expected[i].icon);
    EXPECT_EQ(panel->arr_lab()[i], expected[i].label);
    EXPECT_TRUE(button->imgView()->image()) << "the icon picture is bundled";
    // The 30 point icon is centred in the 105 point cell: (105 - 30) / 2 = 37.5.
    EXPECT_EQ(button->imgView()->frame(), kit::Rect(37.5, 0, 30, 30));
    EXPECT_EQ(button->labTitle()->text(), expected[i].label);
    EXPECT_EQ(button->labTitle()->frame(), kit::Rect(0, 38, 105, 18));
    EXPECT_EQ(button->labTitle()->font().pointSize(), 12);
    EXPECT_EQ(button->labTitle()->textAlignment(), kit::TextAlignment::Center);
    EXPECT_EQ(button->labTitle()->textColor(), kit::Color::fromHex("999999"));
  }
}

TEST_F(ShareAppViewTest, ATapOnAnyPartOfAButtonReportsItsTag) {
  auto recorder = std::make_shared<ShareButtonRecorder>();
  panel->setDelegate(recorder);
  for (int i = 0; i < ShareAppView::kButtonCount; ++i) {
    auto button = panel->buttonAtIndex(i);
    ASSERT_TRUE(app.tap(*button->imgView()));
    // The label's centre is at y 38 + 18 / 2 = 47, one point inside the 48 point high button.
    ASSERT_TRUE(app.tap(*button->labTitle()));
  }
  EXPECT_EQ(recorder->tags, (std::vector<int>{1000, 1000, 1001, 1001, 1002, 1002, 1003, 1003, 1004, 1004}));
}

TEST_F(ShareAppViewTest, TapsGoNowhereWithoutADelegateOrOnceItIsGone) {
  ASSERT_TRUE(app.tap(*panel->buttonAtIndex(0)));  // no delegate: nothing happens, nothing breaks

  // This compiles without an override because the protocol's method has a default body.
  struct Silent : ShareAppBtnDelegate {};  // takes the protocol but not the call
  auto silent = std::make_shared<Silent>();
  panel->setDelegate(silent);
  ASSERT_TRUE(app.tap(*panel->buttonAtIndex(1)));

  // The test holds the sole owning pointer here, so a panel that shared ownership would still
  // return a delegate after the reset.
  auto recorder = std::make_shared<ShareButtonRecorder>();
  panel->setDelegate(recorder);
  recorder.reset();  // the panel does not keep its delegate
  EXPECT_FALSE(panel->delegate());
  ASSERT_TRUE(app.tap(*panel->buttonAtIndex(2)));
}

}  // namespace

// Alerts, action sheets and the status overlay: choices reach the delegate, the callback or the
// blocking caller; overlay texts and their self-dismissal on the clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/RunLoop.h"
#include "Harness.h"
#include "kit/ui/ActionSheet.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/Window.h"

namespace {

// Both delegate interfaces share method names and differ only in the first parameter, so one
// journal serves alerts and sheets and writes the same strings for either. The tests compare the
// whole list, which checks the order of the calls as well as their indexes.
struct AlertJournal : kit::AlertViewDelegate, kit::ActionSheetDelegate {
  std::vector<std::string> calls;
  void clickedButtonAtIndex(kit::AlertView&, int i) override { calls.push_back("clicked " + std::to_string(i)); }
  void willDismissWithButtonIndex(kit::AlertView&, int i) override { calls.push_back("will " + std::to_string(i)); }
  void didDismissWithButtonIndex(kit::AlertView&, int i) override { calls.push_back("did " + std::to_string(i)); }
  void clickedButtonAtIndex(kit::ActionSheet&, int i) override { calls.push_back("clicked " + std::to_string(i)); }
  void willDismissWithButtonIndex(kit::ActionSheet&, int i) override { calls.push_back("will " + std::to_string(i)); }
  void didDismissWithButtonIndex(kit::ActionSheet&, int i) override { calls.push_back("did " + std::to_string(i)); }
};

using SystemUiTest = testsupport::ScreenTest;

TEST_F(SystemUiTest, AnAlertsChoiceReachesItsDelegateAndItsCallback) {
  auto journal = std::make_shared<AlertJournal>();
  // With no destructive choice, an alert numbers the cancel button 0 and the other titles from 1,
  // so 确定 is button 1.
  auto alert = std::make_shared<kit::AlertView>("提示", "确定退出登录吗？", journal, "取消",
                                                std::vector<std::string>{"确定"});
  EXPECT_EQ(alert->cancelButtonIndex(), 0);
  EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
  std::vector<int> handled;
  // The handler writes into the same journal as the delegate, which makes the order between the
  // two visible: the delegate's click comes first, then the handler, then the dismissal calls.
  alert->show([&](int i) {
    handled.push_back(i);
    journal->calls.push_back("handler " + std::to_string(i));
  });
  EXPECT_EQ(app.visibleAlert(), alert);
  EXPECT_TRUE(app.tapButton("确定"));
  // The choice has already reached the handler here, before the clock moves. Only the rest of the
  // dismissal waits for the fade.
  EXPECT_EQ(handled, (std::vector<int>{1}));
  app.advance(kit::AlertView::kFadeDuration);
  EXPECT_EQ(journal->calls, (std::vector<std::string>{"clicked 1", "handler 1", "will 1", "did 1"}));
  EXPECT_EQ(app.visibleAlert(), nullptr);
  EXPECT_FALSE(alert->isVisible());

  // Shown again, it answers again (a new choice, the old handler gone).
  journal->calls.clear();
  alert->show();
  app.tapButton("取消");
  app.advance(kit::AlertView::kFadeDuration);
  EXPECT_EQ(journal->calls, (std::vector<std::string>{"clicked 0", "will 0", "did 0"}));
  // Still the single entry from the first showing. A second one would mean that the earlier
  // handler had survived the new show.
  EXPECT_EQ(handled.size(), 1u);
}

TEST_F(SystemUiTest, AlertsStackAndTheTopOneTakesTheTap) {
  auto first = std::make_shared<kit::AlertView>("一", "", std::weak_ptr<kit::AlertViewDelegate>{}, "好");
  auto second = std::make_shared<kit::AlertView>("二", "", std::weak_ptr<kit::AlertViewDelegate>{}, "好");
  // -2 is not the index of a button here, so an alert that never answered can be told from one
  // that answered 0.
  int firstChoice = -2, secondChoice = -2;
  first->show([&](int i) { firstChoice = i; });
  second->show([&](int i) { secondChoice = i; });
  EXPECT_EQ(kit::AlertView::visibleAlerts().size(), 2u);
  EXPECT_EQ(app.visibleAlert(), second);
  // Both alerts carry the same button title, so only the stacking order decides which of them this
  // tap reaches.
  app.tapButton("好");
  EXPECT_EQ(secondChoice, 0);
  EXPECT_EQ(firstChoice, -2);
  app.advance(kit::AlertView::kFadeDuration);
  // Once the second alert has faded out, the first is on top again and still waiting for its
  // answer.
  EXPECT_EQ(app.visibleAlert(), first);
}

TEST_F(SystemUiTest, TheBlockingAlertReturnsTheChoiceOfAScriptedTap) {
  auto alert = std::make_shared<kit::AlertView>("更新", "有新版本", std::weak_ptr<kit::AlertViewDelegate>{}, "以后",
                                                std::vector<std::string>{"更新"});
  // The tap has to be queued before showModal, because that call blocks until there is a choice
  // and runs the main loop meanwhile. Queued afterwards, the tap would never come.
  kit::RunLoop::main().post([this] { app.tapButton("更新"); });
  EXPECT_EQ(alert->showModal(), 1);
}

TEST_F(SystemUiTest, TheBlockingActionSheetReturnsTheChoiceOfAScriptedTap) {
  auto journal = std::make_shared<AlertJournal>();
  // The titles end up as 删除 0, 拍照 1, 从相册选择 2 and 取消 3, although cancel is passed to the
  // constructor before the others.
  auto sheet = std::make_shared<kit::ActionSheet>("选择图片", journal, "取消", "删除",
                                                  std::vector<std::string>{"拍照", "从相册选择"});
  // Destructive first, then the others, then cancel.
  EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
  EXPECT_EQ(sheet->buttonTitleAtIndex(2), "从相册选择");
  EXPECT_EQ(sheet->cancelButtonIndex(), 3);

  struct Case {
    const char* tap;
    int expected;
  };
  // The same sheet object is shown three times, so each round also checks that the earlier choice
  // and dismissal left nothing behind.
  for (const Case& c : {Case{"从相册选择", 2}, Case{"删除", 0}, Case{"取消", 3}}) {
    SCOPED_TRACE(c.tap);
    journal->calls.clear();
    // Capturing c by reference works because the task runs inside the blocking call below, while c
    // is still in scope.
    kit::RunLoop::main().post([this, &c] {
      EXPECT_EQ(app.visibleActionSheet() != nullptr, true);
      app.tapButton(c.tap);
    });
    EXPECT_EQ(sheet->showModalInView(app.window()), c.expected);
    // The blocking call can return while the sheet is still sliding out. The full journal and the
    // missing superview are checked only after the slide has had its time.
    app.advance(kit::ActionSheet::kSlideDuration);
    const auto n = std::to_string(c.expected);
    EXPECT_EQ(journal->calls, (std::vector<std::string>{"clicked " + n, "will " + n, "did " + n}));
    EXPECT_FALSE(sheet->superview());
  }

  // A tap on the dimmed area is the cancel button.
  kit::RunLoop::main().post([this] { app.tap(kit::Point{187, 20}); });
  EXPECT_EQ(sheet->showModalInView(app.window()), 3);
}

TEST_F(SystemUiTest, ASheetTakenAwayWithoutAChoiceUnblocksWithCancel) {
  auto sheet = std::make_shared<kit::ActionSheet>("分享", std::weak_ptr<kit::ActionSheetDelegate>{}, "取消",
                                                  std::nullopt, std::vector<std::string>{"微信"});
  // The sheet is removed while the blocking call is waiting, with no button pressed. The wait has
  // to notice the removal, or the call would never return.
  kit::RunLoop::main().post([sheet] { sheet->removeFromSuperview(); });
  EXPECT_EQ(sheet->showModalInView(app.window()), sheet->cancelButtonIndex());
}

TEST_F(SystemUiTest, StatusOverlayTextsAndSelfDismissal) {
  // nullopt means that no overlay is on screen. An overlay shown without text reports an empty
  // string instead, as the progress case further down does.
  EXPECT_EQ(app.statusOverlayText(), std::nullopt);
  kit::StatusOverlay::showWithStatus("加载中...");
  // Show calls take effect through the main queue, so the queue is drained before the overlay's
  // state is read.
  app.drain();
  EXPECT_EQ(app.statusOverlayText(), "加载中...");
  EXPECT_EQ(kit::StatusOverlay::style(), kit::StatusOverlayStyle::Activity);
  // Activity stays until dismissed.
  app.advance(60);
  EXPECT_EQ(app.statusOverlayText(), "加载中...");

  kit::StatusOverlay::showProgress(0.4, "上传中");
  app.drain();
  EXPECT_EQ(kit::StatusOverlay::style(), kit::StatusOverlayStyle::Progress);
  EXPECT_DOUBLE_EQ(kit::StatusOverlay::progress(), 0.4);
  // Progress is limited to 1, so 7 is stored as 1. Leaving out the text also clears the earlier
  // 上传中 instead of keeping it.
  kit::StatusOverlay::showProgress(7);
  app.drain();
  EXPECT_DOUBLE_EQ(kit::StatusOverlay::progress(), 1);
  EXPECT_EQ(app.statusOverlayText(), "");

  struct Case {
    // A plain function pointer is enough, since the three timed show functions are static and
    // share one signature.
    void (*show)(const std::string&);
    kit::StatusOverlayStyle style;
    std::string text;
  };
  const std::vector<Case> cases{
      {kit::StatusOverlay::showSuccessWithStatus, kit::StatusOverlayStyle::Success, "保存成功"},
      {kit::StatusOverlay::showErrorWithStatus, kit::StatusOverlayStyle::Error, "网络不给力，请稍后再试"},
      {kit::StatusOverlay::showInfoWithStatus, kit::StatusOverlayStyle::Info,
       std::string(200, 'x')},  // a long text stays at most 5 s
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    c.show(c.text);
    app.drain();
    EXPECT_EQ(kit::StatusOverlay::style(), c.style);
    EXPECT_EQ(app.statusOverlayText(), c.text);
    // The stay depends on the text but is held between 1.5 and 5 seconds. The clock steps below
    // are derived from it, so they fit short and long texts alike.
    const double stay = kit::StatusOverlay::displayDurationForString(c.text);
    EXPECT_GE(stay, 1.5);
    EXPECT_LE(stay, 5);
    // The text is checked just before and just after its end. With a stay of 5 seconds, it must
    // still be there at 4.95 and be gone at 5 plus the fade.
    app.advance(stay - 0.05);
    EXPECT_EQ(app.statusOverlayText(), c.text);
    app.advance(0.05 + kit::StatusOverlay::kFadeDuration);
    EXPECT_EQ(app.statusOverlayText(), std::nullopt);
  }

  // A new show cancels the pending self-dismissal of the one before.
  kit::StatusOverlay::showSuccessWithStatus("好");
  app.drain();
  // One second is less than the shortest stay of 1.5, so the first text's dismissal is still
  // pending when the next show replaces it.
  app.advance(1);
  kit::StatusOverlay::showWithStatus("请稍候");
  app.drain();
  // Ten seconds exceed the longest stay of 5, so a dismissal left over from the first text would
  // have fired by now and taken this one away.
  app.advance(10);
  EXPECT_EQ(app.statusOverlayText(), "请稍候");
  kit::StatusOverlay::dismiss();
  app.advance(kit::StatusOverlay::kFadeDuration);
  EXPECT_EQ(app.statusOverlayText(), std::nullopt);
}

TEST_F(SystemUiTest, StatusOverlayCallsFromAnotherThreadLandOnTheMainQueue) {
  std::thread worker([] { kit::StatusOverlay::showErrorWithStatus("失败"); });
  // Joining first guarantees that the worker has made its call before the queue is drained.
  // Otherwise the drain could run too early and find nothing.
  worker.join();
  app.drain();
  EXPECT_EQ(app.statusOverlayText(), "失败");
}

}  // namespace

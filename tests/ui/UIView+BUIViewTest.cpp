/*
 * Drives alerts and action sheets by tapping their buttons and moving the clock by hand. A block
 * given to a show call answers in place of the delegate, and the delegate set before is back once
 * the choice is made. The modal sheet tests extend the same fixture, but there the show call
 * itself waits for the answer, so the tap has to be queued before the show starts.
 */
#include "ui/alert/UIView+BUIView.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ScreenTestSupport.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/TabBar.h"
#include "kit/ui/Toolbar.h"
#include "ui/alert/SUIModalActionSheet.h"

namespace {

using screentest::ScreenTest;

// Keeps every index it is told, so an empty list proves that the delegate was not asked at all.
struct RecordingAlertDelegate : kit::AlertViewDelegate {
  std::vector<int> clicked;
  void clickedButtonAtIndex(kit::AlertView&, int index) override { clicked.push_back(index); }
};

struct RecordingSheetDelegate : kit::ActionSheetDelegate {
  std::vector<int> clicked;
  void clickedButtonAtIndex(kit::ActionSheet&, int index) override { clicked.push_back(index); }
};

class BlockAlertTest : public ScreenTest<kit::ViewController> {
 protected:
  // The delegate is passed as a weak pointer, so a test has to hold its own shared pointer for as
  // long as the alert may answer.
  std::shared_ptr<kit::AlertView> updateQuestion(std::weak_ptr<kit::AlertViewDelegate> delegate = {}) {
    return std::make_shared<kit::AlertView>("发现新版本", "是否更新？", std::move(delegate), "取消",
                                            std::vector<std::string>{"更新"});
  }
  // Chooses by tapping the button, once the alert has faded in.
  void choose(const kit::AlertView& alert, int index) {
    advance(1);
    auto button = alert.buttonAtIndex(index);
    // A fatal assertion leaves only this helper; the calling test goes on to its own checks.
    ASSERT_TRUE(button);
    tap(*button);
    // Lets the dismissal run out, so callers can look at the answer and the delegate straight
    // away.
    advance(1);
  }
};

TEST_F(BlockAlertTest, WithoutABlockTheAlertKeepsItsDelegate) {
  auto previous = std::make_shared<RecordingAlertDelegate>();
  auto alert = updateQuestion(previous);
  // An empty handler means there is nothing to answer in the delegate's place, so the delegate is
  // left as it was.
  BUIView::showWithCompletionHandler(*alert, {});
  EXPECT_TRUE(alert->isVisible());
  EXPECT_EQ(alert->delegate(), previous);
  choose(*alert, 1);
  EXPECT_EQ(previous->clicked, std::vector<int>{1});
}

TEST_F(BlockAlertTest, TheBlockGetsTheChoiceAndTheOldDelegateComesBack) {
  auto previous = std::make_shared<RecordingAlertDelegate>();
  auto alert = updateQuestion(previous);
  std::vector<int> chosen;
  BUIView::showWithCompletionHandler(*alert, [&](int index) { chosen.push_back(index); });
  // While the alert is up something else stands in as its delegate and passes the choice to the
  // block.
  EXPECT_NE(alert->delegate(), previous);
  choose(*alert, 1);
  EXPECT_EQ(chosen, std::vector<int>{1});
  EXPECT_TRUE(previous->clicked.empty()) << "the block answers in its place";
  EXPECT_EQ(alert->delegate(), previous);

  // A later show with a new block replaces the first; the same delegate comes back again.
  std::vector<int> later;
  BUIView::showWithCompletionHandler(*alert, [&](int index) { later.push_back(index); });
  choose(*alert, 0);
  // The first block must not run again: its list still holds just the 1 from the first round.
  EXPECT_EQ(chosen, std::vector<int>{1});
  EXPECT_EQ(later, std::vector<int>{0});
  EXPECT_EQ(alert->delegate(), previous);
}

TEST_F(BlockAlertTest, AnActionSheetAnswersThroughItsBlock) {
  auto previous = std::make_shared<RecordingSheetDelegate>();
  auto sheet = std::make_shared<kit::ActionSheet>("保存图片", previous, "取消", std::nullopt,
                                                  std::vector<std::string>{"保存到相册", "分享"});
  // No button has the index -2, so the check below also fails when the block never ran.
  int chosen = -2;
  BUIView::showInView(*sheet, root->view(), [&](int index) { chosen = index; });
  advance(1);
  tap(*sheet->buttonAtIndex(1));
  advance(1);
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(sheet->delegate(), previous);
}

// Every show form of the sheet: it covers the window of what it starts from and answers through
// the block, then the sheet's own delegate is back.
TEST_F(BlockAlertTest, EveryShowFormOfTheSheetAnswersThroughItsBlock) {
  auto toolbar = std::make_shared<kit::Toolbar>(kit::Rect(0, 623, 375, kit::Toolbar::kHeight));
  auto tabBar = std::make_shared<kit::TabBar>(kit::Rect(0, 618, 375, kit::TabBar::kHeight));
  auto share = kit::BarButtonItem::withTitle("分享", nullptr);
  // The item is placed in the toolbar so that a show from it has a view to start from; the fixed
  // space form covers an item without one.
  toolbar->setItems({share});
  root->view()->addSubview(toolbar);
  root->view()->addSubview(tabBar);
  using Show = std::function<void(kit::ActionSheet&, BUIView::CompletionHandler)>;
  const struct {
    const char* name;
    Show show;
  } forms[] = {
      {"toolbar", [&](kit::ActionSheet& s, BUIView::CompletionHandler h) { BUIView::showFromToolbar(s, toolbar, h); }},
      {"tab bar", [&](kit::ActionSheet& s, BUIView::CompletionHandler h) { BUIView::showFromTabBar(s, tabBar, h); }},
      {"rect", [&](kit::ActionSheet& s, BUIView::CompletionHandler h) {
         BUIView::showFromRect(s, kit::Rect(10, 10, 40, 40), root->view(), true, h);
       }},
      {"rect at once", [&](kit::ActionSheet& s, BUIView::CompletionHandler h) {
         BUIView::showFromRect(s, kit::Rect(10, 10, 40, 40), root->view(), false, h);
       }},
      {"bar item", [&](kit::ActionSheet& s, BUIView::CompletionHandler h) {
         BUIView::showFromBarButtonItem(s, share, true, h);
       }},
      {"fixed space (no view)", [&](kit::ActionSheet& s, BUIView::CompletionHandler h) {
         BUIView::showFromBarButtonItem(s, kit::BarButtonItem::fixedSpace(10), false, h);
       }},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.name);
    // Each form gets a new delegate and a new sheet, so no answer or restored delegate carries
    // over from the form before.
    auto previous = std::make_shared<RecordingSheetDelegate>();
    auto sheet = std::make_shared<kit::ActionSheet>("保存图片", previous, "取消", std::nullopt,
                                                    std::vector<std::string>{"保存到相册", "分享"});
    int chosen = -2;
    form.show(*sheet, [&](int index) { chosen = index; });
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->superview(), window) << "over the whole window";
    advance(1);
    tap(*sheet->buttonAtIndex(1));
    advance(1);
    EXPECT_EQ(chosen, 1);
    EXPECT_TRUE(previous->clicked.empty());
    EXPECT_EQ(sheet->delegate(), previous);
    // The sheet has also left the window, so it does not lie over the next form's sheet and catch
    // its tap.
    EXPECT_FALSE(sheet->superview());
  }
}

class ModalSheetTest : public BlockAlertTest {
 protected:
  // The two other buttons have the indexes 0 and 1 and cancel comes after them as 2. There is no
  // delegate, so the tests read the answer from the sheet itself.
  std::shared_ptr<SUIModalActionSheet> savedPictureSheet() {
    return std::make_shared<SUIModalActionSheet>("图片已保存", std::weak_ptr<kit::ActionSheetDelegate>{}, "取消",
                                                 std::nullopt, std::vector<std::string>{"分享到朋友圈", "再拍一张"});
  }
  // What the person does while the show waits: runs inside the show's loop, once the sheet is
  // in place.
  void whileShown(std::function<void()> action) {
    // Call this before the show, which does not return until the sheet is answered or gone. The
    // first task runs in the waiting loop and moves the clock on a second to bring the sheet into
    // place; posting the action from there puts it in a later turn, behind work already queued by
    // that step.
    kit::RunLoop::main().post([this, action = std::move(action)] {
      clock->advance(std::chrono::seconds(1));
      kit::RunLoop::main().post(action);
    });
  }
};

TEST_F(ModalSheetTest, TheShowReturnsWithTheTappedButton) {
  auto sheet = savedPictureSheet();
  bool tapped = false;
  whileShown([&] {
    tapped = true;
    tap(*sheet->buttonAtIndex(1));
  });
  sheet->showInView(root->view());
  // Shows that the action ran before the show returned, so the index was not simply there from the
  // start.
  EXPECT_TRUE(tapped);
  EXPECT_EQ(sheet->_buttonIndex(), 1);
}

TEST_F(ModalSheetTest, FromAToolbarOrATabBarTheShowAlsoWaitsForTheChoice) {
  auto toolbar = std::make_shared<kit::Toolbar>(kit::Rect(0, 623, 375, kit::Toolbar::kHeight));
  auto tabBar = std::make_shared<kit::TabBar>(kit::Rect(0, 618, 375, kit::TabBar::kHeight));
  root->view()->addSubview(toolbar);
  root->view()->addSubview(tabBar);
  for (int form = 0; form < 2; ++form) {
    SCOPED_TRACE(form == 0 ? "toolbar" : "tab bar");
    auto sheet = savedPictureSheet();
    // The form number doubles as the button to tap: 0 from the toolbar, 1 from the tab bar. An
    // index left at one fixed value would fail in one of the two rounds.
    whileShown([&] { tap(*sheet->buttonAtIndex(form)); });
    if (form == 0)
      sheet->showFromToolbar(toolbar);
    else
      sheet->showFromTabBar(tabBar);
    EXPECT_EQ(sheet->_buttonIndex(), form);
    advance(1);
  }
}

TEST_F(ModalSheetTest, ASheetTakenAwayWithoutAChoiceEndsTheWaitAsCancel) {
  auto sheet = savedPictureSheet();
  // The sheet goes without any button being tapped, so the wait has to end on the removal alone.
  whileShown([&] { sheet->removeFromSuperview(); });
  sheet->showInView(root->view());
  EXPECT_EQ(sheet->_buttonIndex(), sheet->cancelButtonIndex());
  EXPECT_EQ(sheet->_buttonIndex(), 2);
}

TEST_F(ModalSheetTest, ASheetThatCannotShowDoesNotWait) {
  // Nothing is queued to end a wait here, so a show that waited would hang the test; getting past
  // it is part of the check.
  window.reset();  // no key window any more
  auto sheet = savedPictureSheet();
  sheet->showInView(nullptr);
  EXPECT_EQ(sheet->_buttonIndex(), sheet->cancelButtonIndex());
}

}  // namespace

#pragma once

#include <functional>
#include <memory>

#include "kit/ui/ScrollView.h"
#include "kit/ui/ViewController.h"
#include "ui/views/MyPageControl.h"

// Five introduction pages swiped through sideways, a dot row at the bottom and a start button on
// the last page. The start button ends the introduction through `introductionEnd`; what follows
// is up to whoever shows the screen (the screen never dismisses itself). Main thread only.
class APPIntroductionPagesViewController : public kit::ViewController, public kit::ScrollViewDelegate {
 public:
  static constexpr int kPageCount = 5;

  // The screen's view with its paging scroll view, as the hosting interface file lays it out:
  // both fill the screen. A host that supplies its own scroll view sets it before the view loads.
  void loadView() override;
  void viewDidLoad() override;
  void didReceiveMemoryWarning() override { ViewController::didReceiveMemoryWarning(); }

  void scrollViewDidScroll(kit::ScrollView& scrollView) override;

  // The start button's action.
  void end();
  // Ends the introduction too; for a control of the hosting interface file.
  void step(kit::View* sender);

  const std::function<void()>& introductionEnd() const { return introductionEnd_; }
  void setIntroductionEnd(std::function<void()> callback) { introductionEnd_ = std::move(callback); }

  const std::shared_ptr<kit::ScrollView>& pageScrollView() const { return pageScrollView_; }
  void setPageScrollView(std::shared_ptr<kit::ScrollView> scrollView) { pageScrollView_ = std::move(scrollView); }
  const std::shared_ptr<MyPageControl>& pageControl() const { return pageControl_; }

  // The 3.5-inch screen (640 x 960 pixels) gets wider margins and a shorter start button.
  static bool isSmallScreen();

 private:
  void finishIntroduction();

  std::shared_ptr<kit::ScrollView> pageScrollView_;
  std::shared_ptr<MyPageControl> pageControl_;
  std::function<void()> introductionEnd_;
};

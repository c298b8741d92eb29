#pragma once

#include <memory>

#include "kit/ui/Button.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/ViewController.h"

class GuideViewController;

// Told when the person is done with the guide.
class GuideViewControllerDelegate {
 public:
  virtual ~GuideViewControllerDelegate() = default;
  virtual void clickRemoveGuideViewButton(GuideViewController& sender) = 0;
};

// The first-run guide of a new build: three full-screen pictures the person swipes through; the
// button on the third hands over to the main screens through the delegate.
class GuideViewController : public kit::ViewController, public kit::ScrollViewDelegate {
 public:
  static constexpr int kPageCount = 3;
  static constexpr double kButtonSide = 140;

  std::shared_ptr<GuideViewControllerDelegate> guideDelegate() const { return guideDelegate_.lock(); }
  void setGuideDelegate(std::weak_ptr<GuideViewControllerDelegate> delegate) { guideDelegate_ = std::move(delegate); }

  void viewDidLoad() override;

  // The button's action.
  void removeGuideView(kit::Responder* sender);

  const std::shared_ptr<kit::ScrollView>& guideScrollView() const { return scrollView_; }
  const std::shared_ptr<kit::Button>& enterButton() const { return enterButton_; }

 private:
  std::weak_ptr<GuideViewControllerDelegate> guideDelegate_;
  std::shared_ptr<kit::ScrollView> scrollView_;
  std::shared_ptr<kit::Button> enterButton_;
};

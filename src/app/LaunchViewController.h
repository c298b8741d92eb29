#pragma once

#include <memory>

#include "kit/foundation/Value.h"
#include "kit/ui/ViewController.h"

// Told when the launch page is done.
class LaunchViewControllerDelegate {
 public:
  virtual ~LaunchViewControllerDelegate() = default;
  virtual void fromLaunchVCtoHomeVC() = 0;
};

// The launch activity's picture (Caches/activity.jpg), full screen for two seconds before the main
// screens come up. A tap hands over at once and asks the home page to open the activity's link.
class LaunchViewController : public kit::ViewController {
 public:
  static constexpr double kShowSeconds = 2;
  static constexpr const char* kNibName = "LaunchViewController";

  LaunchViewController();

  std::shared_ptr<LaunchViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<LaunchViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
  bool isBack() const { return isBack_; }
  const kit::Value& adDict() const { return adDict_; }
  void setAdDict(kit::Value dict) { adDict_ = std::move(dict); }

  void viewDidAppear(bool animated) override;

  // A tap on the picture.
  void clickButton(kit::Responder* sender);
  void backToHomeViewController();

 private:
  std::weak_ptr<LaunchViewControllerDelegate> delegate_;
  bool isBack_ = false;
  kit::Value adDict_;
};

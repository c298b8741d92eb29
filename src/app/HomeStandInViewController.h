#pragma once

#include <memory>

#include "app/StandInViewController.h"
#include "kit/ui/Button.h"

// The first screen of the main stack until the real home page arrives. It already does what the
// home page owes the rest of the app: its left button opens the scanner, it opens the launch
// activity's link when the launch page asked for it, and it reaches the app's about page and the
// personal centre.
class HomeStandInViewController : public StandInViewController {
 public:
  static constexpr const char* kIdentifier = "HomePageViewController";
  static constexpr const char* kScanTitle = "扫一扫";
  static constexpr const char* kAboutTitle = "关于我们";
  static constexpr const char* kAboutPath = "/web/about.html";
  static constexpr const char* kMineTitle = "我的";

  HomeStandInViewController() : StandInViewController(kIdentifier) {}

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  // The left button: the scanner instead of going back.
  void backAction(kit::Responder* sender) override;
  // The right button: the personal centre.
  void rightAction(kit::Responder* sender) override;

  const std::shared_ptr<kit::Button>& aboutButton() const { return aboutButton_; }

 private:
  void openLaunchActivityIfAsked();
  void openAbout();

  std::shared_ptr<kit::Button> aboutButton_;
};

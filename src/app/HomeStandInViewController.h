#pragma once

#include <memory>

#include "app/StandInViewController.h"
#include "kit/ui/Button.h"

// The first screen of the main stack until the real home page arrives. It already does what the
// home page owes the rest of the app: its left button opens the scanner, it opens the launch
// activity's link when the launch page asked for it, and it reaches the app's about page.
class HomeStandInViewController : public StandInViewController {
 public:
  static constexpr const char* kIdentifier = "HomePageViewController";
  static constexpr const char* kScanTitle = "扫一扫";
  static constexpr const char* kAboutTitle = "关于我们";
  static constexpr const char* kAboutPath = "/web/about.html";
  // Until the home page's tiles exist: the composer on the first sample movie.
  static constexpr const char* kStudioTitle = "常规模板";
  static constexpr const char* kStudioMovieId = "1001";

  HomeStandInViewController() : StandInViewController(kIdentifier) {}

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  // The left button: the scanner instead of going back.
  void backAction(kit::Responder* sender) override;

  const std::shared_ptr<kit::Button>& aboutButton() const { return aboutButton_; }
  const std::shared_ptr<kit::Button>& studioButton() const { return studioButton_; }

 private:
  void openLaunchActivityIfAsked();
  void openAbout();

  std::shared_ptr<kit::Button> aboutButton_;
  std::shared_ptr<kit::Button> studioButton_;
};

#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/WJUtility.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Value.h"
#include "kit/net/HttpRequest.h"
#include "kit/ui/Button.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/Label.h"
#include "kit/ui/ViewController.h"

// The screen almost every screen of the app derives from: the standard bar (background picture,
// back button, right button, title label), the query dictionary it was opened with, a slot for
// its current request (cancelled when it goes back or is freed), the swipe-back gesture on every
// screen, and small keyboard helpers. Whenever a screen loads or is about to appear it takes away
// a spinner the previous screen left waiting; a message stays its own time, since it is often the
// news of the flow that just closed to show this screen. Subclasses that override the view calls
// call these first. Main thread only.
class BaseViewController : public kit::ViewController,
                           public kit::GestureRecognizerDelegate,
                           public WJQueryDataReceiver {
 public:
  BaseViewController() = default;
  ~BaseViewController() override;

  // --- Properties ---
  const std::shared_ptr<kit::HttpRequest>& currentPageRequest() const { return currentPageRequest_; }
  void setCurrentPageRequest(std::shared_ptr<kit::HttpRequest> request) { currentPageRequest_ = std::move(request); }
  const std::shared_ptr<kit::Button>& leftBtn() const { return leftBtn_; }
  const std::shared_ptr<kit::Button>& rightBtn() const { return rightBtn_; }
  const std::shared_ptr<kit::Label>& navTitleLabel() const { return navTitleLabel_; }
  float keyboardHeight() const { return keyboardHeight_; }
  const std::optional<kit::Value>& pageQueryData() const { return pageQueryData_; }

  // --- View calls ---
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  // Lets go of the view while it is off screen; it is made again when next needed.
  void didReceiveMemoryWarning() override;

  // Always yes: the swipe-back gesture starts on every base screen.
  bool gestureRecognizerShouldBegin(kit::GestureRecognizer& recognizer) override;

  // Builds the bar items; once per view load.
  virtual void setupNavBar();
  // Keeps the query and takes its "title" entry as the screen title (the bar shows
  // navTitleLabel, which each screen fills itself).
  void setupQueryData(std::optional<kit::Value> queryData) override;
  // Detaches and cancels the request in the slot, if any.
  void cancelAllrequest();

  // The back button's action: cancels the request and pops. Screens override it for other ways back.
  virtual void backAction(kit::Responder* sender);
  // The right button's action: nothing here.
  virtual void rightAction(kit::Responder* sender);

  // Keyboard notifications, for screens that register them.
  void keyboardWillShow(const kit::Notification& notification);
  void keyboardWillHide(const kit::Notification& notification);
  void keyboardWillShowHide(const kit::Notification& notification);
  // Moves the view up (negative) or down by `distance`, animated.
  void animateup(float distance);
  // Puts the view back where it rested before it moved up, full width, animated.
  void animatedown();

 private:
  std::shared_ptr<kit::HttpRequest> currentPageRequest_;
  std::shared_ptr<kit::Button> leftBtn_;
  std::shared_ptr<kit::Button> rightBtn_;
  std::shared_ptr<kit::Label> navTitleLabel_;
  float keyboardHeight_ = 0;
  std::optional<kit::Value> pageQueryData_;
  std::optional<double> restY_;
};

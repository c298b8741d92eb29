#pragma once

#include <memory>
#include <optional>

#include "core/WJUtility.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Value.h"
#include "kit/net/HttpRequest.h"
#include "kit/ui/Button.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewController.h"

// The table twin of BaseViewController, for form screens that are a table. It differs in a few
// measures of its bar, leaves the status overlay alone, logs nothing for the keyboard, keeps its
// view on a memory warning, and a touch on the table ends editing (the keyboard goes away).
class BaseTableViewController : public kit::TableViewController,
                                public kit::GestureRecognizerDelegate,
                                public WJQueryDataReceiver {
 public:
  explicit BaseTableViewController(kit::TableViewStyle style = kit::TableViewStyle::Plain)
      : kit::TableViewController(style) {}
  ~BaseTableViewController() override;

  const std::shared_ptr<kit::HttpRequest>& currentPageRequest() const { return currentPageRequest_; }
  void setCurrentPageRequest(std::shared_ptr<kit::HttpRequest> request) { currentPageRequest_ = std::move(request); }
  const std::shared_ptr<kit::Button>& leftBtn() const { return leftBtn_; }
  const std::shared_ptr<kit::Button>& rightBtn() const { return rightBtn_; }
  const std::shared_ptr<kit::Label>& navTitleLabel() const { return navTitleLabel_; }
  float keyboardHeight() const { return keyboardHeight_; }
  const std::optional<kit::Value>& pageQueryData() const { return pageQueryData_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  bool gestureRecognizerShouldBegin(kit::GestureRecognizer& recognizer) override;
  // Ends editing in the view; the touch goes no further.
  void touchesBegan(const kit::TouchList& touches, const kit::Event& event) override;

  virtual void setupNavBar();
  void setupQueryData(std::optional<kit::Value> queryData) override;
  void cancelAllrequest();
  virtual void backAction(kit::Responder* sender);
  virtual void rightAction(kit::Responder* sender);

  void keyboardWillShow(const kit::Notification& notification);
  void keyboardWillHide(const kit::Notification& notification);
  void keyboardWillShowHide(const kit::Notification& notification);
  void animateup(float distance);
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

#pragma once

#include <memory>
#include <string>

#include "kit/ui/Label.h"
#include "ui/base/BaseViewController.h"

// A screen that is not in this build yet. Its scene exists so that every route resolves: it is
// titled with the scene's identifier and says that it comes later.
class StandInViewController : public BaseViewController {
 public:
  static constexpr const char* kComesLaterText = "此页面将在后续版本中推出";

  explicit StandInViewController(std::string identifier);

  const std::string& identifier() const { return identifier_; }
  void viewDidLoad() override;

 protected:
  // The lines that name the screen and say it comes later.
  const std::shared_ptr<kit::Label>& noticeLabel() const { return noticeLabel_; }

 private:
  std::string identifier_;
  std::shared_ptr<kit::Label> noticeLabel_;
};

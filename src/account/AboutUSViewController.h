#pragma once

#include <memory>

#include "ui/base/BaseViewController.h"

namespace kit {
class Button;
class ImageView;
class Label;
class View;
}  // namespace kit

// The about page: the operator's profile, picture, telephone number and web address, as the
// server words them.
class AboutUSViewController : public BaseViewController {
 public:
  static constexpr const char* kIdentifier = "AboutUSViewController";

  const std::shared_ptr<kit::Label>& companyProfile() const { return companyProfile_; }
  const std::shared_ptr<kit::ImageView>& companyImage() const { return companyImage_; }
  const std::shared_ptr<kit::Button>& btn1() const { return btn1_; }
  const std::shared_ptr<kit::Button>& webBtn() const { return webBtn_; }

  void viewDidLoad() override;

 private:
  std::shared_ptr<kit::View> bgView1_, bgView2_, bgView3_;
  std::shared_ptr<kit::Label> companyProfile_;
  std::shared_ptr<kit::ImageView> companyImage_;
  std::shared_ptr<kit::Button> btn1_;
  std::shared_ptr<kit::Button> webBtn_;
};

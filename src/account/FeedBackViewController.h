#pragma once

#include <memory>

#include "kit/ui/TextField.h"
#include "kit/ui/TextView.h"
#include "ui/base/BaseViewController.h"

namespace kit {
class Button;
class Label;
}  // namespace kit

// The feedback form: a free text and a contact (e-mail, QQ or phone), sent as typed.
class FeedBackViewController : public BaseViewController, public kit::TextViewDelegate, public kit::TextFieldDelegate {
 public:
  static constexpr const char* kIdentifier = "FeedBackViewController";
  static constexpr const char* kSendTitle = "提交";

  const std::shared_ptr<kit::TextView>& feedText() const { return feedText_; }
  const std::shared_ptr<kit::Label>& placeLabel() const { return placeLabel_; }
  const std::shared_ptr<kit::TextField>& phoneText() const { return phoneText_; }

  void viewDidLoad() override;
  void up();
  // A touch on the form's background closes the keyboard, as on a phone.
  void removeKey();
  void touchesBegan(const kit::TouchList& touches, const kit::Event& event) override;

  void textViewDidChange(kit::TextView& textView) override;
  void textFieldDidBeginEditing(kit::TextField& field) override;
  void textFieldDidEndEditing(kit::TextField& field) override;

 private:
  std::shared_ptr<kit::TextView> feedText_;
  std::shared_ptr<kit::Label> placeLabel_;
  std::shared_ptr<kit::TextField> phoneText_;
  std::shared_ptr<kit::Button> upBtn_;
};

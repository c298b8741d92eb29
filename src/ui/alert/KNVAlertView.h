#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/graphics/Color.h"
#include "kit/graphics/Image.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/MessageBox.h"
#include "kit/ui/View.h"

// The app's own alert box: curved corners, a title, an optional picture and up to two buttons
// that run the caller's blocks. A button never hides the box; the caller's block does (see
// alertView::hideAlert). The box lays itself out once, when made, from the values it is made with.
class KNVAlertView : public kit::View, public kit::MessageBox {
 public:
  using Call = std::function<void()>;

  struct Content {
    std::optional<kit::Color> backColor;
    kit::ImagePtr image;  // set: the picture form
    std::string title;
    std::optional<std::string> cancelTitle;
    std::optional<std::string> confirmTitle;
    Call cancelCall;
    Call confirmCall;
  };

  // The plain form: a button only for each title given.
  static std::shared_ptr<KNVAlertView> alertWithBackgroundColor(std::optional<kit::Color> backColor, std::string title,
                                                                std::optional<std::string> cancelTitle,
                                                                std::optional<std::string> confirmTitle,
                                                                Call cancelCall, Call confirmCall,
                                                                const kit::Rect& frame);
  // The picture form: both buttons always; a title is kept with its block only when given.
  static std::shared_ptr<KNVAlertView> alertWithBackgroundColor(std::optional<kit::Color> backColor,
                                                                kit::ImagePtr image, std::string title,
                                                                std::optional<std::string> cancelTitle,
                                                                std::optional<std::string> confirmTitle,
                                                                Call cancelCall, Call confirmCall,
                                                                const kit::Rect& frame);

  KNVAlertView(Content content, const kit::Rect& frame);

  const std::shared_ptr<kit::Label>& titleLbl() const { return titleLbl_; }
  const std::shared_ptr<kit::Button>& cancelBtn() const { return cancelBtn_; }
  const std::shared_ptr<kit::Button>& confirmBtn() const { return confirmBtn_; }
  const std::shared_ptr<kit::ImageView>& imageView() const { return imageView_; }
  const Call& cancelCall() const { return content_.cancelCall; }
  void setCancelCall(Call call) { content_.cancelCall = std::move(call); }
  const Call& confirmCall() const { return content_.confirmCall; }
  void setConfirmCall(Call call) { content_.confirmCall = std::move(call); }
  const std::optional<kit::Color>& backColor() const { return content_.backColor; }
  const kit::ImagePtr& image() const { return content_.image; }
  const std::string& title() const { return content_.title; }
  const std::optional<std::string>& cancelTitle() const { return content_.cancelTitle; }
  const std::optional<std::string>& confirmTitle() const { return content_.confirmTitle; }

  void cancelBtnOnclick(kit::Responder* sender);
  void confirmBtnOnclick(kit::Responder* sender);
  // 2: no buttons, the title white and centred vertically (the toast); 1: only the confirm
  // button, centred; anything else changes nothing.
  void hiddenButtonWithCount(int count);

  // A question waits for an answer over its mask; the toast (no buttons) only passes.
  bool blocksScreenBehind() const override;

 private:
  void setupUi();
  void setupUIImage();
  std::shared_ptr<kit::Button> makeCancelButton(const kit::Rect& frame);
  std::shared_ptr<kit::Button> makeConfirmButton(const kit::Rect& frame);

  Content content_;
  std::shared_ptr<kit::Label> titleLbl_;
  std::shared_ptr<kit::Button> cancelBtn_;
  std::shared_ptr<kit::Button> confirmBtn_;
  std::shared_ptr<kit::ImageView> imageView_;
};

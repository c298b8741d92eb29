#pragma once

#include <memory>

#include "camera/SCNavigationController.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/View.h"

namespace kit {
class Button;
class ImageView;
class Label;
class ViewController;
}  // namespace kit

// The camera entries the home page owes the app until the real home page arrives: the home camera
// (its photo shown on the preview page inside the camera), the avatar, sex and photo sheets, and
// what comes back from them (the filter camera's hand-back, mirrored for a front-camera photo, or
// the sheet's result). Main thread only.
class CameraEntryPanel : public kit::View, public SCNavigationControllerDelegate {
 public:
  static constexpr const char* kCameraTitle = "拍照";
  static constexpr const char* kAvatarTitle = "头像";
  static constexpr const char* kSexTitle = "性别";
  static constexpr const char* kPhotoTitle = "照片";
  static constexpr double kHeight = 200;

  // `home`: the screen the entries open from.
  static std::shared_ptr<CameraEntryPanel> make(const kit::Rect& frame, const std::shared_ptr<kit::ViewController>& home);
  explicit CameraEntryPanel(const kit::Rect& frame);
  ~CameraEntryPanel() override;

  // The home page's camera button.
  void btnPressed();
  // Opens the photo-source sheet of `type` over the home page's navigation controller.
  void showSheet(int type);
  void didTakePicture(SCNavigationController& navigation, const kit::ImagePtr& image) override;

  const std::shared_ptr<kit::ImageView>& resultView() const { return resultView_; }
  const std::shared_ptr<kit::Label>& resultLabel() const { return resultLabel_; }

 private:
  void build();
  void showResult(const kit::ImagePtr& image, bool mirrored, const std::string& text);

  std::weak_ptr<kit::ViewController> home_;
  std::shared_ptr<kit::ImageView> resultView_;
  std::shared_ptr<kit::Label> resultLabel_;
  kit::NotificationCenter::Token handBackToken_ = 0;
};

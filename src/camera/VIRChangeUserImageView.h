#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "kit/graphics/Image.h"
#include "kit/media/ImagePickerController.h"
#include "kit/ui/MessageBox.h"
#include "kit/ui/View.h"

namespace kit {
class Button;
class Responder;
}  // namespace kit

// The photo-source sheet: a bottom panel with two choices and a cancel button over a dimmed
// backdrop. What the choices mean depends on `type`:
//   0  avatar: the camera or the album (square crop), then the photo is uploaded to
//      "/user/updateAvatar" and handed to `changeImage` as ("", photo) once the server accepts it;
//   1  sex: "男" (the button tagged 1) or "女", handed to `changeImage` as (text, no image);
//   2  a photo from the camera or the album (square crop) opens the filter camera with it;
//   3  the filter camera's own camera, or a photo from the album that opens the filter camera with
//      it; the photo reaches the studio through the filter camera's hand-back only.
// The caller sizes it to the screen, sets `type` and (types 0 and 1) `changeImage`, and shows it
// over its navigation controller's view; the sheet removes itself when done and the caller keeps
// no reference. A failed upload shows why and calls nothing. Main thread only.
class VIRChangeUserImageView : public kit::View,
                               public kit::MessageBox,
                               public kit::ImagePickerControllerDelegate {
 public:
  // (text, image): ("男"/"女", null) for type 1, ("", the uploaded photo) for type 0.
  using ChangeImageBlock = std::function<void(const std::string& text, const kit::ImagePtr& image)>;

  static constexpr const char* kNibName = "VIRChangeUserImageView";
  static constexpr const char* kUploadPath = "/user/updateAvatar";
  static constexpr const char* kUploadingText = "正在上传头像";
  static constexpr const char* kReadingText = "正在读取图片";
  static constexpr const char* kNoCameraText = "设备不支持拍照功能T_T";
  static constexpr const char* kMale = "男";
  static constexpr const char* kFemale = "女";
  static constexpr double kAnimationDuration = 0.2;
  static constexpr double kBackdropAlpha = 0.3;
  static constexpr double kPanelHeight = 170;

  VIRChangeUserImageView();
  ~VIRChangeUserImageView() override;

  static std::shared_ptr<VIRChangeUserImageView> viewFromNib();

  // The screen waits under the backdrop until a choice or "取消".
  bool blocksScreenBehind() const override { return true; }

  std::int32_t type() const { return type_; }
  void setType(std::int32_t type);
  const ChangeImageBlock& changeImage() const { return changeImage_; }
  void setChangeImage(ChangeImageBlock block) { changeImage_ = std::move(block); }
  const std::string& imageFileName() const { return imageFileName_; }

  // Outlets.
  const std::shared_ptr<kit::ImagePickerController>& cameraUI() const { return cameraUI_; }
  const std::shared_ptr<kit::View>& functionView() const { return functionView_; }
  const std::shared_ptr<kit::View>& bgView() const { return bgView_; }
  const std::shared_ptr<kit::Button>& cancelBtn() const { return cancelBtn_; }
  const std::shared_ptr<kit::View>& bgView1() const { return bgView1_; }
  const std::shared_ptr<kit::Button>& btn1() const { return btn1_; }
  const std::shared_ptr<kit::Button>& btn2() const { return btn2_; }

  void showInView(const std::shared_ptr<kit::View>& view);
  void cancel(kit::Responder* sender = nullptr);
  void remove(kit::Responder* sender = nullptr);
  // A choice button, by its tag: 1 camera (or "男"), 0 the album (or "女").
  void actions(kit::Button* sender);

  void imagePickerControllerDidFinishPicking(kit::ImagePickerController& picker, const kit::ImagePtr& image,
                                             const kit::ImagePickingInfo& info) override;
  void imagePickerControllerDidCancel(kit::ImagePickerController& picker) override;
  void imagePickerControllerDidBeginReading(kit::ImagePickerController& picker) override;
  void imagePickerControllerDidFailReading(kit::ImagePickerController& picker) override;

  // The picture stretched to `size` (scale 1).
  static kit::ImagePtr imageWithImageSimple(const kit::ImagePtr& image, kit::Size size);
  // Uploads the avatar as JPEG (quality 1.0) under "avatar" with the stored user id as "id".
  void uploadImage(const kit::ImagePtr& image);
  void systemShake() {}
  void systemSound() {}

  void layoutSubviews() override;

 private:
  void applyTitles();
  void close(bool animated);
  void presentPicker(int sourceType, bool editing);

  std::shared_ptr<kit::ImagePickerController> cameraUI_;
  std::shared_ptr<kit::View> functionView_;
  std::shared_ptr<kit::View> bgView_;
  std::shared_ptr<kit::Button> cancelBtn_;
  std::shared_ptr<kit::View> bgView1_;
  std::shared_ptr<kit::Button> btn1_;
  std::shared_ptr<kit::Button> btn2_;
  std::string imageFileName_;
  std::int32_t type_ = 0;
  std::uint32_t sound_ = 0;
  ChangeImageBlock changeImage_;
};

#pragma once

#include <memory>

#include "kit/graphics/Image.h"
#include "ui/base/BaseViewController.h"

class Vuskaro;

// Nothing calls it; the sheet sets none.
class VuskaroDelegate {
 public:
  virtual ~VuskaroDelegate() = default;
};

// The filter camera as callers name it: the factories make the screen that does the work
// (VuskaroViewController). It opens in camera mode, or in edit mode with a photo already chosen,
// and hands its photo back with "useEditedImage" (the photo under "Key", "isFontCamera" "1" for a
// front-camera photo) followed by "saveImage" (the photo under "Key"), then goes back.
class Vuskaro : public BaseViewController {
 public:
  static constexpr const char* kUseEditedImageNotification = "useEditedImage";
  static constexpr const char* kSaveImageNotification = "saveImage";

  // Camera mode.
  static std::shared_ptr<Vuskaro> make();
  // Edit mode with `image`.
  static std::shared_ptr<Vuskaro> initWithImage(const kit::ImagePtr& image);
  static std::shared_ptr<Vuskaro> initWithImage(const kit::ImagePtr& image, std::weak_ptr<VuskaroDelegate> delegate);
  static std::shared_ptr<Vuskaro> initWithDelegate(std::weak_ptr<VuskaroDelegate> delegate);

  std::shared_ptr<VuskaroDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<VuskaroDelegate> delegate) { delegate_ = std::move(delegate); }
  void showInViewController(kit::ViewController*, kit::View*) {}

 protected:
  Vuskaro() = default;

 private:
  std::weak_ptr<VuskaroDelegate> delegate_;
};

#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "camera/Vuskaro.h"
#include "kit/media/ImagePickerController.h"

namespace kit {
class Button;
class ImageView;
class Label;
class ScrollView;
class View;
}  // namespace kit

class SCCaptureSessionManager;

// The filter camera's screen: the live front camera, a shutter whose photo is skin-smoothed, a
// strip of five colour filters with thumbnails, the album, a camera switch, and "完成" to hand
// the photo back. Filters always start from the photo as taken, so they never stack. Main thread
// only; the capture, the redraw after it, a picked photo's preparation, the smoothing and the
// filters (a 12-megapixel photo takes a good part of a second) and the thumbnails run off it and
// come back. The latest filter choice wins: a result for an earlier one is dropped, and "完成"
// waits for the latest.
class VuskaroViewController : public Vuskaro, public kit::ImagePickerControllerDelegate {
 public:
  static constexpr const char* kTitle = "滤镜";
  static constexpr const char* kDoneTitle = "完成";
  static constexpr const char* kNoPhotoText = "请您先拍照！";
  static constexpr const char* kNoCameraText = "设备不支持拍照功能T_T";
  static constexpr const char* kReadingText = "正在读取图片";
  static constexpr double kShutterDelay = 0.5;
  static constexpr int kOfferedFilters = 5;
  // The most pixels a photo needs on its longer side: the composition it goes into is saved at
  // 750 x 900, and a photo pinched to twice its cell still has a pixel for each one saved.
  static constexpr int kLargestPhotoSide = 2048;

  VuskaroViewController();
  explicit VuskaroViewController(const kit::ImagePtr& image);
  ~VuskaroViewController() override;

  // --- What the screen holds ---
  const std::shared_ptr<kit::Button>& stickerBtn() const { return stickerBtn_; }
  const std::shared_ptr<kit::Button>& filterBtn() const { return filterBtn_; }
  const std::shared_ptr<kit::Button>& switchBtn() const { return switchBtn_; }
  const std::shared_ptr<kit::ImagePickerController>& cameraUI() const { return cameraUI_; }
  bool isFrontCamera() const { return isFrontCamera_; }
  bool flag() const { return flag_; }
  bool isCanClick() const { return isCanClick_; }
  int filterClickedTag() const { return filterClickedTag_; }
  bool isTakePicing() const { return isTakePicing_; }
  // Whether the photo shown is still being worked out (smoothing, filter, a picked photo).
  bool isStyling() const { return stylingGeneration_ != shownGeneration_; }
  // Whether a photo picked from the album is still on its way to the screen.
  bool isReadingPhoto() const { return readingPhoto_; }
  const kit::ImagePtr& originalImage() const { return originalImage_; }
  const std::shared_ptr<kit::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<kit::ScrollView>& menuView() const { return menuView_; }
  const std::vector<std::shared_ptr<kit::ImageView>>& filterItemViews() const { return itemViews_; }
  const std::shared_ptr<SCCaptureSessionManager>& captureManager() const { return captureManager_; }
  kit::Rect previewRect() const;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // By id: 0 the photo itself, 1 to 13 filtered, other ids nothing.
  kit::ImagePtr changeImage(int filterId, const kit::ImagePtr& image) const;
  kit::ImagePtr changeImage(int filterId, kit::ImageView* imageView, const kit::ImagePtr& image);
  static kit::ImagePtr beautiImageWithInputImage(const kit::ImagePtr& image);
  void initImageStyle();
  // The strip's filter choice (the item's tag).
  void setImageStyle(int filterId);
  // The tab bar's buttons, by tag: 0 album, 1 shutter, 2 camera switch.
  void showcamera(kit::Button* sender);
  // "完成": the photo hand-back.
  void rightAction(kit::Responder* sender) override;

  void imagePickerControllerDidFinishPicking(kit::ImagePickerController& picker, const kit::ImagePtr& image,
                                             const kit::ImagePickingInfo& info) override;
  void imagePickerControllerDidCancel(kit::ImagePickerController& picker) override;
  void imagePickerControllerDidBeginReading(kit::ImagePickerController& picker) override;
  void imagePickerControllerDidFailReading(kit::ImagePickerController& picker) override;

 private:
  void buildMenu();
  void buildPhotoView();
  void buildTabBar();
  void loadThumbnails();
  void showNoPhotoToast();
  void takePicture();
  void photoArrived(const kit::ImagePtr& image);
  // Works out the photo with filter `filterId` and smoothing off the main thread and shows it,
  // unless another choice or photo came meanwhile.
  void styleOffMain(int filterId);
  // A new photo: whatever was being worked out for the old one is dropped.
  void dropStyling() { shownGeneration_ = nextStyling(); }
  // A new piece of work for the photo shown; what is under way for an earlier one stops early.
  std::uint64_t nextStyling();
  std::weak_ptr<VuskaroViewController> weakSelf();
  double screenTop() const;

  std::shared_ptr<kit::Button> stickerBtn_, filterBtn_, switchBtn_;
  std::shared_ptr<kit::ImagePickerController> cameraUI_;
  bool isFrontCamera_ = false;
  bool flag_ = true;
  bool isCanClick_ = true;
  int filterClickedTag_ = 0;
  bool isTakePicing_ = false;
  std::uint64_t stylingGeneration_ = 0, shownGeneration_ = 0;
  // The latest generation, for the workers to see that theirs is stale.
  std::shared_ptr<std::atomic<std::uint64_t>> latestStyling_;
  bool handBackWaiting_ = false;
  bool readingPhoto_ = false;
  kit::ImagePtr originalImage_;
  std::shared_ptr<kit::ImageView> imageView_;
  std::shared_ptr<kit::ScrollView> menuView_;
  std::vector<std::shared_ptr<kit::ImageView>> itemViews_;
  std::shared_ptr<SCCaptureSessionManager> captureManager_;
};

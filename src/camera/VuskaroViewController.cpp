/*
 * Takes one photo from the camera or the album through a colour filter and skin smoothing, then
 * posts it as notifications and leaves the screen. The capture manager is made when the screen
 * appears with no photo up and let go when it disappears. A photo from either source becomes
 * originalImage_, from which each styling starts. Work off the main thread carries a generation
 * number: stylingGeneration_ is the latest piece begun, shownGeneration_ the latest one settled,
 * and while they differ a tap on "完成" waits. Results return to the main thread, where the screen's
 * members are read and changed.
 */
#include "camera/VuskaroViewController.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "camera/ImageUtil.h"
#include "camera/SCCaptureSessionManager.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/graphics/Filters.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "ui/alert/UIViewController+alertView.h"
#include "ui/categories/ALAssetsLibrary+lastAsset.h"
#include "ui/categories/UIColor+MTDLib.h"
#include "ui/categories/UIImage+Cut.h"

namespace {

constexpr const char* kStylingQueue = "filter camera styling";

// The picture redrawn upright at its own size, scale 1.
kit::ImagePtr redrawn(const kit::ImagePtr& image) {
  if (!image) return nullptr;
  return kit::ImagePickerController::upright(image);
}

}  // namespace

// The counter is shared rather than a plain member, so a worker still running after the screen is
// gone can read it without touching the screen.
VuskaroViewController::VuskaroViewController()
    : cameraUI_(std::make_shared<kit::ImagePickerController>()),
      latestStyling_(std::make_shared<std::atomic<std::uint64_t>>(0)) {}

// The redraw runs on the calling thread, so originalImage_ is ready before the first
// viewWillAppear looks at it to choose between photo and live camera.
VuskaroViewController::VuskaroViewController(const kit::ImagePtr& image) : VuskaroViewController() {
  originalImage_ = redrawn(image);
}

VuskaroViewController::~VuskaroViewController() = default;

// Blocks that outlive a call hold this weak pointer and lock it when they run, so pending work
// neither keeps a closed screen alive nor reaches into a destroyed one.
std::weak_ptr<VuskaroViewController> VuskaroViewController::weakSelf() {
  return std::static_pointer_cast<VuskaroViewController>(sharedViewController());
}

double VuskaroViewController::screenTop() const {
  // The layout is worked out on the whole screen, 64 points of bar at its top; the view itself
  // may begin below the bar.
  auto navigation = navigationController();
  return navigation ? std::max(0.0, navigation->contentFrame().y()) : 0;
}

// The live picture takes the size of the photo view, so a taken photo appears in the place of the
// preview. With the content starting at 64 the y is 0; with no navigation controller it is 64.
kit::Rect VuskaroViewController::previewRect() const {
  const kit::Rect photo = imageView_ ? imageView_->frame() : kit::Rect();
  return kit::Rect(0, 64 - screenTop(), photo.width(), photo.height());
}

void VuskaroViewController::viewDidLoad() {
  Vuskaro::viewDidLoad();
  // The picker's delegate is this screen itself, so the screen must already be owned by a shared
  // pointer when its view loads.
  cameraUI_->setDelegate(std::static_pointer_cast<kit::ImagePickerControllerDelegate>(
      std::static_pointer_cast<VuskaroViewController>(sharedViewController())));
  cameraUI_->setMaximumImageSide(kLargestPhotoSide);
  view()->setClipsToBounds(true);
  flag_ = true;
  isCanClick_ = true;
  isTakePicing_ = false;
  if (auto navigation = navigationController()) {
    if (auto pop = navigation->interactivePopGestureRecognizer()) pop->setEnabled(false);
  }
  navTitleLabel()->setText(kTitle);
  rightBtn()->setTitle(std::string(kDoneTitle));
  buildMenu();
  buildPhotoView();
  buildTabBar();
  // The tab bar was added after the photo view; this puts the photo back on top. All three build
  // steps must come first, as this line needs imageView_ and the callback below needs filterBtn_.
  view()->bringSubviewToFront(imageView_.get());
  auto weak = weakSelf();
  lastAsset::latestAsset([weak](const auto& asset, const kit::ImagePtr& thumbnail, const auto&) {
    auto self = weak.lock();
    if (self && asset && thumbnail) self->filterBtn_->setImage(thumbnail->withScale(2), kit::ControlState::Normal);
  });
}

void VuskaroViewController::buildMenu() {
  // Laid out on the view as it loads; the flexible top margin keeps the strip 164 points above
  // the bottom when the view takes its place below the bar.
  const double V = view()->bounds().height();
  // With V at 603 the strip's top is 439 and its bottom 549, leaving the last 54 points for the
  // tab bar.
  menuView_ = std::make_shared<kit::ScrollView>(kit::Rect(0, V - 110 - 54, view()->bounds().width(), 110));
  menuView_->setAutoresizingMask(kit::AutoresizingMask::FlexibleWidth | kit::AutoresizingMask::FlexibleTopMargin);
  menuView_->setBackgroundColor(kit::Color::clear());
  // The fifth item starts at 312 and ends at 382, inside the 445 of content. The content is lower
  // than the strip's 110, so there is nothing to scroll up or down.
  menuView_->setContentSize({445, 80});
  const auto& names = ImageUtil::filterNames();
  auto weak = weakSelf();
  for (int i = 0; i < kOfferedFilters; ++i) {
    const double x = 78.0 * i;
    auto item = std::make_shared<kit::ImageView>(kit::Rect(x, 0, 70, 87));
    item->setTag(i);
    item->setUserInteractionEnabled(true);
    auto label = std::make_shared<kit::Label>(kit::Rect(x, 87, 70, 23));
    label->setTag(i);
    label->setUserInteractionEnabled(true);
    label->setText(names[static_cast<std::size_t>(i)]);
    label->setTextAlignment(kit::TextAlignment::Center);
    label->setFont(kit::Font::systemFont(13));
    label->setTextColor(MTDLib::colorWithHexString("666666", 1));
    auto tap = std::make_shared<kit::TapGestureRecognizer>([weak, i](kit::GestureRecognizer&) {
      if (auto self = weak.lock()) self->setImageStyle(i);
    });
    item->addGestureRecognizer(tap);
    menuView_->addSubview(label);
    menuView_->addSubview(item);
    itemViews_.push_back(item);
  }
  view()->addSubview(menuView_);
  loadThumbnails();
}

// Each filter gets its own background job that writes to its own item, so the thumbnails may
// finish in any order. The jobs hold the items weakly and never use the screen. Without the sample
// picture the strip keeps its labels and stays without thumbnails. itemViews_ must be filled
// before this runs.
void VuskaroViewController::loadThumbnails() {
  auto sample = Cut::clipImageWithScaleWithsize(kit::NamedImage::named("tmamarofilter"), {320, 480});
  if (!sample) return;
  for (int i = 0; i < kOfferedFilters; ++i) {
    std::weak_ptr<kit::ImageView> item = itemViews_[static_cast<std::size_t>(i)];
    kit::DispatchQueue::global()->async([sample, item, i] {
      auto thumbnail = ImageUtil::filteredImage(sample, i);
      kit::DispatchQueue::main()->async([item, thumbnail] {
        if (auto view = item.lock()) view->setImage(thumbnail);
      });
    });
  }
}

void VuskaroViewController::buildPhotoView() {
  const double W = kit::Screen::main().bounds().width();
  const double top = screenTop();
  // From below the bar to 84 points above the strip, which ends up 164 points above the bottom.
  const double H = kit::Screen::main().bounds().height();
  // On a 667-point screen whose content starts at 64, y is 0 and the height 419, so the photo
  // covers 64 to 483 measured from the screen's top.
  imageView_ = std::make_shared<kit::ImageView>(kit::Rect(0, 64 - top, W, H - 164 - 84));
  imageView_->setBackgroundColor(kit::Color::white());
  imageView_->setContentMode(kit::ContentMode::AspectFit);
  // Hidden is the sign for camera mode: viewWillAppear starts a camera only while this view is
  // hidden.
  imageView_->setHidden(true);
  view()->addSubview(imageView_);
}

void VuskaroViewController::buildTabBar() {
  const kit::Rect screen = kit::Screen::main().bounds();
  const double W = screen.width(), H = screen.height();
  // Subtracting screenTop turns a whole-screen position into one in the view: 667 - 54 - 64 = 549,
  // which puts the bar's lower edge at the bottom of the screen.
  auto bar = std::make_shared<kit::View>(kit::Rect(0, H - 54 - screenTop(), W, 54));
  bar->setBackgroundColor(kit::Color::fromRGBA8(247, 247, 247));
  auto background = std::make_shared<kit::ImageView>(kit::Rect(0, 0, W, 54));
  background->setImage(kit::NamedImage::named("home-tab"));
  bar->addSubview(background);
  auto weak = weakSelf();
  // The outer lambda captures by reference and is used only inside this method; the tap handler it
  // installs lives on with the button and therefore holds just the weak pointer.
  auto make = [&](const kit::Rect& frame, int tag) {
    auto button = std::make_shared<kit::Button>(frame);
    button->setTag(tag);
    button->titleLabel()->setFont(kit::Font::systemFont(14));
    button->addTarget(
        [weak](kit::Control& sender) {
          if (auto self = weak.lock()) self->showcamera(static_cast<kit::Button*>(&sender));
        },
        kit::ControlEvents::TouchUpInside);
    bar->addSubview(button);
    return button;
  };
  filterBtn_ = make(kit::Rect(30, 15, 30, 30), 0);
  filterBtn_->setSelected(true);
  stickerBtn_ = make(kit::Rect(W * 0.5 - 13, 15, 30, 30), 1);
  stickerBtn_->setImage(kit::NamedImage::named("主功能-拍照拍照"), kit::ControlState::Normal);
  stickerBtn_->setImage(kit::NamedImage::named("主功能-拍照拍照-按下"), kit::ControlState::Selected);
  switchBtn_ = make(kit::Rect(W - 60, 15, 30, 30), 2);
  switchBtn_->setImage(kit::NamedImage::named("主功能-拍照自拍"), kit::ControlState::Normal);
  view()->addSubview(bar);
}

void VuskaroViewController::viewWillAppear(bool animated) {
  Vuskaro::viewWillAppear(animated);
  if (readingPhoto_) {
    // Back from the album with the photo still on its way: the message stays, and the live
    // camera stays off, or the person would take it for the screen they are to work on.
    kit::StatusOverlay::showWithStatus(kReadingText);
    return;
  }
  // A photo is already up, so no camera is needed.
  if (!imageView_->isHidden()) return;
  captureManager_ = std::make_shared<SCCaptureSessionManager>();
  captureManager_->configureWithParentLayer(view(), previewRect());
  // The front camera is asked for, then the manager is asked which one it really uses, because
  // isFrontCamera_ later decides whether the photo is mirrored.
  captureManager_->switchCamera(true);
  isFrontCamera_ = captureManager_->isFilmingWithFrontCamera();
  // Covers edit mode and also a return from the album without a pick: showcamera hid the photo
  // before opening the picker, and this brings it back. With no photo the live camera starts
  // again.
  if (originalImage_) {
    imageView_->setImage(originalImage_);
    imageView_->setHidden(false);
  } else {
    captureManager_->session()->startRunning();
  }
}

void VuskaroViewController::viewDidAppear(bool animated) {
  Vuskaro::viewDidAppear(animated);
  // Shown again now the screen is back on the window, so that the message lies over it.
  if (readingPhoto_) kit::StatusOverlay::showWithStatus(kReadingText);
  if (captureManager_ && captureManager_->previewLayer()) captureManager_->previewLayer()->setFrame(previewRect());
}

void VuskaroViewController::viewWillDisappear(bool animated) {
  Vuskaro::viewWillDisappear(animated);
  if (captureManager_ && captureManager_->previewLayer()) captureManager_->previewLayer()->removeFromSuperview();
  // A capture under way holds its own reference to the manager and can still finish after this.
  captureManager_.reset();
}

// Gives null for an id that has no colour matrix, and changes nothing on the screen.
kit::ImagePtr VuskaroViewController::changeImage(int filterId, const kit::ImagePtr& image) const {
  if (filterId == 0) return image;
  const kit::ColorMatrix* matrix = ImageUtil::colorMatrix(filterId);
  return matrix ? ImageUtil::imageWithImage2(image, matrix) : nullptr;
}

kit::ImagePtr VuskaroViewController::changeImage(int filterId, kit::ImageView*, const kit::ImagePtr& image) {
  kit::ImagePtr result;
  if (filterId == 0) {
    result = image;
  } else if (const kit::ColorMatrix* matrix = ImageUtil::colorMatrix(filterId)) {
    result = ImageUtil::imageWithImage(image, matrix);
  }
  // Set even when the id had no matrix and the result is null, so a failed choice does not leave
  // the flag down.
  isCanClick_ = true;
  return result;
}

kit::ImagePtr VuskaroViewController::beautiImageWithInputImage(const kit::ImagePtr& image) {
  if (!image) return nullptr;
  // The radius grows with the picture, so smoothing looks alike at any resolution: 750 pixels wide
  // gives 7, 1500 gives 14.
  const double radius = image->pixelWidth() * 7.0 / 750.0;
  return kit::Filters::smoothSkin(image, 0.5, radius);
}

void VuskaroViewController::initImageStyle() {
  view()->bringSubviewToFront(imageView_.get());
  // The photo as taken until its smoothed self is ready.
  imageView_->setImage(originalImage_);
  styleOffMain(0);
}

// The plain counter is for the main thread, the atomic copy for the workers. Going from 4 to 5
// makes work number 4 stale at its next check, and isStyling stays true until shownGeneration_ is
// 5 as well.
std::uint64_t VuskaroViewController::nextStyling() {
  latestStyling_->store(++stylingGeneration_);
  return stylingGeneration_;
}

void VuskaroViewController::styleOffMain(int filterId) {
  const std::uint64_t generation = nextStyling();
  // Photo, counter and fitting are copied into the block here on the main thread, so the worker
  // needs nothing from the screen, even if originalImage_ is replaced meanwhile.
  const kit::ImagePtr photo = originalImage_;
  auto weak = weakSelf();
  // One at a time: of quick choices only the last is smoothed, and the screen keeps the cores
  // the earlier ones would take. The photo comes with its copy for the screen, so the view
  // never draws or scales the big one on the main thread.
  kit::DispatchQueue::serial(kStylingQueue)->async([weak, generation, latest = latestStyling_, photo, filterId,
                                                    fitting = imageView_->fitting()] {
    // Asked before each costly step, so outdated work gives up at the next step instead of running
    // to its end.
    auto stale = [&] { return latest->load() != generation; };
    if (stale()) return;
    const kit::ImagePtr filtered = ImageUtil::filteredImage(photo, filterId);
    if (stale()) return;
    kit::ImagePtr styled = beautiImageWithInputImage(filtered);
    if (stale()) return;
    kit::ImagePtr onScreen = fitting.copyOf(styled);
    kit::DispatchQueue::main()->async([weak, generation, styled, onScreen] {
      auto self = weak.lock();
      // A later choice or another photo is on its way: this result is stale.
      if (!self || generation != self->stylingGeneration_) return;
      // Must come before the hand-back below: while the generations differ, rightAction would only
      // set handBackWaiting_ again and return.
      self->shownGeneration_ = generation;
      self->isCanClick_ = true;
      // If styling gave no picture, the one already shown stays.
      if (styled) self->imageView_->setImage(styled, onScreen);
      if (self->handBackWaiting_) {
        self->handBackWaiting_ = false;
        self->rightAction(nullptr);
      }
    });
  });
}

void VuskaroViewController::showNoPhotoToast() {
  // Half the size is taken off the centre: a centre of (187, 300) puts the 200 by 100 box at (87,
  // 250).
  const kit::Point c = view()->center();
  alertView::showAlertNoButtnWithBackgroundColor(*this, kit::Color::gray(), kNoPhotoText,
                                                 kit::Rect(c.x - 100, c.y - 50, 200, 100));
}

void VuskaroViewController::setImageStyle(int filterId) {
  // The photo is on its way, and the message says so.
  if (readingPhoto_) return;
  // A second tap on the current filter costs no work. The tag starts at 0, so tapping the first
  // item before any other does nothing.
  if (filterId == filterClickedTag_) return;
  filterClickedTag_ = filterId;
  if (!originalImage_) {
    showNoPhotoToast();
    return;
  }
  // A choice made while an earlier one is worked out replaces it.
  isCanClick_ = false;
  styleOffMain(filterId);
}

void VuskaroViewController::showcamera(kit::Button* sender) {
  if (!sender) return;
  // Done for all the buttons so that the live picture beneath can be seen. originalImage_ is kept,
  // so the photo can be put back if no new one comes.
  imageView_->setHidden(true);
  switch (sender->tag()) {
    case 0:
      cameraUI_->setSourceType(kit::ImagePickerSourceType::PhotoLibrary);
      presentViewController(cameraUI_, true);
      break;
    case 1: {
      if (!kit::ImagePickerController::isSourceTypeAvailable(kit::ImagePickerSourceType::Camera)) {
        kit::StatusOverlay::showErrorWithStatus(kNoCameraText);
        return;
      }
      if (isTakePicing_) return;
      // A taken photo leaves the session stopped, so the next tap on the shutter only restarts the
      // live picture and the one after it takes a photo.
      if (!captureManager_ || !captureManager_->session()->isRunning()) {
        if (captureManager_) captureManager_->session()->startRunning();
        return;
      }
      // Raised before the delay, so further taps during that half second are ignored and "完成"
      // waits for this photo.
      isTakePicing_ = true;
      auto weak = weakSelf();
      kit::DispatchQueue::main()->after(kit::Clock::seconds(kShutterDelay), [weak] {
        if (auto self = weak.lock()) self->takePicture();
      });
      break;
    }
    case 2:
      // The button's selected state holds the argument for its next tap. The screen starts with
      // true and the button unselected, so the first tap passes false, the second true, and so on.
      if (captureManager_) captureManager_->switchCamera(sender->isSelected());
      isFrontCamera_ = captureManager_ ? captureManager_->isFilmingWithFrontCamera() : sender->isSelected();
      sender->setSelected(!sender->isSelected());
      if (captureManager_ && !captureManager_->session()->isRunning()) captureManager_->session()->startRunning();
      break;
    default:
      break;
  }
}

void VuskaroViewController::takePicture() {
  // The screen may have let its camera go (left for the album) during the delay.
  auto manager = captureManager_;
  if (!manager) {
    isTakePicing_ = false;
    // The wait is dropped along with the photo, or the next styling to finish would hand back a
    // picture and close the screen unasked.
    handBackWaiting_ = false;
    return;
  }
  auto weak = weakSelf();
  // The callback holds the manager itself, keeping the session alive until the capture is over. A
  // failed capture goes to photoArrived as null, so the cleanup is in one place.
  manager->takePicture([weak, manager](const kit::ImagePtr& image) {
    if (!image) {
      kit::DispatchQueue::main()->async([weak] {
        if (auto self = weak.lock()) self->photoArrived(nullptr);
      });
      return;
    }
    kit::DispatchQueue::global()->async([weak, manager, image] {
      auto still = Cut::clipImageWithScaleWithsize(image, image->size());
      // Stopped before the photo is passed on, so that by the time the shutter works again
      // showcamera finds the session stopped.
      manager->session()->stopRunning();
      kit::DispatchQueue::main()->async([weak, still] {
        if (auto self = weak.lock()) self->photoArrived(still);
      });
    });
  });
}

void VuskaroViewController::photoArrived(const kit::ImagePtr& image) {
  // Lowered first, because rightAction below would otherwise go back to waiting.
  isTakePicing_ = false;
  if (!image) {
    // No picture came: the live picture stays and the shutter works again; "完成" tapped
    // meanwhile hands back the photo there was, or asks for one.
    if (originalImage_) imageView_->setHidden(false);
    if (handBackWaiting_) {
      handBackWaiting_ = false;
      rightAction(nullptr);
    }
    return;
  }
  originalImage_ = image;
  // Settles the old work before the new begins: from 5 both counters go to 6, then initImageStyle
  // starts 7, and "完成" waits for that one.
  dropStyling();
  imageView_->setTransform(kit::AffineTransform::identity());
  // Only the view is flipped; the picture's pixels stay as taken. flag_ records this so that the
  // hand-back can tell the receiver through "isFontCamera".
  if (isFrontCamera_) imageView_->setTransform(kit::AffineTransform::scale(-1, 1));
  flag_ = !isFrontCamera_;
  imageView_->setHidden(false);
  initImageStyle();
}

void VuskaroViewController::rightAction(kit::Responder*) {
  if (isTakePicing_ || isStyling()) {
    // The photo handed back is the one being taken or last chosen, once it is in: a person who
    // taps "完成" right after the shutter has taken a photo and is not asked for one.
    handBackWaiting_ = true;
    return;
  }
  // Taken from the view and not from originalImage_, so the filter and smoothing are included.
  const kit::ImagePtr photo = imageView_ ? imageView_->image() : nullptr;
  if (!photo) {
    showNoPhotoToast();
    return;
  }
  auto& center = kit::NotificationCenter::defaultCenter();
  // Both posts come before the pop, "useEditedImage" first. flag_ is true for a photo shown
  // unmirrored, which gives "0".
  center.post(kUseEditedImageNotification, nullptr,
              {{"Key", photo}, {"isFontCamera", std::string(flag_ ? "0" : "1")}});
  center.post(kSaveImageNotification, nullptr, {{"Key", photo}});
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void VuskaroViewController::imagePickerControllerDidFinishPicking(kit::ImagePickerController& picker,
                                                                  const kit::ImagePtr&,
                                                                  const kit::ImagePickingInfo& info) {
  kit::StatusOverlay::showWithStatus(kReadingText);
  // Must be set before the picker is dismissed below: viewWillAppear reads it to keep the camera
  // off.
  readingPhoto_ = true;
  // Turning and redrawing a 12-megapixel photo takes long: off the main thread, while the picker
  // goes away.
  dropStyling();
  // Leaves the counters unequal until the photo is shown, so "完成" tapped meanwhile waits for the
  // picked photo.
  const std::uint64_t generation = nextStyling();
  auto weak = weakSelf();
  // The photo and its copy for the screen.
  auto prepared = std::make_shared<std::pair<kit::ImagePtr, kit::ImagePtr>>();
  auto arrived = std::make_shared<bool>(false), dismissed = std::make_shared<bool>(false);
  // Called twice, once when the photo is ready and once when the picker is gone. The first call
  // finds one flag still false and returns; the second does the work, whichever order they come
  // in. Both run on the main thread, so the shared flags need no lock.
  auto show = [weak, generation, prepared, arrived, dismissed] {
    auto self = weak.lock();
    if (!self || !*arrived || !*dismissed || generation != self->stylingGeneration_) return;
    self->readingPhoto_ = false;
    self->shownGeneration_ = generation;
    // Undoes the mirroring a front-camera photo may have left; flag_ is set to match below.
    self->imageView_->setTransform(kit::AffineTransform::identity());
    self->originalImage_ = prepared->first;
    self->imageView_->setImage(self->originalImage_, prepared->second);
    self->view()->bringSubviewToFront(self->imageView_.get());
    self->imageView_->setHidden(false);
    if (self->captureManager_) self->captureManager_->session()->stopRunning();
    kit::StatusOverlay::dismiss();
    self->flag_ = true;
    if (self->handBackWaiting_) {
      self->handBackWaiting_ = false;
      self->rightAction(nullptr);
    }
  };
  kit::DispatchQueue::global()->async([original = info.originalImage, prepared, arrived, show,
                                       fitting = imageView_->fitting()] {
    const kit::ImagePtr picked = redrawn(original);
    // A photo that cannot be redrawn is passed on as null, so show still runs and takes the
    // reading message down.
    auto clipped = picked ? Cut::clipImageWithScaleWithsize(picked, picked->size()) : nullptr;
    auto onScreen = fitting.copyOf(clipped);
    kit::DispatchQueue::main()->async([clipped, onScreen, prepared, arrived, show] {
      *prepared = {clipped, onScreen};
      *arrived = true;
      show();
    });
  });
  picker.dismissViewControllerAnimated(true, [dismissed, show] {
    *dismissed = true;
    show();
  });
}

void VuskaroViewController::imagePickerControllerDidCancel(kit::ImagePickerController& picker) {
  // Nothing else to restore here: viewWillAppear brings back the earlier photo or the live camera.
  picker.dismissViewControllerAnimated(true);
}

void VuskaroViewController::imagePickerControllerDidBeginReading(kit::ImagePickerController&) {
  kit::StatusOverlay::showWithStatus(kReadingText);
}

void VuskaroViewController::imagePickerControllerDidFailReading(kit::ImagePickerController&) {
  // Beginning to read only put up the message, so taking it down is the whole cleanup.
  kit::StatusOverlay::dismiss();
}

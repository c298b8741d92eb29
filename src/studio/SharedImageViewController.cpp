/*
 * Turns a finished picture into PNG bytes and carries them through the album write, the upload and
 * the share page. saveTapHandler() starts the chain: a background queue encodes, the main queue
 * records the bytes with the uploader and starts the album write, and imageSavedToPhotosAlbum()
 * finishes according to the album's answer. The bytes, the two upload flags and the self-reference
 * in the members belong to one save at a time, and past the encoding they are touched on the main
 * queue. The remaining methods lay out a scrollable preview whose action sheet leads into the same
 * save.
 */
#include "studio/SharedImageViewController.h"

#include <utility>

#include "core/WJUtility.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Log.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/StatusOverlay.h"
#include "studio/CompositionUploader.h"
#include "ui/alert/SUIModalActionSheet.h"

std::shared_ptr<SharedImageViewController> SharedImageViewController::self() {
  return std::static_pointer_cast<SharedImageViewController>(sharedViewController());
}

void SharedImageViewController::saveImageToAblm() { saveTapHandler(); }

void SharedImageViewController::saveTapHandler() {
  // The object points at itself here on purpose, so it cannot be freed until
  // imageSavedToPhotosAlbum() moves this pointer out. The closures below hold weak pointers and
  // rely on it to find the object still there.
  keepAlive_ = self();
  // The worker gets its own pointer to the picture, so a later setImage() does not change what
  // this save encodes. movieid_ is read only back on the main queue, and again at the upload, so
  // it has to stay the same throughout.
  auto image = image_;
  auto weak = std::weak_ptr<SharedImageViewController>(keepAlive_);
  // Encoding a 750 x 900 picture takes long enough to stall the screen; it happens once, here.
  kit::DispatchQueue::global()->async([weak, image] {
    // No picture gives a null pointer rather than empty bytes; the album's answer tests for that
    // and reports a failed save.
    auto png = image ? std::make_shared<const kit::Bytes>(image->encodePNG()) : std::shared_ptr<const kit::Bytes>();
    kit::DispatchQueue::main()->async([weak, png] {
      auto screen = weak.lock();
      if (!screen) return;
      screen->png_ = png;
      // Kept in a member so that the album's answer follows the setting as it was here, even if it
      // changes while the file is being written.
      screen->uploading_ = CompositionUploader::uploadsAllowed();
      auto& uploader = CompositionUploader::shared();
      screen->recorded_ = uploader.recordThenWrite(png, screen->movieid_.value_or(""), [weak, png] {
        kit::PhotoAlbum::savePNGData(png, [weak](const auto& file, const auto& error) {
          if (auto screen = weak.lock()) screen->imageSavedToPhotosAlbum(file, error);
        });
      });
    });
  });
}

void SharedImageViewController::imageSavedToPhotosAlbum(const std::optional<std::filesystem::path>& file,
                                                        const std::optional<std::string>& error) {
  // Released when this returns, unless the upload takes it over.
  auto keep = std::move(keepAlive_);
  // A composition that did not reach the album must not stay in the retry list, so its record is
  // taken back before the failure is shown. Past this block png_ is not null, which the
  // dereference for the share page depends on.
  if (error || !file || !png_) {
    if (recorded_) CompositionUploader::shared().drop(png_);
    kit::StatusOverlay::showErrorWithStatus(kSaveFailedText);
    return;
  }
  kit::StatusOverlay::showSuccessWithStatus(kSavedText);
  if (uploading_) {
    // Not recorded: the uploader logged the missing movie; the picture is in the album.
    if (!recorded_) return;
    // The closure's copy of `keep` holds this object until the uploader lets go of the closure.
    // The result is not looked at: the overlay is dismissed whatever the outcome.
    CompositionUploader::shared().send(png_, movieid_.value_or(""), {}, "0",
                                       [keep](const CompositionUploader::Result&) { kit::StatusOverlay::dismiss(); });
  }
  WJUtility::sharedInstance()->pushControllerWithIdentifier(kShareIdentifier,
                                                            kit::Value{{"image", kit::dataValue(*png_)}});
}

// --- The preview screen ---

void SharedImageViewController::viewDidLoad() {
  kit::ViewController::viewDidLoad();
  recordResourceId_ = -100;
  initResource();
  initNavgationBar();
}

void SharedImageViewController::initResource() {
  view()->setBackgroundColor(kit::Color::white());
  const double W = view()->bounds().width();
  const double H = view()->bounds().height();
  contentView_ = std::make_shared<kit::ScrollView>(kit::Rect(0, 0, W, H - 44 - 64));
  view()->addSubview(contentView_);
  const double scrollWidth = contentView_->bounds().width();
  const double scrollHeight = contentView_->bounds().height();
  kit::Size picture = image_ ? image_->size() : kit::Size{0, 0};
  // Only wider pictures are scaled, keeping their proportions. In a 375 x 667 view the scroll area
  // is 559 high, so a 750 x 900 picture becomes 375 x 450 and sits at y = 54.5. Without a picture
  // the size is 0 x 0 and the division is skipped.
  if (picture.width > scrollWidth && picture.width > 0) {
    picture.height *= scrollWidth / picture.width;
    picture.width = scrollWidth;
  }
  // A picture taller than the area starts at the top, as a negative offset would put its upper
  // part out of scrolling reach.
  const double y = picture.height < scrollHeight ? (scrollHeight - picture.height) / 2 : 0;
  sharedImageView_ = std::make_shared<kit::ImageView>(
      kit::Rect((scrollWidth - picture.width) / 2, y, picture.width, picture.height));
  sharedImageView_->setImage(image_);
  contentView_->addSubview(sharedImageView_);
  contentView_->setContentSize({scrollWidth, picture.height});
}

void SharedImageViewController::initNavgationBar() {
  navigationItem()->setTitle(std::string(kPreviewTitle));
  auto button = std::make_shared<kit::Button>(kit::Rect(0, 0, 44, 44));
  button->setTitle(std::string(kSubmitTitle));
  // The button ends up inside this screen's own navigation item, so a strong capture would close a
  // reference cycle.
  auto weak = std::weak_ptr<SharedImageViewController>(self());
  button->addTarget(
      std::weak_ptr<void>(self()),
      [weak](kit::Control& sender) {
        if (auto screen = weak.lock()) screen->preViewBtnAction(&sender);
      },
      kit::ControlEvents::TouchUpInside);
  navigationItem()->setRightBarButtonItem(kit::BarButtonItem::withCustomView(button));
}

void SharedImageViewController::preViewBtnAction(kit::Responder*) {
  auto sheet = std::make_shared<SUIModalActionSheet>("", std::weak_ptr<kit::ActionSheetDelegate>(), "取消",
                                                     std::nullopt, std::vector<std::string>{"保存到相册", "在做一张"});
  // Keeps the screen alive while the sheet is up, since members are used after it. The choice is
  // read right after showInView(), so this depends on that call not returning before the user has
  // chosen.
  auto keep = self();
  sheet->showInView(view());
  const int choice = sheet->_buttonIndex();
  if (choice == sheet->cancelButtonIndex()) return;
  // Counted from the first button that is not cancel: 0 saves, 1 starts another picture.
  const int index = choice - sheet->firstOtherButtonIndex();
  if (index == 0) saveImageToAblm();
  if (index == 1) againCreate();
}

// The asset picker's group screen, where the walk of the original stops, is not part of this app's
// navigation stacks; making another picture starts again from the stack's root.
void SharedImageViewController::againCreate() {
  if (auto navigation = navigationController()) navigation->popToRootViewControllerAnimated(false);
}

void SharedImageViewController::backAction(kit::Responder*) { dismissViewControllerAnimated(true); }

void SharedImageViewController::gotoCardShow() {
  if (auto navigation = navigationController()) navigation->popToRootViewControllerAnimated(true);
}

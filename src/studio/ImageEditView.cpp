/*
 * Shows one photo with its delete badge and passes a tap on the badge to the delegate. The view
 * does not remove itself: the delegate owns the row and decides what happens to it.
 */
#include "studio/ImageEditView.h"

#include "kit/foundation/DispatchQueue.h"
#include "kit/graphics/NamedImage.h"
#include "kit/media/AssetsLibrary.h"

ImageEditView::ImageEditView(const kit::Rect& frame) : kit::View(frame) {
  setBackgroundColor(kit::Color::clear());
  const double w = frame.width(), h = frame.height();
  // Inset by 10 at the top and left only, which leaves room for the badge: in an 85 point square
  // the picture is 75 by 75 and the 20 point badge overlaps its corner.
  imageView_ = std::make_shared<kit::ImageView>(kit::Rect(10, 10, w - 10, h - 10));
  imageView_->setContentMode(kit::ContentMode::AspectFill);
  imageView_->setClipsToBounds(true);
  imageView_->setBorderColor(kit::Color::white());
  imageView_->setBorderWidth(2);
  addSubview(imageView_);
  deleteButton_ = std::make_shared<kit::Button>(kit::Rect(0, 0, 20, 20));
  deleteButton_->setCornerRadius(12.5);
  deleteButton_->setImage(kit::NamedImage::named("makecards_picture_turnoff_icon"));
  deleteButton_->addTarget([this](kit::Control&) { deleteButtonAction(); }, kit::ControlEvents::TouchUpInside);
  addSubview(deleteButton_);
}

void ImageEditView::setImageAsset(const kit::PhotoAsset& asset, std::int64_t index) {
  asset_ = asset;
  index_ = index;
  // Held weakly, so a thumbnail deleted during the decode can go away and its late picture is
  // dropped.
  std::weak_ptr<kit::ImageView> weakImage = imageView_;
  kit::DispatchQueue::global()->async([asset, weakImage] {
    auto picture = kit::fullScreenImage(asset);
    kit::DispatchQueue::main()->async([weakImage, picture] {
      if (auto image = weakImage.lock()) image->setImage(picture);
    });
  });
}

void ImageEditView::deleteButtonAction() {
  if (auto delegate = deleteEdit_.lock()) delegate->responseToDelete(*this);
}

/*
 * Shows one asset as a thumbnail and passes taps on it up to the row. bind() may run many times on
 * the same view, so it resets the picture, the video strip and the tap layer each time. The
 * picture arrives later, through a background queue and back to the main queue.
 */
#include "studio/KeshAssetView.h"

#include "kit/foundation/DispatchQueue.h"
#include "kit/media/AssetsLibrary.h"
#include "ui/categories/NSDate+TimeInterval.h"

std::shared_ptr<KeshAssetView> KeshAssetView::create(const kit::Rect& frame) {
  auto view = std::make_shared<KeshAssetView>(frame);
  // This needs a shared pointer to the finished view, which the constructor cannot supply, so a
  // view built directly would never hear its tap layer.
  view->tapAssetView_->setDelegate(std::weak_ptr<KeshTapAssetViewDelegate>(view));
  return view;
}

KeshAssetView::KeshAssetView(const kit::Rect& frame) : kit::View(frame) {
  imageView_ = std::make_shared<kit::ImageView>(kit::Rect(0, 0, kSide, kSide));
  imageView_->setContentMode(kit::ContentMode::AspectFill);
  imageView_->setClipsToBounds(true);
  addSubview(imageView_);
  videoTitle_ = std::make_shared<KeshVideoTitleView>(kit::Rect(0, kSide - KeshVideoTitleView::kHeight, kSide, KeshVideoTitleView::kHeight));
  videoTitle_->setHidden(true);
  addSubview(videoTitle_);
  tapAssetView_ = std::make_shared<KeshTapAssetView>(kit::Rect(0, 0, kSide, kSide));
  addSubview(tapAssetView_);
}

void KeshAssetView::bind(const kit::PhotoAsset& asset, const SelectionFilter& selectionFilter, bool isSeleced) {
  asset_ = asset;
  // Clears the previous asset's picture, which would otherwise stay visible until the new
  // thumbnail arrives.
  imageView_->setImage(nullptr);
  // Decoding a photo takes far longer than a frame: it happens off the main thread, and a
  // thumbnail that arrives after the view was bound to another asset is dropped.
  std::weak_ptr<KeshAssetView> weak = std::static_pointer_cast<KeshAssetView>(sharedView());
  kit::DispatchQueue::global()->async([weak, asset] {
    // Asks for 156, twice the 78-point side.
    auto thumbnail = asset.thumbnail(static_cast<int>(kSide * 2));
    kit::DispatchQueue::main()->async([weak, asset, thumbnail] {
      auto view = weak.lock();
      if (view && view->asset_ == asset) view->imageView_->setImage(thumbnail);
    });
  });
  if (asset.isVideo) {
    // A video whose duration cannot be read is shown with a duration of 0.
    videoTitle_->setText(TimeInterval::timeDescriptionOfTimeInterval(kit::videoDuration(asset.path).value_or(0)));
    videoTitle_->setHidden(false);
  } else {
    videoTitle_->setHidden(true);
  }
  // The disabled state must be set first: setSelected() reads it and refuses to mark a disabled
  // layer.
  tapAssetView_->setDisabled(selectionFilter && !selectionFilter(asset));
  tapAssetView_->setSelected(isSeleced);
}

void KeshAssetView::touchSelect(bool select) {
  if (auto delegate = delegate_.lock()) delegate->tapSelectHandle(select, asset_);
}

bool KeshAssetView::shouldTap() {
  auto delegate = delegate_.lock();
  return delegate && delegate->shouldSelectAsset(asset_);
}

/*
 * Runs a photo grid or a live camera and turns the chosen picture into an upright original and,
 * with editing on, a square crop. viewDidLoad builds the bar and the message, then one of the two
 * modes. In the grid, cells without a cached picture queue their index in wanted_, and
 * readThumbnails drains that queue through a few background reads. A tap or the shutter sets busy_
 * until its result is back, and finish hands that result to the delegate. Background work carries
 * copies and a weak pointer, and returns to the main queue before touching the picker's fields,
 * which have no lock.
 */
#include "kit/media/ImagePickerController.h"

#include <algorithm>

#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Log.h"
#include "kit/graphics/Context.h"
#include "kit/media/CaptureSession.h"
#include "kit/media/CaptureVideoPreviewView.h"
#include "kit/media/ImagePickerCell.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"

namespace kit {

bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType type) {
  switch (type) {
    case ImagePickerSourceType::PhotoLibrary:
    case ImagePickerSourceType::SavedPhotosAlbum:
      return true;
    case ImagePickerSourceType::Camera:
      return CaptureDevice::isCameraAvailable();
  }
  // Reached just by a value outside the enum, which counts as unavailable.
  return false;
}

// The range is checked before the cast, so -1 or 3 gives false and never becomes an enum value.
bool ImagePickerController::isSourceTypeAvailable(int type) {
  return type >= 0 && type <= 2 && isSourceTypeAvailable(static_cast<ImagePickerSourceType>(type));
}

ImagePickerController::ImagePickerController() = default;

// Covers a picker released without viewWillDisappear having stopped the camera.
ImagePickerController::~ImagePickerController() {
  if (session_) session_->stopRunning();
}

void ImagePickerController::setSourceType(ImagePickerSourceType type) {
  if (!isSourceTypeAvailable(type)) {
    Log::line("ImagePickerController: source type " + std::to_string(static_cast<int>(type)) +
              " is not available on this device");
    return;
  }
  sourceType_ = type;
}

// Null stays null, and a picture already upright at scale 1 comes back as the same object.
// Otherwise it is redrawn into a bitmap of its full pixel size: 100 by 50 at scale 2 becomes 200
// by 100 at scale 1.
ImagePtr ImagePickerController::upright(const ImagePtr& image) {
  if (!image) return nullptr;
  if (image->orientation() == ImageOrientation::Up && image->scale() == 1) return image;
  const Size size = image->size();
  const int w = static_cast<int>(std::lround(size.width * image->scale()));
  const int h = static_cast<int>(std::lround(size.height * image->scale()));
  Context context(w, h, 1);
  context.drawImage(*image, Rect(0, 0, w, h), InterpolationQuality::High);
  auto drawn = context.makeImage();
  // The redrawn picture takes over the source's alpha flag, so an opaque photo remains marked
  // opaque.
  return drawn ? drawn->withAlphaFlag(image->hasAlpha()) : nullptr;
}

// Straightens first, because width and height must be those of the picture as seen before the
// shorter one is chosen as the side.
ImagePtr ImagePickerController::squareCrop(const ImagePtr& image) {
  auto straight = upright(image);
  if (!straight) return nullptr;
  const int w = straight->pixelWidth(), h = straight->pixelHeight();
  const int side = std::min(w, h);
  if (side <= 0) return nullptr;
  Context context(side, side, 1);
  // The whole picture is drawn shifted so that its middle falls on the square. For 400 by 300 the
  // side is 300 and the offset is -50, 0, which leaves 50 columns outside on the left and on the
  // right.
  context.drawBitmap(*straight, Rect(-(w - side) / 2.0, -(h - side) / 2.0, w, h));
  auto drawn = context.makeImage();
  return drawn ? drawn->withAlphaFlag(straight->hasAlpha()) : nullptr;
}

void ImagePickerController::viewDidLoad() {
  ViewController::viewDidLoad();
  const Rect bounds = view()->bounds();
  view()->setBackgroundColor(Color::white());
  auto bar = std::make_shared<View>(Rect(0, 0, bounds.width(), kBarHeight));
  bar->setBackgroundColor(Color::fromRGBA8(247, 247, 247));
  view()->addSubview(bar);
  auto title = std::make_shared<Label>(Rect(80, 20, bounds.width() - 160, 44));
  title->setTextAlignment(TextAlignment::Center);
  title->setText(sourceType_ == ImagePickerSourceType::Camera             ? "相机"
                 : sourceType_ == ImagePickerSourceType::SavedPhotosAlbum ? "相机胶卷"
                                                                          : "照片");
  bar->addSubview(title);
  auto cancel = std::make_shared<Button>(Rect(bounds.width() - 70, 20, 60, 44));
  cancel->setTitle(std::string(kCancelTitle));
  cancel->setTitleColor(Color::fromRGBA8(78, 148, 201));
  // The button lives in the picker's own view, so its action holds the picker weakly; a strong
  // pointer would form a cycle that keeps both alive.
  std::weak_ptr<ImagePickerController> weak = std::static_pointer_cast<ImagePickerController>(sharedViewController());
  cancel->addTarget(
      [weak](Control&) {
        auto self = weak.lock();
        if (!self) return;
        // With a delegate the picker only reports the cancel; without one it has to dismiss
        // itself.
        if (auto delegate = self->delegate())
          delegate->imagePickerControllerDidCancel(*self);
        else
          self->dismissViewControllerAnimated(true);
      },
      ControlEvents::TouchUpInside);
  bar->addSubview(cancel);
  // Made before either mode is built, since both write their failures into this label.
  message_ = std::make_shared<Label>(Rect(20, kBarHeight + 40, bounds.width() - 40, 60));
  message_->setTextAlignment(TextAlignment::Center);
  message_->setNumberOfLines(0);
  message_->setHidden(true);
  view()->addSubview(message_);
  if (sourceType_ == ImagePickerSourceType::Camera)
    buildCamera();
  else
    buildLibrary();
}

void ImagePickerController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  if (session_) session_->stopRunning();
}

void ImagePickerController::buildLibrary() {
  const Rect bounds = view()->bounds();
  grid_ = std::make_shared<CollectionView>(Rect(0, kBarHeight, bounds.width(), bounds.height() - kBarHeight));
  grid_->setBackgroundColor(Color::white());
  grid_->layout().setColumnCount(kColumns);
  grid_->layout().setColumnSpacing(4);
  grid_->layout().setItemSpacing(4);
  grid_->layout().setSectionInset(EdgeInsets{4, 4, 4, 4});
  grid_->registerCellClass<ImagePickerCell>(ImagePickerCell::kReuseIdentifier);
  // Two pixels per point of cell width, matching the scale of 2 that readThumbnails gives the
  // result: a cell 75 wide asks for 150 pixels.
  thumbnailPixels_ = static_cast<int>(grid_->layout().itemWidth(bounds.width()) * 2);
  view()->addSubview(grid_);
  if (!PhotoAlbum::isAccessAllowed()) {
    // A refusal counts as a finished listing. The grid gets no data source, so it asks for no
    // cells.
    listed_ = true;
    message_->setText("此应用没有权限访问您的照片");
    message_->setHidden(false);
    return;
  }
  const bool savedOnly = sourceType_ == ImagePickerSourceType::SavedPhotosAlbum;
  std::weak_ptr<ImagePickerController> weak = std::static_pointer_cast<ImagePickerController>(sharedViewController());
  DispatchQueue::global()->async([weak, savedOnly] {
    auto all = savedOnly ? PhotoAlbum::savedPhotos() : PhotoAlbum::allAssets();
    // Videos go before the list reaches the grid, so rows, tags and thumbnail indexes all count
    // photos alone.
    std::erase_if(all, [](const PhotoAsset& asset) { return asset.isVideo; });
    DispatchQueue::main()->async([weak, all = std::move(all)]() mutable {
      if (auto self = weak.lock()) self->showAssets(std::move(all));
    });
  });
}

// The list is stored before the data source is set and the grid reloaded, because the grid's
// questions are answered from assets_.
void ImagePickerController::showAssets(std::vector<PhotoAsset> assets) {
  assets_ = std::move(assets);
  listed_ = true;
  auto self = std::static_pointer_cast<ImagePickerController>(sharedViewController());
  grid_->setDataSource(std::static_pointer_cast<CollectionViewDataSource>(self));
  grid_->setDelegate(std::static_pointer_cast<CollectionViewDelegate>(self));
  grid_->reloadData();
  grid_->layoutIfNeeded();
  if (assets_.empty()) {
    message_->setText("没有照片");
    message_->setHidden(false);
  }
}

std::int64_t ImagePickerController::numberOfItemsInSection(CollectionView&, std::int64_t) {
  return static_cast<std::int64_t>(assets_.size());
}

// As tall as it is wide, which makes the cells square.
double ImagePickerController::heightForItemAtIndexPath(CollectionView&, const IndexPath&, double itemWidth) {
  return itemWidth;
}

std::shared_ptr<CollectionViewCell> ImagePickerController::cellForItemAtIndexPath(CollectionView& collectionView,
                                                                                  const IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<ImagePickerCell>(
      collectionView.dequeueReusableCellWithReuseIdentifier(ImagePickerCell::kReuseIdentifier, indexPath));
  if (!cell) return nullptr;
  const auto index = static_cast<std::size_t>(indexPath.row);
  // The tag is set before the range check, so even a cell left blank for an index past the end
  // carries its own index.
  cell->setTag(static_cast<std::int64_t>(index));
  if (index >= assets_.size()) return cell;
  // The cache is keyed by file path. A hit shows at once; a miss leaves the cell grey until
  // readThumbnails delivers.
  if (auto thumbnail = thumbnails_.find(assets_[index].path.string()))
    cell->setPicture(thumbnail);
  else
    wantThumbnail(index);
  return cell;
}

void ImagePickerController::didSelectItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath) {
  collectionView.deselectItemAtIndexPath(indexPath);
  pickAsset(static_cast<std::size_t>(indexPath.row));
}

// Null before the grid exists, for an index past the list, or when the grid has no cell there now.
std::shared_ptr<ImagePickerCell> ImagePickerController::cellAtIndex(std::size_t index) const {
  if (!grid_ || index >= assets_.size()) return nullptr;
  return std::dynamic_pointer_cast<ImagePickerCell>(grid_->cellForItemAtIndexPath({0, static_cast<std::int64_t>(index)}));
}

// Near means within half a grid height of the visible part: with 1000 to 1400 showing, items
// touching 800 to 1600 count. An empty rectangle never does.
bool ImagePickerController::isNearView(std::size_t index) const {
  const Rect item = grid_->rectForItemAtIndexPath({0, static_cast<std::int64_t>(index)});
  const Rect shown = grid_->bounds();
  const double margin = shown.height() / 2;
  return !item.isEmpty() && item.maxY() >= shown.minY() - margin && item.minY() <= shown.maxY() + margin;
}

// An index already waiting moves to the front instead of being queued twice: asking for 3 when 5,
// 3 are waiting gives 3, 5.
void ImagePickerController::wantThumbnail(std::size_t index) {
  std::erase(wanted_, index);
  wanted_.push_front(index);
  readThumbnails();
}

// Starts reads until kThumbnailReaders are under way or nothing waits. It must run again whenever
// a read ends or busy_ clears after a failed pick, as nothing else wakes the waiting indexes
// except a new request.
void ImagePickerController::readThumbnails() {
  // A tapped photo is being read: it goes first, the grid's pictures wait for it.
  if (busy_) return;
  while (reading_ < kThumbnailReaders && !wanted_.empty()) {
    const std::size_t index = wanted_.front();
    wanted_.pop_front();
    // A photo scrolled far out of view no longer wants its picture (its cell went to another).
    if (!isNearView(index)) continue;
    ++reading_;
    std::weak_ptr<ImagePickerController> weak =
        std::static_pointer_cast<ImagePickerController>(sharedViewController());
    // The asset is copied into the block, so the worker never reads assets_.
    DispatchQueue::global()->async([weak, asset = assets_[index], pixels = thumbnailPixels_, index] {
      auto thumbnail = asset.thumbnail(pixels);
      DispatchQueue::main()->async([weak, thumbnail, index, key = asset.path.string()] {
        auto self = weak.lock();
        if (!self) return;
        // The slot is given back before the result is looked at; a failed read would otherwise
        // hold it for good.
        --self->reading_;
        if (thumbnail) {
          auto shown = thumbnail->withScale(2);
          self->thumbnails_.insert(key, shown);
          // The cell is looked up by index now, not remembered from the start of the read, because
          // it may have been reused for another photo meanwhile. The cached copy serves the photo
          // when it scrolls back.
          if (auto cell = self->cellAtIndex(index)) cell->setPicture(shown);
        }
        self->readThumbnails();
      });
    });
  }
}

// One pick at a time: taps during a read are ignored. Setting busy_ also stops new thumbnail
// reads, while those already started run to their end.
void ImagePickerController::pickAsset(std::size_t index) {
  if (busy_ || index >= assets_.size()) return;
  busy_ = true;
  std::weak_ptr<ImagePickerController> weak = std::static_pointer_cast<ImagePickerController>(sharedViewController());
  const PhotoAsset asset = assets_[index];
  if (auto delegate = this->delegate()) delegate->imagePickerControllerDidBeginReading(*this);
  // The size limit and the editing choice are captured at the tap, so the worker doesn't read the
  // picker's fields.
  DispatchQueue::global()->async([weak, asset, maxSide = maximumImageSide_, editing = allowsEditing_] {
    auto info = pickingInfo(asset.image(maxSide), editing);
    DispatchQueue::main()->async([weak, info] {
      auto self = weak.lock();
      if (!self) return;
      self->busy_ = false;
      // A missing original is the one sign of failure. The picker is usable again, says so, and
      // takes up the thumbnails that waited.
      if (!info.originalImage) {
        self->message_->setText("无法读取这张照片");
        self->message_->setHidden(false);
        if (auto delegate = self->delegate()) delegate->imagePickerControllerDidFailReading(*self);
        self->readThumbnails();
        return;
      }
      self->finish(info);
    });
  });
}

// Static and fed by its arguments alone, so it can run on a worker or on the still output's queue.
// The crop starts from the upright original, which saves turning the picture twice.
ImagePickingInfo ImagePickerController::pickingInfo(const ImagePtr& picture, bool editing) {
  ImagePickingInfo info;
  info.originalImage = upright(picture);
  if (editing && info.originalImage) info.editedImage = squareCrop(info.originalImage);
  return info;
}

void ImagePickerController::buildCamera() {
  const Rect bounds = view()->bounds();
  session_ = std::make_shared<CaptureSession>();
  std::string error;
  // Without a camera the screen is still built with its message; the session then has no video
  // connection and takePicture returns early.
  if (auto input = CaptureDeviceInput::deviceInputWithDevice(CaptureDevice::defaultDevice(), &error)) {
    session_->addInput(input);
  } else {
    message_->setText("无法打开相机");
    message_->setHidden(false);
    Log::line("ImagePickerController: " + error);
  }
  output_ = std::make_shared<CaptureStillImageOutput>();
  session_->addOutput(output_);
  // The lowest 100 points are left to the shutter: in a view 568 high the preview ends at 468 and
  // the button spans 478 to 558.
  auto preview = CaptureVideoPreviewView::make(session_, Rect(0, kBarHeight, bounds.width(), bounds.height() - kBarHeight - 100));
  // Inserted at the bottom of the stack, so the bar and the message stay above the live picture.
  view()->insertSubview(preview, 0);
  auto shutter = std::make_shared<Button>(Rect((bounds.width() - 80) / 2, bounds.height() - 90, 80, 80));
  shutter->setTitle(std::string(kShutterTitle));
  shutter->setTitleColor(Color::black());
  std::weak_ptr<ImagePickerController> weak = std::static_pointer_cast<ImagePickerController>(sharedViewController());
  shutter->addTarget(
      [weak](Control&) {
        if (auto self = weak.lock()) self->takePicture();
      },
      ControlEvents::TouchUpInside);
  view()->addSubview(shutter);
  session_->startRunning();
}

void ImagePickerController::takePicture() {
  if (busy_ || !output_) return;
  auto connection = output_->connectionWithVideo();
  if (!connection) return;
  busy_ = true;
  std::weak_ptr<ImagePickerController> weak = std::static_pointer_cast<ImagePickerController>(sharedViewController());
  // Turning and cropping happen on the output's queue, and just the finished info hops to the main
  // queue.
  output_->captureStillImageAsynchronouslyFromConnection(
      connection, [weak, editing = allowsEditing_](ImagePtr sample, const std::optional<std::string>& error) {
        auto info = pickingInfo(sample, editing);
        if (error) Log::line("ImagePickerController: " + *error);
        DispatchQueue::main()->async([weak, info] {
          auto self = weak.lock();
          if (!self) return;
          // Cleared with or without a sample, so the shutter works again after a failed capture.
          self->busy_ = false;
          if (info.originalImage) self->finish(info);
        });
      });
}

// Dismissal is left to the delegate when there is one; with nobody to receive the pick, the picker
// closes itself.
void ImagePickerController::finish(const ImagePickingInfo& info) {
  auto delegate = this->delegate();
  if (!delegate) {
    dismissViewControllerAnimated(true);
    return;
  }
  delegate->imagePickerControllerDidFinishPicking(*this, allowsEditing_ ? info.editedImage : info.originalImage, info);
}

}  // namespace kit

#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/graphics/Image.h"
#include "kit/media/ImagePickerCell.h"
#include "kit/media/PhotoAlbum.h"
#include "kit/media/ThumbnailCache.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/ViewController.h"

namespace kit {

class CaptureSession;
class CaptureStillImageOutput;
class ImagePickerController;
class Label;

enum class ImagePickerSourceType { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };

// What a pick hands over.
struct ImagePickingInfo {
  std::string mediaType = "public.image";
  ImagePtr originalImage;  // upright, scale 1
  ImagePtr editedImage;    // the square crop, when editing is on
};

class ImagePickerControllerDelegate {
 public:
  virtual ~ImagePickerControllerDelegate() = default;
  // `image` is the edited square when editing is on, else the original.
  virtual void imagePickerControllerDidFinishPicking(ImagePickerController& picker, const ImagePtr& image,
                                                     const ImagePickingInfo& info) = 0;
  // The picker stays on screen; the delegate dismisses it.
  virtual void imagePickerControllerDidCancel(ImagePickerController& picker) = 0;
  // A photo was tapped and is being read off the main thread (a big one takes a moment): the
  // place to say so. The pick's end or `imagePickerControllerDidFailReading` follows.
  virtual void imagePickerControllerDidBeginReading(ImagePickerController&) {}
  // The tapped photo could not be read; the picker says so and stays.
  virtual void imagePickerControllerDidFailReading(ImagePickerController&) {}
};

// The system picker: a grid of the album's photos (every album, or the saved photos only), or the
// camera with a shutter. Videos are not offered. A refused album shows the refusal instead of a
// grid. Editing crops the middle square. The listing, the decoding (thumbnails read no larger than
// their cells), turning and cropping run off the main thread; the delegate hears on the main
// queue. The presenter dismisses it. Main thread only.
// The grid holds cells only for the photos in view, whatever the size of the album: thumbnails
// are read for those cells, the latest shown first, a few at a time, and kept in a cache bounded
// by memory; a tapped photo is read ahead of every thumbnail still waiting.
class ImagePickerController : public ViewController,
                              public CollectionViewDataSource,
                              public CollectionViewDelegate {
 public:
  static constexpr const char* kCancelTitle = "取消";
  static constexpr const char* kShutterTitle = "拍照";
  static constexpr double kBarHeight = 64;
  static constexpr int kColumns = 4;
  // Thumbnails read at once; the rest wait for their cells to be still in view.
  static constexpr int kThumbnailReaders = 2;
  static constexpr std::size_t kThumbnailCacheBytes = 24u << 20;

  static bool isSourceTypeAvailable(ImagePickerSourceType type);
  static bool isSourceTypeAvailable(int type);

  ImagePickerController();
  ~ImagePickerController() override;

  ImagePickerSourceType sourceType() const { return sourceType_; }
  // Ignored for a source this machine lacks (logged); set it before the view loads.
  void setSourceType(ImagePickerSourceType type);
  bool allowsEditing() const { return allowsEditing_; }
  void setAllowsEditing(bool allows) { allowsEditing_ = allows; }
  // The longest side, in pixels, a picked album photo needs to have for the screen that asked for
  // it: a larger one is decoded straight to about that size. 0 (the default) keeps it whole.
  int maximumImageSide() const { return maximumImageSide_; }
  void setMaximumImageSide(int pixels) { maximumImageSide_ = pixels; }
  std::shared_ptr<ImagePickerControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ImagePickerControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;

  // What the grid offers (once listed), oldest first, and its cells in view (tag = index; null
  // for a photo out of view).
  const std::vector<PhotoAsset>& assets() const { return assets_; }
  bool isListed() const { return listed_; }
  std::shared_ptr<ImagePickerCell> cellAtIndex(std::size_t index) const;
  const std::shared_ptr<CollectionView>& grid() const { return grid_; }
  const ThumbnailCache& thumbnailCache() const { return thumbnails_; }
  const std::shared_ptr<Label>& messageLabel() const { return message_; }

  std::int64_t numberOfItemsInSection(CollectionView& collectionView, std::int64_t section) override;
  std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& collectionView,
                                                             const IndexPath& indexPath) override;
  double heightForItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath, double itemWidth) override;
  void didSelectItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath) override;

  // Square middle of an upright picture.
  static ImagePtr squareCrop(const ImagePtr& image);
  // The picture drawn upright at scale 1 (itself when already so).
  static ImagePtr upright(const ImagePtr& image);

 private:
  void buildLibrary();
  void buildCamera();
  void showAssets(std::vector<PhotoAsset> assets);
  void pickAsset(std::size_t index);
  void wantThumbnail(std::size_t index);
  bool isNearView(std::size_t index) const;
  void readThumbnails();
  void takePicture();
  void finish(const ImagePickingInfo& info);
  // What a pick hands over, made from the picture as read (any thread).
  static ImagePickingInfo pickingInfo(const ImagePtr& picture, bool editing);

  ImagePickerSourceType sourceType_ = ImagePickerSourceType::PhotoLibrary;
  bool allowsEditing_ = false;
  int maximumImageSide_ = 0;
  std::weak_ptr<ImagePickerControllerDelegate> delegate_;
  std::vector<PhotoAsset> assets_;
  bool listed_ = false;
  bool busy_ = false;
  std::shared_ptr<CollectionView> grid_;
  ThumbnailCache thumbnails_{kThumbnailCacheBytes};
  std::deque<std::size_t> wanted_;  // latest wanted first
  int reading_ = 0;
  int thumbnailPixels_ = 0;
  std::shared_ptr<Label> message_;
  std::shared_ptr<CaptureSession> session_;
  std::shared_ptr<CaptureStillImageOutput> output_;
};

}  // namespace kit

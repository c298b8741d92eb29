#pragma once

#include <functional>
#include <memory>

#include "kit/media/PhotoAlbum.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"
#include "studio/KeshTapAssetView.h"
#include "studio/KeshVideoTitleView.h"

class KeshAssetViewDelegate {
 public:
  virtual ~KeshAssetViewDelegate() = default;
  virtual bool shouldSelectAsset(const kit::PhotoAsset& asset) = 0;
  virtual void tapSelectHandle(bool select, const kit::PhotoAsset& asset) = 0;
};

// One 78-point thumbnail of the album picker's grid: the picture (decoded off the main thread),
// the video strip for a video, and the tap layer. Made with `create` (the tap layer reports to it).
class KeshAssetView : public kit::View, public KeshTapAssetViewDelegate {
 public:
  static constexpr double kSide = 78;
  using SelectionFilter = std::function<bool(const kit::PhotoAsset&)>;

  static std::shared_ptr<KeshAssetView> create(const kit::Rect& frame);
  explicit KeshAssetView(const kit::Rect& frame);

  const kit::PhotoAsset& asset() const { return asset_; }
  void setDelegate(std::weak_ptr<KeshAssetViewDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::shared_ptr<kit::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<KeshVideoTitleView>& videoTitle() const { return videoTitle_; }
  const std::shared_ptr<KeshTapAssetView>& tapAssetView() const { return tapAssetView_; }

  void bind(const kit::PhotoAsset& asset, const SelectionFilter& selectionFilter, bool isSeleced);

  void touchSelect(bool select) override;
  bool shouldTap() override;

 private:
  kit::PhotoAsset asset_;
  std::weak_ptr<KeshAssetViewDelegate> delegate_;
  std::shared_ptr<kit::ImageView> imageView_;
  std::shared_ptr<KeshVideoTitleView> videoTitle_;
  std::shared_ptr<KeshTapAssetView> tapAssetView_;
};

#pragma once

#include <cstdint>
#include <memory>

#include "kit/media/PhotoAlbum.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"

class ImageEditView;

class ImageEditViewDelegate {
 public:
  virtual ~ImageEditViewDelegate() = default;
  virtual void responseToDelete(ImageEditView& view) = 0;
};

// One thumbnail of the collage tray: the album photo in a white-bordered square and a round
// delete badge over its top-left corner. The picture is decoded off the main thread.
class ImageEditView : public kit::View {
 public:
  explicit ImageEditView(const kit::Rect& frame);

  const std::shared_ptr<kit::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<kit::Button>& deleteButton() const { return deleteButton_; }
  const kit::PhotoAsset& asset() const { return asset_; }
  std::int64_t index() const { return index_; }
  void setIndex(std::int64_t index) { index_ = index; }
  void setDeleteEdit(std::weak_ptr<ImageEditViewDelegate> delegate) { deleteEdit_ = std::move(delegate); }

  void setImageAsset(const kit::PhotoAsset& asset, std::int64_t index);
  void deleteButtonAction();

 private:
  std::shared_ptr<kit::ImageView> imageView_;
  std::shared_ptr<kit::Button> deleteButton_;
  kit::PhotoAsset asset_;
  std::int64_t index_ = 0;
  std::weak_ptr<ImageEditViewDelegate> deleteEdit_;
};

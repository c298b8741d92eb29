#pragma once

#include <memory>
#include <vector>

#include "kit/media/PhotoAlbum.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/ScrollView.h"
#include "kit/ui/View.h"
#include "studio/ImageEditView.h"

class ImageAddPreView;

class ImageAddPreViewDelegate {
 public:
  virtual ~ImageAddPreViewDelegate() = default;
  virtual void startPintuAction(ImageAddPreView& tray) = 0;
};

// The collage tray: a dark bar that collects up to five album photos for a collage, with the
// counter line "选择了 N 张照片", a start button and a scrolling row of thumbnails, each with a
// delete badge. Made with `create`, since its thumbnails report their delete to it.
class ImageAddPreView : public kit::View, public ImageEditViewDelegate {
 public:
  static constexpr std::size_t kMaxImages = 5;
  static constexpr double kThumbSide = 85;
  static constexpr double kThumbStep = 90;

  static std::shared_ptr<ImageAddPreView> create(const kit::Rect& frame);
  explicit ImageAddPreView(const kit::Rect& frame);

  const std::shared_ptr<kit::Label>& selectBeforeLab() const { return selectBeforeLab_; }
  const std::shared_ptr<kit::Label>& selectNumLab() const { return selectNumLab_; }
  const std::shared_ptr<kit::Label>& selectafterLab() const { return selectafterLab_; }
  const std::shared_ptr<kit::Button>& startPintuButton() const { return startPintuButton_; }
  const std::shared_ptr<kit::ScrollView>& contentView() const { return contentView_; }
  const std::vector<kit::PhotoAsset>& imageassets() const { return imageassets_; }
  const std::vector<std::shared_ptr<ImageEditView>>& imageEditViewArray() const { return imageEditViewArray_; }
  void setDelegateSelectImage(std::weak_ptr<ImageAddPreViewDelegate> delegate) { delegateSelectImage_ = std::move(delegate); }

  void addImageWith(const kit::PhotoAsset& asset);
  void deletePintuAction(const kit::PhotoAsset& asset);
  void responseToDelete(ImageEditView& view) override;
  void reMoveAllResource();
  void startPintuButtonAction();

 private:
  void build();
  void reselectNumFrame();
  void resetContentView();
  void scrollToEnd();

  std::shared_ptr<kit::Label> selectBeforeLab_;
  std::shared_ptr<kit::Label> selectNumLab_;
  std::shared_ptr<kit::Label> selectafterLab_;
  std::shared_ptr<kit::Button> startPintuButton_;
  std::shared_ptr<kit::ScrollView> contentView_;
  std::weak_ptr<ImageAddPreViewDelegate> delegateSelectImage_;
  std::vector<kit::PhotoAsset> imageassets_;
  std::vector<std::shared_ptr<ImageEditView>> imageEditViewArray_;
  std::weak_ptr<ImageAddPreView> self_;
};

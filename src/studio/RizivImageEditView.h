#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kit/graphics/Image.h"
#include "kit/graphics/Path.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ScrollView.h"

class RizivImageEditView;

// Told about taps on a cell. Held weakly.
class RizivImageEditViewDelegate {
 public:
  virtual ~RizivImageEditViewDelegate() = default;
  // Every hit test of the cell, wherever the touch lands: no tap signal.
  virtual void tapWithEditView(RizivImageEditView& view) = 0;
  // One tap on the picture.
  virtual void rizivImageEditView(RizivImageEditView& view, kit::GestureRecognizer& tapGestureRecognizer) = 0;
};

// One picture cell of a composition: a picture the user drags and pinches inside a window of any
// shape. The window (`realCellArea`) masks the picture and is the cell's only touch area, so
// touches outside it reach the views beneath. The owner sets the window first, then the picture;
// each picture call rebuilds the mask from the window then held and refits the picture to the
// cell's current frame, shown whole and centred.
class RizivImageEditView : public kit::ScrollView,
                           public kit::ScrollViewDelegate,
                           public kit::GestureRecognizerDelegate {
 public:
  static constexpr const char* kPlaceholderImage = "banner默认图";

  explicit RizivImageEditView(const kit::Rect& frame);
  // Views are owned by shared pointers; the inner views and gestures need one to hold on to.
  static std::shared_ptr<RizivImageEditView> create(const kit::Rect& frame);

  void setTapDelegate(std::weak_ptr<RizivImageEditViewDelegate> delegate) { tapDelegate_ = std::move(delegate); }
  std::shared_ptr<RizivImageEditViewDelegate> tapDelegate() const { return tapDelegate_.lock(); }
  const std::string& tapType() const { return tapType_; }
  void setTapType(std::string type) { tapType_ = std::move(type); }
  const std::optional<kit::Path>& realCellArea() const { return realCellArea_; }
  // Takes effect at the next picture call.
  void setRealCellArea(std::optional<kit::Path> path) { realCellArea_ = std::move(path); }

  // Shows the picture (none only clears it, keeping layout and mask).
  void setImageViewData(kit::ImagePtr image);
  // The picture at the URL through the image cache, the placeholder until it arrives.
  void setImageViewWithImageUrl(const std::string& url);

  const std::shared_ptr<kit::ScrollView>& contentView() const { return contentView_; }
  const std::shared_ptr<kit::ImageView>& imageview() const { return imageview_; }

  bool pointInside(kit::Point point, const kit::Event* event = nullptr) const override;
  std::shared_ptr<kit::View> viewForZoomingInScrollView(kit::ScrollView&) override { return imageview_; }
  bool shouldRecognizeSimultaneously(kit::GestureRecognizer&, kit::GestureRecognizer&) override { return true; }

  // The gesture handlers (public so the pinch's accumulation can be driven step by step).
  void pinchView(kit::GestureRecognizer& recognizer);
  void singleTap(kit::GestureRecognizer& recognizer);

 private:
  void initImageView();
  void layOutPicture(const kit::Image& picture, bool offsetFirst);

  std::shared_ptr<kit::ScrollView> contentView_;
  std::shared_ptr<kit::ImageView> imageview_;
  std::optional<kit::Path> realCellArea_;
  std::weak_ptr<RizivImageEditViewDelegate> tapDelegate_;
  std::string tapType_;
  bool initialised_ = false;
};

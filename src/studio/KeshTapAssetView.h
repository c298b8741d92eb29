#pragma once

#include <memory>

#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"

class KeshTapAssetViewDelegate {
 public:
  virtual ~KeshTapAssetViewDelegate() = default;
  virtual void touchSelect(bool select) = 0;
  virtual bool shouldTap() = 0;
};

// The album picker's tap layer over one thumbnail: the selected tint and check mark, or the
// disabled tint. A touch that ends on it tells the delegate, whatever its state.
class KeshTapAssetView : public kit::View {
 public:
  static kit::Color selectedColor();
  static kit::Color disabledColor();
  // "AssetsPickerChecked" (before version 7: "AssetsPickerChecked~iOS6") of the picker's bundle.
  static kit::ImagePtr checkedIcon();

  explicit KeshTapAssetView(const kit::Rect& frame);

  bool selected() const { return selected_; }
  void setSelected(bool selected);
  bool disabled() const { return disabled_; }
  void setDisabled(bool disabled);
  void setDelegate(std::weak_ptr<KeshTapAssetViewDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::shared_ptr<kit::ImageView>& selectView() const { return selectView_; }

  void touchesEnded(const kit::TouchList& touches, const kit::Event& event) override;

 private:
  bool selected_ = false;
  bool disabled_ = false;
  std::weak_ptr<KeshTapAssetViewDelegate> delegate_;
  std::shared_ptr<kit::ImageView> selectView_;
};

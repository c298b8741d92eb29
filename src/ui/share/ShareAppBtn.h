#pragma once

#include <memory>

#include "kit/graphics/Geometry.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"

// One platform button of the share panel: a 30 x 30 icon centred at the top and the platform's
// name under it, small and grey. Main thread only.
class ShareAppBtn : public kit::Button {
 public:
  static constexpr double kIconSide = 30;
  static constexpr double kLabelTop = 38;
  static constexpr double kLabelFontSize = 12;

  explicit ShareAppBtn(const kit::Rect& frame);

  const std::shared_ptr<kit::ImageView>& imgView() const { return imgView_; }
  const std::shared_ptr<kit::Label>& labTitle() const { return labTitle_; }

 private:
  void initSubView();

  std::shared_ptr<kit::ImageView> imgView_;
  std::shared_ptr<kit::Label> labTitle_;
};

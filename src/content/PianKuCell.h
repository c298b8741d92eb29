#pragma once

#include <memory>

#include "kit/ui/CollectionViewCell.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"

// A film library cell: the movie's picture with its name underneath.
class PianKuCell : public kit::CollectionViewCell {
 public:
  static constexpr double kNameHeight = 20;

  PianKuCell();
  const std::shared_ptr<kit::ImageView>& imgView() const { return imgView_; }
  const std::shared_ptr<kit::Label>& filmName() const { return filmName_; }
  void layoutSubviews() override;

 private:
  std::shared_ptr<kit::ImageView> imgView_;
  std::shared_ptr<kit::Label> filmName_;
};

#pragma once

#include <memory>

#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"
#include "mall/MovieTrailerModel.h"

// One trailer row: the trailer's picture across the row with its title on a band at the bottom.
class MovieTrailerCell : public kit::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "MovieTrailerCell";

  MovieTrailerCell();
  void setMovieTrailerModel(std::shared_ptr<MovieTrailerModel> model);
  const std::shared_ptr<MovieTrailerModel>& movieTrailerModel() const { return model_; }
  const std::shared_ptr<kit::ImageView>& bgImageView() const { return bgImageView_; }
  const std::shared_ptr<kit::Label>& titleLabel() const { return titleLabel_; }
  void layoutSubviews() override;

 private:
  std::shared_ptr<MovieTrailerModel> model_;
  std::shared_ptr<kit::ImageView> bgImageView_;
  // Shades the foot of the picture so the white title reads over a light one.
  std::shared_ptr<kit::View> titleBand_;
  std::shared_ptr<kit::Label> titleLabel_;
};

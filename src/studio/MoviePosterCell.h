#pragma once

#include <functional>
#include <memory>

#include "kit/ui/ImageView.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "studio/JuZhao.h"

// A row of the still picker: one still, full width. A tap on the picture marks the row and
// reports it through `block`.
class MoviePosterCell : public kit::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "MoviePosterCell";
  static constexpr const char* kPlaceholderImage = "image_holder7";

  MoviePosterCell();

  // Registers the cell's nib for its identifier on the table (on every call) and dequeues one.
  static std::shared_ptr<MoviePosterCell> moviePosterCellWithTableView(kit::TableView& tableView);

  const std::shared_ptr<JuZhao>& jz() const { return jz_; }
  // Shows the still's picture, scaled to fill, the placeholder until it arrives.
  void setJz(std::shared_ptr<JuZhao> jz);
  const std::shared_ptr<kit::ImageView>& imgView() const { return imgView_; }
  const std::shared_ptr<kit::View>& bgView() const { return bgView_; }
  void setBlock(std::function<void(MoviePosterCell&)> block) { block_ = std::move(block); }

  // A tap recogniser on the picture whose action is tapClick.
  void addGesTure();
  // Shows the marking overlay, then calls the block.
  void tapClick();

  void layoutSubviews() override;

 private:
  std::shared_ptr<JuZhao> jz_;
  std::shared_ptr<kit::ImageView> imgView_;
  std::shared_ptr<kit::View> bgView_;
  std::function<void(MoviePosterCell&)> block_;
  bool tapAdded_ = false;
};

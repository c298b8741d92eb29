#include "content/MovieTrailerCell.h"

#include "kit/foundation/Log.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/WebImage.h"

MovieTrailerCell::MovieTrailerCell() : kit::TableViewCell(kit::TableViewCellStyle::Default, kIdentifier) {
  setSelectionStyle(kit::TableViewCellSelectionStyle::None);
  bgImageView_ = std::make_shared<kit::ImageView>();
  // The row is 165 high at every width, so its shape follows the phone's width while the picture
  // keeps the one it was made at: filled and cut at the edges, never stretched.
  bgImageView_->setContentMode(kit::ContentMode::AspectFill);
  bgImageView_->setClipsToBounds(true);
  contentView()->addSubview(bgImageView_);
  titleBand_ = std::make_shared<kit::View>();
  titleBand_->setBackgroundColor(kit::Color(0, 0, 0, 0.55));
  // Only shade: a tap on the title goes to the row as before.
  titleBand_->setUserInteractionEnabled(false);
  contentView()->addSubview(titleBand_);
  titleLabel_ = std::make_shared<kit::Label>();
  titleLabel_->setFont(kit::Font::systemFont(15));
  titleLabel_->setTextColor(kit::Color::white());
  contentView()->addSubview(titleLabel_);
}

void MovieTrailerCell::layoutSubviews() {
  kit::TableViewCell::layoutSubviews();
  const kit::Rect b = contentView()->bounds();
  bgImageView_->setFrame(kit::Rect(0, 0, b.width(), b.height() - 5));
  titleLabel_->setFrame(kit::Rect(10, b.height() - 35, b.width() - 20, 30));
  titleBand_->setFrame(kit::Rect(0, b.height() - 40, b.width(), 35));
}

void MovieTrailerCell::setMovieTrailerModel(std::shared_ptr<MovieTrailerModel> model) {
  model_ = std::move(model);
  if (!model_) return;
  kit::setImageWithURL(bgImageView_, model_->imageurl(), kit::NamedImage::named("image_holder7"));
  titleLabel_->setText(model_->name());
  kit::Log::line("image url " + model_->imageurl());
}

/*
 * Keeps two parallel lists in step, the chosen photos and their thumbnails: entry i of one belongs
 * to entry i of the other. An add appends to both and a delete erases from both, and each then
 * goes through resetContentView, which renumbers the thumbnails, slides them to their slots and
 * refreshes the counter. A tap on a thumbnail's badge comes back through responseToDelete, while
 * the start button hands the whole tray to its delegate.
 */
#include "studio/ImageAddPreView.h"

#include <algorithm>
#include <string>

#include "kit/graphics/Font.h"
#include "kit/media/AssetsLibrary.h"
#include "kit/ui/AlertView.h"
#include "ui/categories/UIButton+Help.h"
#include "ui/categories/UIColor+Help.h"
#include "ui/categories/UILabel+StringSize.h"

// The weak self pointer can be set only once a shared_ptr owns the tray, so not in the
// constructor. Without it the thumbnails would get an empty delegate and their delete badges would
// do nothing.
std::shared_ptr<ImageAddPreView> ImageAddPreView::create(const kit::Rect& frame) {
  auto tray = std::make_shared<ImageAddPreView>(frame);
  tray->self_ = tray;
  return tray;
}

ImageAddPreView::ImageAddPreView(const kit::Rect& frame) : kit::View(frame) { build(); }

void ImageAddPreView::build() {
  const double W = frame().width();
  imageassets_.clear();
  imageEditViewArray_.clear();
  setBackgroundColor(kit::Color(0.1, 0.1, 0.1, 1));

  // The frame is provisional: reselectNumFrame later replaces x and width, and keeps y 10 and
  // height 20.
  auto label = [&](const char* color, kit::TextAlignment alignment) {
    auto l = std::make_shared<kit::Label>(kit::Rect(10, 10, W - 100, 20));
    l->setFont(kit::Font::systemFont(13));
    l->setTextColor(Help::colorWithHexString(color));
    l->setTextAlignment(alignment);
    addSubview(l);
    return l;
  };
  selectBeforeLab_ = label("#c9c9c9", kit::TextAlignment::Left);
  selectBeforeLab_->setText("选择了");
  selectNumLab_ = label("#eb4d47", kit::TextAlignment::Center);
  selectafterLab_ = label("#c9c9c9", kit::TextAlignment::Right);
  selectafterLab_->setText("张照片");

  startPintuButton_ = std::make_shared<kit::Button>(kit::Rect(W - 54 - 5, 8, 54, 28));
  Help::setBackgroundColorNormal(*startPintuButton_, Help::colorWithHexString("#1fbba6"), Help::colorWithHexString("#03917e"));
  startPintuButton_->setTitle(std::string("card_riziv_start_pintu"));
  startPintuButton_->titleLabel()->setFont(kit::Font::systemFont(13));
  startPintuButton_->setCornerRadius(2);
  startPintuButton_->setClipsToBounds(true);
  startPintuButton_->addTarget([this](kit::Control&) { startPintuButtonAction(); }, kit::ControlEvents::TouchUpInside);
  addSubview(startPintuButton_);

  contentView_ = std::make_shared<kit::ScrollView>(kit::Rect(0, 44, W, kThumbSide));
  addSubview(contentView_);
  selectNumLab_->setText("0");
  reselectNumFrame();
}

// Lays the three counter labels end to end by their measured text widths, so it must run after
// each change of the number. With widths 39, 8 and 39 they start at x 10, 49 and 57.
void ImageAddPreView::reselectNumFrame() {
  const double W = frame().width();
  double x = selectBeforeLab_->frame().x();
  for (const auto& label : {selectBeforeLab_, selectNumLab_, selectafterLab_}) {
    const kit::Size text = StringSize::boundingRectWithSize(*label, {W, label->frame().height()});
    label->setFrame({x, label->frame().y(), std::min(text.width, W), label->frame().height()});
    x = label->frame().maxX();
  }
}

// Scrolls only when the row is wider than the visible part: four thumbnails need 4 * 90 + 5 = 365,
// so a tray 320 wide moves to offset 45.
void ImageAddPreView::scrollToEnd() {
  const double width = imageEditViewArray_.size() * kThumbStep + 5;
  if (contentView_->frame().width() < width)
    contentView_->setContentOffset({contentView_->contentSize().width - contentView_->frame().width(), 0}, true);
}

void ImageAddPreView::addImageWith(const kit::PhotoAsset& asset) {
  // With kMaxImages 5 the fifth photo still passes (4 > 4 is false); a sixth gets the alert and
  // changes nothing.
  if (imageassets_.size() > kMaxImages - 1) {
    auto alert = std::make_shared<kit::AlertView>("card_riziv_max_image_prompt", "card_riziv_max_image_prompttext",
                                                  std::weak_ptr<kit::AlertViewDelegate>(), std::nullopt,
                                                  std::vector<std::string>{"card_riziv_max_image_promptDetermine"});
    alert->show();
    return;
  }
  imageassets_.push_back(asset);
  const std::size_t n = imageassets_.size();
  selectNumLab_->setText(std::to_string(n));
  reselectNumFrame();
  scrollToEnd();
  // Starts one step to the right of its final slot, so that resetContentView slides it in: the
  // first thumbnail starts at x 95 and ends at 5.
  auto thumbnail = std::make_shared<ImageEditView>(kit::Rect(n * kThumbStep + 5, 0, kThumbSide, kThumbSide));
  thumbnail->setImageAsset(asset, static_cast<std::int64_t>(n - 1));
  thumbnail->setDeleteEdit(std::weak_ptr<ImageEditViewDelegate>(self_.lock()));
  imageEditViewArray_.push_back(thumbnail);
  contentView_->addSubview(thumbnail);
  resetContentView();
  // The offset is computed from the content size, which resetContentView has just widened for the
  // new thumbnail.
  scrollToEnd();
}

void ImageAddPreView::resetContentView() {
  for (std::size_t i = 0; i < imageEditViewArray_.size(); ++i) {
    auto& thumbnail = imageEditViewArray_[i];
    // The index must follow the position after a delete, because responseToDelete uses it to find
    // the photo in imageassets_.
    thumbnail->setIndex(static_cast<std::int64_t>(i));
    const kit::Rect target(i * kThumbStep + 5, 0, kThumbSide, kThumbSide);
    kit::View::animate(0.2, 0.1, kit::AnimationOptions::None, [thumbnail, target] { thumbnail->setFrame(target); });
  }
  contentView_->setContentSize({imageEditViewArray_.size() * kThumbStep + 5, contentView_->frame().height()});
  selectNumLab_->setText(std::to_string(imageEditViewArray_.size()));
  reselectNumFrame();
}

// Matches by asset URL and removes the first hit only, so a photo added twice keeps its other
// thumbnail.
void ImageAddPreView::deletePintuAction(const kit::PhotoAsset& asset) {
  const std::string url = kit::assetURL(asset);
  auto found = std::find_if(imageEditViewArray_.begin(), imageEditViewArray_.end(),
                            [&](const auto& view) { return kit::assetURL(view->asset()) == url; });
  if (found != imageEditViewArray_.end()) {
    responseToDelete(**found);
    return;
  }
  resetContentView();
}

void ImageAddPreView::responseToDelete(ImageEditView& view) {
  auto found = std::find_if(imageEditViewArray_.begin(), imageEditViewArray_.end(),
                            [&](const auto& v) { return v.get() == &view; });
  if (found == imageEditViewArray_.end()) return;
  // Read before resetContentView renumbers the row; it still names the photo that belongs to this
  // thumbnail.
  const std::int64_t index = view.index();
  auto keep = *found;  // the view answering this call stays alive through it
  keep->removeFromSuperview();
  imageEditViewArray_.erase(found);
  if (index >= 0 && static_cast<std::size_t>(index) < imageassets_.size())
    imageassets_.erase(imageassets_.begin() + index);
  resetContentView();
}

void ImageAddPreView::reMoveAllResource() {
  imageassets_.clear();
  imageEditViewArray_.clear();
  // Walks a copy of the subviews, since each removal changes the scroll view's own list.
  for (const auto& sub : std::vector<std::shared_ptr<kit::View>>(contentView_->subviews())) sub->removeFromSuperview();
  resetContentView();
}

void ImageAddPreView::startPintuButtonAction() {
  if (auto delegate = delegateSelectImage_.lock()) delegate->startPintuAction(*this);
}

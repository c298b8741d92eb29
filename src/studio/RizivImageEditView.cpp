/*
 * Shows one picture inside a shaped window of a scroll view, where it can be dragged, pinched and
 * tapped. An inner scroll view holds the image view, and both gesture recognizers sit on the image
 * view. Either image setter puts a picture in and then runs the shared layout, which masks the
 * cell to its area and refits both inner views to the current bounds. The same area decides which
 * touches the cell accepts, and a tap delegate hears of hit tests and taps.
 */
#include "studio/RizivImageEditView.h"

#include <cmath>
#include <sstream>

#include "kit/foundation/Log.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/PinchGestureRecognizer.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "kit/ui/WebImage.h"

namespace {

std::string describeImageView(const kit::ImageView& view) {
  std::ostringstream text;
  const kit::Rect f = view.frame();
  text << "<ImageView frame = (" << f.x() << " " << f.y() << "; " << f.width() << " " << f.height() << ")>";
  return text.str();
}

std::string describeImage(const kit::ImagePtr& image) {
  if (!image) return "(null)";
  std::ostringstream text;
  text << "<Image size {" << image->size().width << ", " << image->size().height << "}>";
  return text.str();
}

}  // namespace

RizivImageEditView::RizivImageEditView(const kit::Rect& frame) : kit::ScrollView(frame) {}

// Building the subviews needs a shared pointer to the cell, which does not exist inside the
// constructor, so setup runs here once the cell is owned.
std::shared_ptr<RizivImageEditView> RizivImageEditView::create(const kit::Rect& frame) {
  auto cell = std::make_shared<RizivImageEditView>(frame);
  cell->initImageView();
  return cell;
}

void RizivImageEditView::initImageView() {
  // A second run would stack another scroll view and another pair of recognizers on the cell.
  if (initialised_) return;
  initialised_ = true;
  setBackgroundColor(kit::Color::gray());
  auto self = std::static_pointer_cast<RizivImageEditView>(sharedView());
  contentView_ = std::make_shared<kit::ScrollView>(bounds());
  contentView_->setDelegate(std::weak_ptr<kit::ScrollViewDelegate>(self));
  contentView_->setShowsHorizontalScrollIndicator(false);
  contentView_->setShowsVerticalScrollIndicator(false);
  addSubview(contentView_);

  const double screenWidth = kit::Screen::main().bounds().width();
  imageview_ = std::make_shared<kit::ImageView>(bounds());
  imageview_->setFrame(kit::Rect(0, 0, 2.5 * screenWidth, 2.5 * screenWidth));
  imageview_->setUserInteractionEnabled(true);
  imageview_->setMultipleTouchEnabled(true);
  imageview_->setClipsToBounds(true);
  imageview_->setContentMode(kit::ContentMode::AspectFit);
  contentView_->addSubview(imageview_);

  // The cell owns the image view that holds the recognizers, so a strong capture would form a
  // cycle and keep the cell alive.
  std::weak_ptr<RizivImageEditView> weakSelf = self;
  auto pinch = std::make_shared<kit::PinchGestureRecognizer>();
  pinch->addTarget(weakSelf, [weakSelf](kit::GestureRecognizer& recognizer) {
    if (auto cell = weakSelf.lock()) cell->pinchView(recognizer);
  });
  pinch->setDelegate(std::weak_ptr<kit::GestureRecognizerDelegate>(self));
  imageview_->addGestureRecognizer(pinch);
  auto tap = std::make_shared<kit::TapGestureRecognizer>();
  tap->addTarget(weakSelf, [weakSelf](kit::GestureRecognizer& recognizer) {
    if (auto cell = weakSelf.lock()) cell->singleTap(recognizer);
  });
  imageview_->addGestureRecognizer(tap);
  setShowsHorizontalScrollIndicator(false);
  setShowsVerticalScrollIndicator(false);
}

void RizivImageEditView::layOutPicture(const kit::Image& /*picture*/, bool offsetFirst) {
  // The picture is shown whole (aspect fit) in the cell's rectangle and the window cut out of it;
  // a window that was never set masks everything away.
  setMaskPath(realCellArea_.value_or(kit::Path()));
  setNeedsLayout();

  const kit::Rect cellBounds(0, 0, bounds().width(), bounds().height());
  const double w = cellBounds.width(), h = cellBounds.height();
  if (offsetFirst) {
    contentView_->setContentOffset({0, 0});
    contentView_->setFrame(cellBounds);
  } else {
    contentView_->setFrame(cellBounds);
    contentView_->setContentOffset({0, 0});
  }
  contentView_->setContentSize({w, h});
  // Half a cell of inset on each side lets the picture be dragged until its edge reaches the
  // middle: a 200 by 100 cell gets 100 left and right, 50 above and below.
  contentView_->setContentInset({h / 2, w / 2, h / 2, w / 2});

  imageview_->setFrame(contentView_->bounds());
  imageview_->setCenter({w / 2, h / 2});
}

void RizivImageEditView::setImageViewData(kit::ImagePtr image) {
  // A picture handed over directly is newer than one still on its way from a URL: the late one
  // must not replace it.
  kit::cancelImageLoad(*imageview_);
  imageview_->setImage(image);
  // Clearing the picture leaves the mask and frames as they were.
  if (!image) return;
  layOutPicture(*image, true);
  kit::Log::line("---2---" + describeImageView(*imageview_));
  kit::Log::line("---2---" + describeImage(image));
}

void RizivImageEditView::setImageViewWithImageUrl(const std::string& url) {
  kit::setImageWithURL(imageview_, url, kit::NamedImage::named(kPlaceholderImage));
  // This may still be the placeholder. The layout depends on the cell's bounds alone, so a picture
  // of another size arriving later fits the same frame.
  const kit::ImagePtr picture = imageview_->image();
  if (!picture) return;
  layOutPicture(*picture, false);
  kit::Log::line("---1---" + describeImageView(*imageview_) + " " + describeImage(picture));
}

bool RizivImageEditView::pointInside(kit::Point point, const kit::Event*) const {
  if (auto delegate = tapDelegate_.lock()) delegate->tapWithEditView(const_cast<RizivImageEditView&>(*this));
  // Until an area is set, no point counts as inside and touches pass the cell by.
  return realCellArea_ && realCellArea_->contains(point);
}

void RizivImageEditView::pinchView(kit::GestureRecognizer& recognizer) {
  using State = kit::GestureRecognizer::State;
  if (recognizer.state() != State::Began && recognizer.state() != State::Changed) return;
  auto* pinch = dynamic_cast<kit::PinchGestureRecognizer*>(&recognizer);
  auto view = recognizer.view();
  if (!pinch || !view) return;
  const double scale = pinch->scale();
  // Fingers that meet report 0: a transform scaled by it could never be scaled back.
  if (!std::isfinite(scale) || scale <= 0) return;
  view->setTransform(view->transform().scaled(scale, scale));
  // The scale accumulates over the gesture, so it is reset once applied. Reports of 1.2 and then
  // 1.1 give 1.32 in total; without the reset the second would read 1.32 and multiply to about
  // 1.58.
  pinch->setScale(1);
}

void RizivImageEditView::singleTap(kit::GestureRecognizer& recognizer) {
  kit::Log::line("-----singleTap-----");
  if (auto delegate = tapDelegate_.lock()) delegate->rizivImageEditView(*this, recognizer);
}

/*
 * Keeps a label, an arrow and a spinner in step with a refresh state. The owning control calls
 * build() once, place() on layout and apply() after a state change; before build() the state and
 * titles are only stored, and build() then shows them.
 */
#include "kit/ui/RefreshStateViews.h"

#include <numbers>

#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/Label.h"
#include "kit/ui/RefreshArrowView.h"

namespace kit {

RefreshStateViews::RefreshStateViews(std::map<RefreshState, std::string> titles, bool arrowUpWhenReady)
    : titles_(std::move(titles)), arrowUpWhenReady_(arrowUpWhenReady) {}

void RefreshStateViews::build(View& control) {
  label_ = std::make_shared<Label>();
  label_->setFont(Font::boldSystemFont(14));
  label_->setTextColor(Color{0.35, 0.35, 0.35, 1});
  label_->setTextAlignment(TextAlignment::Center);
  arrow_ = std::make_shared<RefreshArrowView>();
  spinner_ = std::make_shared<ActivityIndicator>(ActivityIndicatorStyle::Gray);
  control.addSubview(label_);
  control.addSubview(arrow_);
  control.addSubview(spinner_);
  apply(state_);
}

void RefreshStateViews::place(const Rect& bounds) {
  if (!label_) return;
  label_->setFrame(bounds);
  // Left of the centred text, where a short title ends.
  const double x = bounds.width() / 2 - 100;
  // The arrow and spinner share this point, as apply() hides the arrow while busy. A width of 320
  // gives x = 60; a width of 200 would give 0, so 20 is used.
  const Point c{std::max(x, 20.0), bounds.height() / 2};
  arrow_->setBounds(Rect({0, 0}, arrow_->sizeThatFits({})));
  arrow_->setCenter(c);
  spinner_->setCenter(c);
}

void RefreshStateViews::apply(RefreshState state) {
  state_ = state;
  if (!label_) return;
  label_->setText(title(state));
  const bool busy = state == RefreshState::Refreshing || state == RefreshState::WillRefresh;
  if (busy) {
    spinner_->startAnimating();
  } else {
    spinner_->stopAnimating();
  }
  arrow_->setHidden(busy || state == RefreshState::NoMoreData);
  // With arrowUpWhenReady_ true only Pulling points up; with false Pulling points down and the
  // other states up.
  const bool up = (state == RefreshState::Pulling) == arrowUpWhenReady_;
  View::animate(0.25, [this, up] {
    arrow_->setTransform(up ? AffineTransform::rotation(std::numbers::pi) : AffineTransform::identity());
  });
}

void RefreshStateViews::setTitle(std::string title, RefreshState state) {
  // Adds the state if it had no title; the label changes at once only when that state is showing.
  titles_[state] = std::move(title);
  if (state == state_ && label_) label_->setText(titles_[state]);
}

std::string RefreshStateViews::title(RefreshState state) const {
  const auto it = titles_.find(state);
  return it == titles_.end() ? std::string() : it->second;
}

}  // namespace kit

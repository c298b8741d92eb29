#include "kit/ui/NavigationBar.h"

#include <algorithm>

#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationItem.h"

namespace kit {
namespace {

constexpr const char* kDefaultBackTitle = "返回";

}  // namespace

NavigationBar::NavigationBar() { setup(); }

NavigationBar::NavigationBar(const Rect& frame) : View(frame) { setup(); }

void NavigationBar::setup() {
  barTint_ = Color(0.97, 0.97, 0.97);
  background_ = std::make_shared<ImageView>();
  background_->setBackgroundColor(barTint_);
  background_->setContentMode(ContentMode::ScaleToFill);
  background_->setUserInteractionEnabled(false);
  addSubview(background_);
  titleLabel_ = std::make_shared<Label>();
  titleLabel_->setFont(Font::boldSystemFont(17));
  titleLabel_->setTextAlignment(TextAlignment::Center);
  titleLabel_->setTextColor(Color::black());
  backButton_ = Button::buttonWithType(ButtonType::System);
  backButton_->addTarget(
      [this](Control&) {
        if (backAction_) backAction_();
      },
      ControlEvents::TouchUpInside);
}

void NavigationBar::setBackgroundImage(ImagePtr image) {
  backgroundImage_ = std::move(image);
  background_->setImage(backgroundImage_);
  background_->setBackgroundColor(backgroundImage_ ? Color::clear() : barTint_);
}

void NavigationBar::setBarTintColor(Color color) {
  barTint_ = color;
  if (!backgroundImage_) background_->setBackgroundColor(barTint_);
}

void NavigationBar::setBackgroundExtension(double points) {
  extension_ = std::max(0.0, points);
  setNeedsLayout();
}

void NavigationBar::setTitleTextColor(Color color) { titleLabel_->setTextColor(color); }

void NavigationBar::setTitleFont(Font font) { titleLabel_->setFont(std::move(font)); }

void NavigationBar::setItems(std::shared_ptr<NavigationItem> top, std::shared_ptr<NavigationItem> back) {
  if (top_ && top_ != top) top_->setChangeHandler(nullptr);
  top_ = std::move(top);
  back_ = std::move(back);
  // The item may outlive the bar (a screen kept after its navigation controller went away).
  std::weak_ptr<Responder> weak = weak_from_this();
  if (top_) {
    top_->setChangeHandler([weak, this] {
      if (auto alive = weak.lock()) refresh();
    });
  }
  refresh();
}

std::shared_ptr<Button> NavigationBar::backButton() const {
  return backButton_->superviewPtr() == this ? backButton_ : nullptr;
}

void NavigationBar::detachShownViews() {
  for (const auto& view : shown_) {
    // A view the screen has since put elsewhere is no longer the bar's to remove.
    if (view->superviewPtr() == this) view->removeFromSuperview();
  }
  shown_.clear();
}

void NavigationBar::refresh() {
  detachShownViews();
  if (!top_) {
    setNeedsLayout();
    return;
  }
  auto show = [this](const std::shared_ptr<View>& view) {
    if (!view) return;
    addSubview(view);
    shown_.push_back(view);
  };
  if (top_->leftBarButtonItems().empty()) {
    if (back_ && !top_->hidesBackButton()) {
      const auto& previous = back_->title();
      backButton_->setTitle(previous && !previous->empty() ? *previous : std::string(kDefaultBackTitle));
      backButton_->sizeToFit();
      show(backButton_);
    }
  } else {
    for (const auto& item : top_->leftBarButtonItems()) {
      if (item) show(item->customView());
    }
  }
  for (const auto& item : top_->rightBarButtonItems()) {
    if (item) show(item->customView());
  }
  if (top_->titleView()) {
    show(top_->titleView());
  } else {
    titleLabel_->setText(top_->title().value_or(""));
    show(titleLabel_);
  }
  setNeedsLayout();
}

void NavigationBar::layoutSubviews() {
  const Rect b = bounds();
  background_->setFrame(Rect(0, -extension_, b.width(), b.height() + extension_));
  if (!top_) return;
  auto place = [&](View& view, double x) {
    const Size size = view.bounds().size;
    view.setFrame(Rect(x, (b.height() - size.height) / 2, size.width, size.height));
  };

  // A negative fixed space pulls the items next to it towards the bar's edge, up to the edge and
  // no further: what lay past it would be cut off, a button's title with it.
  double leftEnd = kMargin;
  if (backButton()) {
    place(*backButton_, leftEnd);
    leftEnd += backButton_->bounds().width();
  } else {
    for (const auto& item : top_->leftBarButtonItems()) {
      if (!item) continue;
      if (item->isFixedSpace()) {
        leftEnd += item->width();
      } else if (const auto& view = item->customView()) {
        leftEnd = std::max(leftEnd, 0.0);
        place(*view, leftEnd);
        leftEnd += view->bounds().width();
      }
    }
  }
  double rightStart = b.width() - kMargin;
  for (const auto& item : top_->rightBarButtonItems()) {
    if (!item) continue;
    if (item->isFixedSpace()) {
      rightStart -= item->width();
    } else if (const auto& view = item->customView()) {
      rightStart = std::min(rightStart, b.width()) - view->bounds().width();
      place(*view, rightStart);
    }
  }

  if (const auto& titleView = top_->titleView()) {
    // Centred on the bar, whatever its width; the screen chose its size.
    const Size size = titleView->bounds().size;
    titleView->setFrame(Rect((b.width() - size.width) / 2, (b.height() - size.height) / 2, size.width, size.height));
  } else {
    // The text gets the room between the sides, kept centred on the bar as long as it fits.
    const double side = std::max(leftEnd, b.width() - rightStart) + kMargin;
    const double width = std::max(0.0, b.width() - 2 * side);
    titleLabel_->setFrame(Rect(side, 0, width, b.height()));
  }
}

}  // namespace kit

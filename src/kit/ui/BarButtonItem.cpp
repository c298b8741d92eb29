/*
 * Builds bar entries through factories; a titled entry is just a custom view entry wrapped around
 * a system button.
 */
#include "kit/ui/BarButtonItem.h"

#include "kit/ui/Button.h"

namespace kit {

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view) {
  auto item = std::make_shared<BarButtonItem>();
  item->view_ = std::move(view);
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::fixedSpace(double width) {
  auto item = std::make_shared<BarButtonItem>();
  item->fixedSpace_ = true;
  item->width_ = width;
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(const std::string& title, std::function<void()> action) {
  auto button = Button::buttonWithType(ButtonType::System);
  button->setTitle(title);
  // Sized after the title is set, because the fitting size depends on the text.
  button->sizeToFit();
  // Without an action the button is still shown but gets no target.
  if (action) button->addTarget([action = std::move(action)](Control&) { action(); }, ControlEvents::TouchUpInside);
  return withCustomView(std::move(button));
}

}  // namespace kit

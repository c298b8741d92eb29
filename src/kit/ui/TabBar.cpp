/*
 * Shows one equal-width button per item and turns a tap into a selection plus a call to the
 * handler. setItems fills items_ and buttons_ in step, so one index addresses both, and tapped,
 * setSelectedIndex and layoutSubviews rely on that.
 */
#include "kit/ui/TabBar.h"

#include "kit/graphics/Color.h"
#include "kit/ui/Button.h"

namespace kit {

TabBar::TabBar(Rect frame) : View(frame) { setBackgroundColor(Color(0.97, 0.97, 0.97, 1)); }

void TabBar::setItems(std::vector<TabBarItem> items) {
  for (const auto& button : buttons_) button->removeFromSuperview();
  buttons_.clear();
  items_ = std::move(items);
  selected_ = -1;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setTitle(items_[i].title);
    button->setTitleColor(Color(0.57, 0.57, 0.57, 1));
    button->setTitleColor(Color(0, 0.48, 1, 1), ControlState::Selected);
    button->setTag(items_[i].tag);
    // Held weakly because the bar owns the button that owns this closure; a strong pointer would
    // form a cycle. While no shared_ptr owns the bar, the lock gives null and taps do nothing.
    std::weak_ptr<TabBar> weak = std::static_pointer_cast<TabBar>(weak_from_this().lock());
    button->addTarget(
        [weak, index = static_cast<int>(i)](Control&) {
          if (auto bar = weak.lock()) bar->tapped(index);
        },
        ControlEvents::TouchUpInside);
    addSubview(button);
    buttons_.push_back(std::move(button));
  }
  setNeedsLayout();
}

void TabBar::setSelectedIndex(int index) {
  if (index < -1 || index >= static_cast<int>(items_.size())) return;
  selected_ = index;
  // An index of -1 matches no button and so clears every highlight.
  for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setSelected(static_cast<int>(i) == index);
}

std::shared_ptr<Button> TabBar::buttonAtIndex(int index) const {
  if (index < 0 || index >= static_cast<int>(buttons_.size())) return nullptr;
  return buttons_[static_cast<std::size_t>(index)];
}

void TabBar::tapped(int index) {
  setSelectedIndex(index);
  // The item is copied: the handler may replace the items.
  if (handler_) handler_(TabBarItem(items_[static_cast<std::size_t>(index)]));
}

void TabBar::layoutSubviews() {
  View::layoutSubviews();
  if (buttons_.empty()) return;
  // Four buttons in a 320-wide bar get 80 each, the third starting at 160.
  const double width = bounds().width() / static_cast<double>(buttons_.size());
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i]->setFrame(Rect(static_cast<double>(i) * width, 0, width, bounds().height()));
  }
}

}  // namespace kit

/*
 * Stores each new value before calling the change handler, so a handler that reads the item back
 * sees the new state. The single-entry and single-view setters end in the list setters, so one
 * call gives one notice, even when the value is the same as before.
 */
#include "kit/ui/NavigationItem.h"

#include <utility>

namespace kit {

void NavigationItem::setTitle(std::optional<std::string> title) {
  title_ = std::move(title);
  changed();
}

void NavigationItem::setTitleView(std::shared_ptr<View> view) {
  titleView_ = std::move(view);
  changed();
}

void NavigationItem::setLeftBarButtonItems(Items items) {
  left_ = std::move(items);
  changed();
}

void NavigationItem::setRightBarButtonItems(Items items) {
  right_ = std::move(items);
  changed();
}

void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item) {
  // Null empties the side rather than listing a null entry, so the header's first-entry getter
  // then returns null.
  setLeftBarButtonItems(item ? Items{std::move(item)} : Items{});
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item) {
  setRightBarButtonItems(item ? Items{std::move(item)} : Items{});
}

void NavigationItem::setLeftView(std::shared_ptr<View> view) {
  setLeftBarButtonItem(view ? BarButtonItem::withCustomView(std::move(view)) : nullptr);
}

void NavigationItem::setRightView(std::shared_ptr<View> view) {
  setRightBarButtonItem(view ? BarButtonItem::withCustomView(std::move(view)) : nullptr);
}

void NavigationItem::setHidesBackButton(bool hides) {
  hidesBackButton_ = hides;
  changed();
}

}  // namespace kit

#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/View.h"

namespace kit {

class Button;

// One entry of a tab bar: a title and a tag the app chooses.
struct TabBarItem {
  std::string title;
  std::int64_t tag = 0;
};

// A bar of tabs along the bottom edge: one button per item, all the same width, the selected
// one highlighted. A tap selects its item and tells the selection handler. Main thread only.
class TabBar : public View {
 public:
  using SelectionHandler = std::function<void(const TabBarItem& item)>;
  static constexpr double kHeight = 49;

  explicit TabBar(Rect frame = {});

  const std::vector<TabBarItem>& items() const { return items_; }
  // Replaces the items; nothing is selected afterwards.
  void setItems(std::vector<TabBarItem> items);
  // The selected item's position (-1: none). Selecting from code tells nobody.
  int selectedIndex() const { return selected_; }
  void setSelectedIndex(int index);
  void setSelectionHandler(SelectionHandler handler) { handler_ = std::move(handler); }
  // The button that shows an item (null out of range).
  std::shared_ptr<Button> buttonAtIndex(int index) const;

  void layoutSubviews() override;

 private:
  void tapped(int index);

  std::vector<TabBarItem> items_;
  std::vector<std::shared_ptr<Button>> buttons_;
  int selected_ = -1;
  SelectionHandler handler_;
};

}  // namespace kit

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/SearchBar.h"
#include "kit/ui/Window.h"

namespace {

class SearchBarTest : public uitest::UiTest {};

struct SearchBarRecorder : kit::SearchBarDelegate {
  std::vector<std::string> events;
  void searchBarTextDidBeginEditing(kit::SearchBar&) override { events.push_back("begin"); }
  void searchBarTextDidChange(kit::SearchBar&, const std::string& text) override { events.push_back("change " + text); }
  void searchBarSearchButtonClicked(kit::SearchBar& bar) override { events.push_back("search " + bar.text()); }
  void searchBarCancelButtonClicked(kit::SearchBar&) override { events.push_back("cancel"); }
};

}  // namespace

TEST_F(SearchBarTest, TypingSearchKeyAndCancelReachTheDelegate) {
  auto bar = std::make_shared<kit::SearchBar>(kit::Rect(10, 100, 355, 44));
  auto recorder = std::make_shared<SearchBarRecorder>();
  bar->setDelegate(recorder);
  bar->setShowsCancelButton(true);
  window->addSubview(bar);
  bar->layoutIfNeeded();
  EXPECT_EQ(bar->searchField()->returnKeyType(), kit::ReturnKeyType::Search);
  const kit::Rect cancel = bar->cancelButton()->frame();
  EXPECT_EQ(cancel.maxX(), 355 - 4);
  EXPECT_LT(bar->searchField()->frame().maxX(), cancel.x() + 1);

  window->tap({100, 122});
  ASSERT_TRUE(bar->searchField()->isFirstResponder());
  kit::Keyboard::shared().insertText("夜");
  advance(0.1);
  kit::Keyboard::shared().pressReturn();
  window->tap(bar->cancelButton()->convertRect(bar->cancelButton()->bounds(), nullptr).center());
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"begin", "change 夜", "search 夜", "cancel"}));

  // Without the cancel button the field takes the whole width.
  bar->setShowsCancelButton(false);
  bar->layoutIfNeeded();
  EXPECT_TRUE(bar->cancelButton()->isHidden());
  EXPECT_EQ(bar->searchField()->frame().width(), 355 - 16);
}

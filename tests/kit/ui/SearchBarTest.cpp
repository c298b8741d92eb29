#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Renderer.h"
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

// A phone's search field shows a magnifier and starts its placeholder, its text and its caret
// after it, rather than flush against the field's left edge.
TEST_F(SearchBarTest, TheFieldShowsAMagnifierAndStartsItsTextAfterIt) {
  auto bar = std::make_shared<kit::SearchBar>(kit::Rect(10, 100, 355, 44));
  bar->setPlaceholder("搜  索");
  window->addSubview(bar);
  bar->layoutIfNeeded();
  const kit::Rect field = bar->searchField()->convertRect(bar->searchField()->bounds(), nullptr);

  // The columns of the field (in points from its left edge) that hold ink on its white.
  const auto inkColumns = [&] {
    constexpr double kScale = 2;
    const kit::ImagePtr shot = kit::renderToImage(*window, kScale);
    std::vector<int> columns;
    for (int x = static_cast<int>(field.x() * kScale); x < static_cast<int>(field.maxX() * kScale); ++x) {
      bool ink = false;
      // The rows clear of the field's rounded corners.
      for (int y = static_cast<int>((field.y() + 6) * kScale); y < static_cast<int>((field.maxY() - 6) * kScale); ++y) {
        ink = ink || shot->getPixel(x, y).r < 0.95;
      }
      if (ink) columns.push_back(static_cast<int>(x / kScale - field.x()));
    }
    return columns;
  };
  const double glyphEnd = kit::SearchBar::kGlyphInset + kit::SearchBar::kGlyphSize;
  const double textStart = glyphEnd + kit::SearchBar::kGlyphGap;
  for (const char* state : {"placeholder", "text"}) {
    SCOPED_TRACE(state);
    if (std::string(state) == "text") {
      window->tap(field.center());
      ASSERT_TRUE(bar->searchField()->isFirstResponder());
      kit::Keyboard::shared().insertText("夜");
      advance(0.1);
    }
    const std::vector<int> columns = inkColumns();
    ASSERT_FALSE(columns.empty());
    // The magnifier's ink first, inset from the edge, then a gap, then the text's.
    EXPECT_GE(columns.front(), kit::SearchBar::kGlyphInset - 1);
    EXPECT_LE(columns.front(), kit::SearchBar::kGlyphInset + 1);
    int glyphInk = 0, gapInk = 0, textInk = 0;
    for (int x : columns) {
      if (x < glyphEnd + 1) ++glyphInk;
      else if (x < textStart - 1) ++gapInk;
      else ++textInk;
    }
    EXPECT_GE(glyphInk, 8);
    EXPECT_EQ(gapInk, 0);
    EXPECT_GE(textInk, 8);
  }
}

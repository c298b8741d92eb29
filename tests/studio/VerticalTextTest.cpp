// Composed-character editing and the vertical text view built on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/graphics/Font.h"
#include "Harness.h"
#include "kit/ui/ViewController.h"
#include "studio/N5NVerticalTextView.h"
#include "studio/NSString+N5NComposedCharacter.h"

namespace {

namespace cc = N5NComposedCharacter;

// Regional indicator letters as UTF-8.
std::string flags(const std::string& letters) {
  std::string out;
  for (char letter : letters) {
    // Expects capital letters A to Z. Each one is an offset from the first regional indicator,
    // written as four UTF-8 bytes: J is offset 9, so 0x1F1EF, which becomes F0 9F 87 AF.
    const char32_t cp = 0x1F1E6 + static_cast<char32_t>(letter - 'A');
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

TEST(ComposedCharacterTest, LengthsIndexesAndRanges) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t length;
    std::size_t index;           // a composed index
    // Decomposed positions count UTF-16 units, not bytes: a regional letter takes two, so the JP
    // flag spans four units while counting as one composed character.
    std::size_t decomposed;      // where it maps to
    kit::TextRange range;        // a composed range
    kit::TextRange decomposedRange;
  };
  // Two regional letters join only when they form a flag; otherwise the first stands alone and
  // matching goes on from the next, which is how X, then US comes about. For CN between Chinese,
  // composed index 2 lies after one unit for the first character and four for the flag, hence 5.
  // An index equal to the length is valid and maps to the end of the text; one beyond it gives
  // kNotFound.
  const std::vector<Case> cases = {
      {"empty", "", 0, 0, 0, {0, 0}, {0, 0}},
      {"abc", "abc", 3, 1, 1, {1, 2}, {1, 2}},
      {"JP is a flag", flags("JP"), 1, 1, 4, {0, 1}, {0, 4}},
      {"CA is two letters", flags("CA"), 2, 1, 2, {1, 1}, {2, 2}},
      {"XUS is X, then US", flags("XUS"), 2, 1, 2, {1, 1}, {2, 4}},
      {"a lone letter before a", flags("J") + "a", 2, 1, 2, {1, 1}, {2, 1}},
      {"CN between Chinese", "中" + flags("CN") + "国", 3, 2, 5, {1, 2}, {1, 5}},
      {"emoji with a variation selector", "✈️a", 2, 1, 2, {0, 1}, {0, 2}},
      {"index beyond the end", "ab", 2, 3, cc::kNotFound, {3, 1}, {cc::kNotFound, 0}},
      // The end of a range past the text is cut at the end, not read from "not found".
      {"range running past the end", "abc", 3, 3, 3, {1, 9}, {1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cc::composedLength(c.text), c.length);
    EXPECT_EQ(cc::decomposedIndexFromComposedIndex(c.text, c.index), c.decomposed);
    EXPECT_EQ(cc::decomposedRangeFromComposedRange(c.text, c.range), c.decomposedRange);
  }
}

TEST(ComposedCharacterTest, EditsStayInsideTheText) {
  // One string runs through the whole test and is edited in place, so each expectation depends on
  // the edits before it.
  std::string text = "电" + flags("JP") + "影";
  cc::deleteCharactersInComposedRange(text, {1, 1});
  EXPECT_EQ(text, "电影") << "the whole flag goes";
  cc::insertStringAtComposedIndex(text, flags("US"), 1);
  EXPECT_EQ(text, "电" + flags("US") + "影");
  // The text holds three composed characters here, so of the hundred asked for only the last one
  // is replaced.
  cc::replaceCharactersInComposedRange(text, {2, 100}, "院");
  EXPECT_EQ(text, "电" + flags("US") + "院") << "a range past the end stops at the end";
  cc::replaceCharactersInComposedRange(text, {9, 1}, "x");
  EXPECT_EQ(text, "电" + flags("US") + "院") << "a range beyond the end changes nothing";
  EXPECT_EQ(cc::substringInComposedRange(text, {1, 1}), flags("US"));
}

class VerticalTextViewTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so no test sees another's App. The tests before
  // the caret one work on a view that is never added to a screen.
  testsupport::App app;
};

TEST_F(VerticalTextViewTest, TypingDeletingAndMarkedText) {
  auto view = N5NVerticalTextView::create({0, 0, 50, 100});
  EXPECT_FALSE(view->hasText());
  const kit::Rect emptyCaret = view->caretRectForPosition({0});
  EXPECT_NEAR(emptyCaret.maxX(), 50, 1e-6) << "the caret at the right edge";
  EXPECT_EQ(emptyCaret.y(), 0);

  // Deleting in an empty view has to leave both the text and the caret as they were.
  view->deleteBackward();
  EXPECT_EQ(view->text(), "");
  EXPECT_EQ(view->selectedRange(), (kit::TextRange{0, 0}));

  view->insertText("电影");
  EXPECT_TRUE(view->hasText());
  EXPECT_EQ(view->selectedRange(), (kit::TextRange{2, 0}));
  // One column of two characters at the right.
  const kit::Rect caret = view->caretRectForPosition({2});
  // Position 2 is after both characters: still in the right half of the 50-point view, but moved
  // down the column. One column fits, so the content stays as wide as the view.
  EXPECT_GT(caret.x(), 25);
  EXPECT_GT(caret.y(), 15);
  EXPECT_EQ(view->contentSize().width, 50);

  // The selection passed in is relative to the marked text: it starts at the caret, 2, and an
  // offset of 4 puts the new caret at 6.
  view->setMarkedText(std::string("dian"), {4, 0});
  EXPECT_EQ(view->text(), "电影dian");
  EXPECT_EQ(view->markedRange(), (kit::TextRange{2, 4}));
  EXPECT_EQ(view->selectedRange(), (kit::TextRange{6, 0}));
  // Inserting while text is marked replaces the marked part instead of following it, so "dian"
  // disappears and the caret lands at 2 + 1 = 3.
  view->insertText("院");
  EXPECT_EQ(view->text(), "电影院");
  EXPECT_EQ(view->selectedRange(), (kit::TextRange{3, 0}));
  EXPECT_EQ(view->markedRange().location, cc::kNotFound);

  view->setSelectedRange({0, 0});
  view->deleteBackward();
  EXPECT_EQ(view->text(), "电影院") << "nothing before the caret";
  view->setSelectedRange({3, 0});
  view->deleteBackward();
  EXPECT_EQ(view->text(), "电影");
  // The two ends may come in either order: 5 and 2 give a range starting at 2 with length 3. It
  // isn't cut to the text, which is two characters long here.
  EXPECT_EQ(view->textRangeFromPosition({5}, {2}).range, (kit::TextRange{2, 3}));
  // Stepping by an offset past the end gives no position, while the move by direction on the next
  // line stops at the end, 2.
  EXPECT_FALSE(view->positionFromPosition({2}, 1));
  EXPECT_EQ(view->positionFromPosition({1}, N5NVerticalTextView::TextLayoutDirection::Up, 5).index, 2u);
}

TEST_F(VerticalTextViewTest, TextLongerThanAColumnWidensTheContent) {
  auto view = N5NVerticalTextView::create({0, 0, 50, 100});
  view->setFont(kit::Font::systemFont(20));
  // The twenty Chinese characters alone need about 400 points of column at size 20, four times the
  // view's height, so the text wraps into more columns than 50 points can hold.
  view->setText(std::string(24, 'x') + "电影电影电影电影电影电影电影电影电影电影");
  EXPECT_GT(view->contentSize().width, 50);
  EXPECT_EQ(view->contentSize().height, 100);
  EXPECT_EQ(view->contentView()->frame().size, view->contentSize());
  // The content has to be wider than the view already; otherwise the extra column could fit inside
  // the view's width and the growth by one line height wouldn't show.
  const double wide = view->contentSize().width;
  view->setText(view->text() + "\n");
  EXPECT_NEAR(view->contentSize().width, wide + kit::Font::systemFont(20).lineHeight(), 1e-6)
      << "a closing line break adds a line";
}

TEST_F(VerticalTextViewTest, ANewTextPutsTheCaretAtItsEndSoTypingAndDeletingGoOn) {
  struct Case {
    const char* name;
    std::string typedBefore;  // leaves the caret at its end
    std::string newText;
    std::string afterTyping;  // once "好" is typed
    std::string afterDeleting;  // then two characters deleted
  };
  // The expected texts follow from the caret sitting at the end of the new text. In the longer
  // case six characters become seven with the typed one, and two deletions leave five. In the
  // emptied case the first deletion removes the typed character and the second finds nothing to
  // remove.
  const std::vector<Case> cases = {
      {"shorter than the caret's place", "电影院线", "电", "电好", ""},
      {"emptied", "电影", "", "好", ""},
      {"longer", "", "我们终将重逢", "我们终将重逢好", "我们终将重"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto view = N5NVerticalTextView::create({0, 0, 50, 100});
    view->insertText(c.typedBefore);
    // Leaves an unfinished marked text with the caret behind it. Setting a new text must drop
    // both: a kept marked range would make the next insertion replace characters instead of adding
    // one.
    view->setMarkedText(std::string("ha"), {2, 0});
    view->setText(c.newText);
    EXPECT_EQ(view->selectedRange(), (kit::TextRange{cc::composedLength(c.newText), 0}));
    EXPECT_EQ(view->markedRange().location, cc::kNotFound);
    view->insertText("好");
    EXPECT_EQ(view->text(), c.afterTyping);
    view->deleteBackward();
    view->deleteBackward();
    EXPECT_EQ(view->text(), c.afterDeleting);
  }
}

TEST_F(VerticalTextViewTest, TheFirstRectOfARangeIsItsPartOfTheFirstColumn) {
  auto view = N5NVerticalTextView::create({0, 0, 50, 100});
  view->setFont(kit::Font::systemFont(20));
  // A 100-point column holds fewer than six characters at size 20: two columns.
  view->setText("电影电影院线");
  // The range covers both columns, but the answer is limited to the part in the first one, which
  // makes it the measure of a full column for the checks below.
  const auto column = view->firstRectForRange({{0, 6}});
  const auto firstTwo = view->firstRectForRange({{0, 2}});
  // A single character in the second column; its height also serves as the unit for the
  // two-character check, so that check doesn't depend on the font's exact metrics.
  const auto second = view->firstRectForRange({{5, 1}});
  ASSERT_TRUE(column && firstTwo && second);
  const kit::Rect content = view->contentView()->frame();
  EXPECT_NEAR(column->maxX(), content.maxX(), 1) << "the first column is at the right";
  EXPECT_NEAR(column->y(), 0, 1);
  EXPECT_LE(column->maxY(), 100);
  EXPECT_GT(column->height(), 3 * 20 - 1) << "a whole column of several characters";
  EXPECT_EQ(firstTwo->x(), column->x());
  EXPECT_NEAR(firstTwo->height(), 2 * second->height(), 1) << "two characters of the column";
  EXPECT_LT(firstTwo->height(), column->height());
  EXPECT_LT(second->maxX(), column->x() + 1) << "the last character is in the next column, to the left";
  EXPECT_FALSE(view->firstRectForRange({{2, 0}})) << "an empty range";
  EXPECT_FALSE(view->firstRectForRange({{9, 1}})) << "beyond the text";
}

// Records what the view tells its input delegate, in order.
struct InputLog : N5NTextInputDelegate {
  std::vector<std::string> calls;
  void selectionWillChange(N5NVerticalTextView&) override { calls.push_back("selection will"); }
  void selectionDidChange(N5NVerticalTextView&) override { calls.push_back("selection did"); }
  // The text is read at the moment of the call, so a "will" entry must show the old text and a
  // "did" entry the new one. A notification sent on the wrong side of the change would show up in
  // the log.
  void textWillChange(N5NVerticalTextView& view) override { calls.push_back("text will " + view.text()); }
  void textDidChange(N5NVerticalTextView& view) override { calls.push_back("text did " + view.text()); }
};

TEST_F(VerticalTextViewTest, TheInputDelegateHearsOfEveryChangeAndTheTokenizerStepsByComposedCharacter) {
  auto view = N5NVerticalTextView::create({0, 0, 50, 100});
  auto log = std::make_shared<InputLog>();
  view->setInputDelegate(log);
  view->insertText("电影");
  view->setMarkedText(std::string("y"), {1, 0});
  view->deleteBackward();
  view->setSelectedTextRange({{0, 1}});
  view->setText("院");
  // Five operations give five will/did pairs. Changes to the text report only the text, even
  // though they move the caret as well; setting the selection reports only the selection.
  EXPECT_EQ(log->calls, (std::vector<std::string>{"text will ", "text did 电影", "text will 电影", "text did 电影y",
                                                  "text will 电影y", "text did 电影", "selection will",
                                                  "selection did", "text will 电影", "text did 院"}));

  // Composed positions are now 0 for the Chinese character, 1 for the CN flag, 2 for C and 3 for
  // A, with 4 as the end. The tokenizer works in these positions, and its flag argument is true
  // for a step forward.
  view->setText("中" + flags("CN") + flags("CA"));
  const auto& tokenizer = view->tokenizer();
  EXPECT_EQ(tokenizer.rangeEnclosingPosition({1}).range, (kit::TextRange{1, 1}));
  EXPECT_EQ(view->textInRange(tokenizer.rangeEnclosingPosition({1})), flags("CN")) << "the flag is one step";
  EXPECT_EQ(tokenizer.positionFromPosition({1}, true)->index, 2u);
  EXPECT_EQ(tokenizer.positionFromPosition({4}, true), std::nullopt) << "C, A: two steps, then the end";
  EXPECT_EQ(tokenizer.positionFromPosition({0}, false), std::nullopt);

  // Asking for another direction is accepted but must change neither the direction reported nor
  // the text.
  view->setBaseWritingDirection(N5NWritingDirection::LeftToRight, {{0, 4}});
  EXPECT_EQ(view->baseWritingDirectionForPosition({0}, N5NVerticalTextView::TextLayoutDirection::Up),
            N5NWritingDirection::RightToLeft)
      << "columns run right to left whatever is asked";
  EXPECT_EQ(view->text(), "中" + flags("CN") + flags("CA"));
}

}  // namespace

namespace {

// Where the screen shows the view's tint colour inside the view, in window points; empty when
// nowhere.
std::optional<kit::Rect> tintOnScreen(testsupport::App& app, const N5NVerticalTextView& view) {
  const auto screen = app.screenshot();
  const double scale = screen->scale();
  // The frame is in window points and the screenshot in pixels, so the scan multiplies by the
  // scale and the result divides by it again. The scan isn't clipped to the screenshot, so the
  // view should lie wholly on the screen.
  const kit::Rect frame = view.convertRect(view.bounds(), nullptr);
  const kit::Color tint = view.tintColor();
  // The limits start inverted so that the first matching pixel replaces them; maxX still at -1
  // after the scan means nothing matched.
  double minX = 1e9, minY = 1e9, maxX = -1, maxY = -1;
  for (int y = static_cast<int>(frame.y() * scale); y < static_cast<int>(frame.maxY() * scale); ++y) {
    for (int x = static_cast<int>(frame.x() * scale); x < static_cast<int>(frame.maxX() * scale); ++x) {
      const kit::Color c = screen->getPixel(x, y);
      // The differences of the three colour channels are added up, which lets slight blending
      // pass. Anything else in the tint colour inside the view would count as well, not just a
      // caret.
      if (std::abs(c.r - tint.r) + std::abs(c.g - tint.g) + std::abs(c.b - tint.b) > 0.1) continue;
      // The far edge of a pixel is one further on, so a single column still has width: at scale 2,
      // pixel 318 spans 159 to 159.5.
      minX = std::min(minX, x / scale), maxX = std::max(maxX, (x + 1) / scale);
      minY = std::min(minY, y / scale), maxY = std::max(maxY, (y + 1) / scale);
    }
  }
  if (maxX < 0) return std::nullopt;
  return kit::Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace

// Where typing goes shows as the horizontal text view shows it: a bar across the column, at the
// top of the first (right-hand) column in an empty view, below the last character typed after
// typing, and nowhere once the view no longer takes the keys.
TEST_F(VerticalTextViewTest, TheCaretShowsWhereTypingGoes) {
  auto screen = std::make_shared<kit::ViewController>();
  app.setRoot(screen);
  auto view = N5NVerticalTextView::create({100, 100, 60, 200});
  view->setFont(kit::Font::systemFont(20));
  view->setEditable(true);
  screen->view()->addSubview(view);
  app.advance(0.1);
  // The view is on the screen and editable but hasn't been tapped. This also shows that nothing
  // else in it has the tint colour, which the later checks rely on.
  EXPECT_FALSE(tintOnScreen(app, *view)) << "not editing: no caret";

  ASSERT_TRUE(app.tap(*view));
  app.advance(0.1);
  ASSERT_TRUE(view->isFirstResponder());
  const auto empty = tintOnScreen(app, *view);
  ASSERT_TRUE(empty) << "no caret in the empty view";
  const double lineHeight = view->font().lineHeight();
  // The view starts at 100 and is 60 wide, so its right edge is at 160 in the window.
  EXPECT_NEAR(empty->maxX(), 160, 1) << "the first column is the right-hand one";
  EXPECT_NEAR(empty->width(), lineHeight, 2) << "across the column";
  EXPECT_NEAR(empty->y(), 100, 1);
  EXPECT_LE(empty->height(), 2.5) << "a bar, not a block";

  app.type("电影");
  app.advance(0.1);
  const auto typed = tintOnScreen(app, *view);
  ASSERT_TRUE(typed);
  EXPECT_NEAR(typed->maxX(), 160, 1) << "still the first column";
  // The top of the bar must be past 130, one and a half characters of size 20 down the column, yet
  // less than three line heights down, so it can't sit between the two characters or drift far
  // below them.
  EXPECT_GT(typed->y(), 100 + 1.5 * 20) << "below two characters";
  EXPECT_LT(typed->y(), 100 + 3 * lineHeight);

  view->resignFirstResponder();
  app.advance(0.1);
  EXPECT_FALSE(tintOnScreen(app, *view)) << "the caret goes with the keys";
}

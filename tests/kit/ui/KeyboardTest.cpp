/*
 * Checks how editing focus, the on-screen keyboard and typed text work together. Focusing a text
 * input brings the keyboard up and losing focus takes it down; the fixture records the
 * notifications posted on the way, and the tests compare them in order. The "will" notifications
 * come at once, while the "did" ones need the test clock to advance past the animation, so tests
 * move the clock and clear the record between steps. Typed text goes through the shared keyboard
 * to the first responder, whose delegate can refuse a change. Ranges are counted in UTF-16 units
 * although the strings are UTF-8, and the last test checks that conversion by itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/TextField.h"
#include "kit/ui/TextRange.h"
#include "kit/ui/TextView.h"

using kit::Keyboard;
using kit::Rect;
using kit::TextField;
using kit::TextRange;

namespace {

// The parts of a keyboard notification the tests compare, copied out so that they can be read
// after the notification has been delivered. A missing frame or duration leaves the default value.
struct Posted {
  std::string name;
  Rect endFrame;
  double duration = 0;
};

// Limits the text to `limit` UTF-16 units and remembers every question.
struct LimitDelegate : kit::TextFieldDelegate {
  // Four units leave room for "ab" and one emoji, but for nothing after them.
  std::size_t limit = 4;
  bool allowBegin = true, allowEnd = true;
  std::vector<std::pair<TextRange, std::string>> asked;
  std::vector<std::string> calls;
  bool textFieldShouldBeginEditing(TextField&) override { return allowBegin; }
  void textFieldDidBeginEditing(TextField&) override { calls.push_back("didBegin"); }
  bool textFieldShouldEndEditing(TextField&) override { return allowEnd; }
  void textFieldDidEndEditing(TextField&) override { calls.push_back("didEnd"); }
  bool textField(TextField& field, TextRange range, const std::string& replacement) override {
    // Recorded before the decision, so refused changes appear in the list too.
    asked.emplace_back(range, replacement);
    // The length the text would have after the change. With "ab" and an emoji in the field,
    // inserting "c" gives 4 - 0 + 1 = 5, which is over the limit of 4. The removed range lies
    // within the text, so the unsigned subtraction does not wrap.
    const std::size_t after = kit::utf16::length(field.text()) - range.length + kit::utf16::length(replacement);
    return after <= limit;
  }
};

class KeyboardTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    // The base class goes first, because the field is added to its window below.
    UiTest::SetUp();
    for (const char* name : {kit::kKeyboardWillShowNotification, kit::kKeyboardDidShowNotification,
                             kit::kKeyboardWillHideNotification, kit::kKeyboardDidHideNotification}) {
      kit::NotificationCenter::defaultCenter().addObserver(name, [this](const kit::Notification& n) {
        Posted p;
        p.name = n.name;
        if (auto* r = n.get<Rect>(kit::kKeyboardFrameEndUserInfoKey)) p.endFrame = *r;
        if (auto* d = n.get<double>(kit::kKeyboardAnimationDurationUserInfoKey)) p.duration = *d;
        posted.push_back(p);
      });
    }
    field = std::make_shared<TextField>(Rect(20, 100, 300, 40));
    window->addSubview(field);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& p : posted) out.push_back(p.name);
    return out;
  }
  std::vector<Posted> posted;
  std::shared_ptr<TextField> field;
};

}  // namespace

TEST_F(KeyboardTest, FocusPostsShowAndHideWithTheKeyboardFrame) {
  ASSERT_TRUE(field->becomeFirstResponder());
  EXPECT_TRUE(field->isEditing());
  EXPECT_TRUE(Keyboard::shared().isVisible());
  // Only the "will" notification has arrived, as the clock has not moved yet.
  ASSERT_EQ(names(), std::vector<std::string>{"UIKeyboardWillShowNotification"});
  // The keyboard sits at the bottom of the 667 point high screen: 667 - 216 = 451.
  EXPECT_EQ(posted[0].endFrame, Rect(0, 451, 375, 216));
  EXPECT_DOUBLE_EQ(posted[0].duration, 0.25);
  advance(0.25);
  EXPECT_EQ(names().back(), "UIKeyboardDidShowNotification");
  EXPECT_EQ(posted.back().endFrame, Rect(0, 451, 375, 216));

  posted.clear();
  ASSERT_TRUE(field->resignFirstResponder());
  advance(0.25);
  EXPECT_EQ(names(), (std::vector<std::string>{"UIKeyboardWillHideNotification", "UIKeyboardDidHideNotification"}));
  EXPECT_FALSE(Keyboard::shared().isVisible());

  // Another screen size moves the keyboard with it.
  kit::Screen::main().setSize({320, 568});
  posted.clear();
  field->becomeFirstResponder();
  // The height stays 216, so on a 568 point high screen the top is at 568 - 216 = 352, and the
  // width follows the screen.
  EXPECT_EQ(posted[0].endFrame, Rect(0, 352, 320, 216));
}

TEST_F(KeyboardTest, MovingBetweenFieldsKeepsTheKeyboardUp) {
  auto other = std::make_shared<TextField>(Rect(20, 200, 300, 40));
  window->addSubview(other);
  field->becomeFirstResponder();
  advance(1);
  posted.clear();
  window->tap({100, 220});  // a tap focuses the other field
  advance(1);
  EXPECT_TRUE(other->isFirstResponder());
  EXPECT_FALSE(field->isEditing());
  // Focus passes from one field to the other without a hide in between; the keyboard only
  // announces itself again.
  EXPECT_EQ(names(), (std::vector<std::string>{"UIKeyboardWillShowNotification", "UIKeyboardDidShowNotification"}));

  // Leaving the window ends editing, and the keyboard goes.
  posted.clear();
  other->removeFromSuperview();
  EXPECT_FALSE(other->isFirstResponder());
  // The clock has not moved since the removal, so the "did hide" notification is not due yet.
  EXPECT_EQ(names(), std::vector<std::string>{"UIKeyboardWillHideNotification"});
}

TEST_F(KeyboardTest, TypedTextReachesTheFirstResponderWithEditingEvents) {
  std::vector<std::string> events;
  const std::vector<std::pair<kit::ControlEvents, const char*>> watched = {
      {kit::ControlEvents::EditingDidBegin, "begin"},
      {kit::ControlEvents::EditingChanged, "changed"},
      {kit::ControlEvents::EditingDidEnd, "end"},
      {kit::ControlEvents::EditingDidEndOnExit, "exit"}};
  for (const auto& [e, name] : watched) {
    // The name is copied into each handler, so that one handler body can serve all four events.
    field->addTarget([&events, n = std::string(name)](kit::Control&) { events.push_back(n); }, e);
  }
  int changeNotes = 0;
  kit::NotificationCenter::defaultCenter().addObserver(kit::kTextFieldTextDidChangeNotification,
                                                       [&](const kit::Notification&) { ++changeNotes; });

  Keyboard::shared().insertText("ignored");  // nobody is editing
  EXPECT_EQ(field->text(), "");
  field->becomeFirstResponder();
  Keyboard::shared().insertText("he");
  Keyboard::shared().insertText("llo");
  Keyboard::shared().deleteBackward();
  EXPECT_EQ(field->text(), "hell");
  EXPECT_EQ(field->selectedRange(), (TextRange{4, 0}));
  // Selects "ell" in "hell", so typing "i" leaves "hi".
  field->setSelectedRange({1, 3});  // typing replaces the selection
  Keyboard::shared().insertText("i");
  EXPECT_EQ(field->text(), "hi");
  Keyboard::shared().pressReturn();  // someone listens for "exit": the field resigns
  EXPECT_FALSE(field->isFirstResponder());
  // Four changes: "he", "llo", the deletion and the "i". The text typed before the field had focus
  // adds none, and "exit" comes before "end".
  EXPECT_EQ(events, (std::vector<std::string>{"begin", "changed", "changed", "changed", "changed", "exit", "end"}));
  EXPECT_EQ(changeNotes, 4);

  field->setText("set in code");  // no events for text set in code
  EXPECT_EQ(events.size(), 7u);
}

TEST_F(KeyboardTest, DelegateVetoesChangesByUtf16Range) {
  auto delegate = std::make_shared<LimitDelegate>();
  field->setDelegate(delegate);
  field->becomeFirstResponder();
  Keyboard::shared().insertText("ab");
  Keyboard::shared().insertText("\xF0\x9F\x98\x80");  // an emoji: two UTF-16 units
  Keyboard::shared().insertText("c");                 // would make five
  EXPECT_EQ(field->text(), "ab\xF0\x9F\x98\x80");
  ASSERT_EQ(delegate->asked.size(), 3u);
  // An insertion is asked about as an empty range at the caret. The emoji moves the caret from 2
  // to 4, as the next question shows.
  EXPECT_EQ(delegate->asked[1].first, (TextRange{2, 0}));
  EXPECT_EQ(delegate->asked[2].first, (TextRange{4, 0}));

  Keyboard::shared().deleteBackward();  // the whole emoji goes
  // The deletion covers both units of the emoji, from 2 to 4, so half a surrogate pair is never
  // left behind.
  EXPECT_EQ(delegate->asked.back().first, (TextRange{2, 2}));
  EXPECT_EQ(delegate->asked.back().second, "");
  EXPECT_EQ(field->text(), "ab");

  // One accented letter written as two code points is deleted as one character.
  field->setText("e\xCC\x81");
  Keyboard::shared().deleteBackward();
  // The letter e and its combining accent are one unit each, so one deletion asks for two units
  // starting at 0.
  EXPECT_EQ(delegate->asked.back().first, (TextRange{0, 2}));
  EXPECT_EQ(field->text(), "");
  Keyboard::shared().deleteBackward();  // nothing left: nothing asked
  EXPECT_EQ(delegate->asked.back().first, (TextRange{0, 2}));
}

TEST_F(KeyboardTest, DelegateCanRefuseToStartOrToEndEditing) {
  auto delegate = std::make_shared<LimitDelegate>();
  field->setDelegate(delegate);
  delegate->allowBegin = false;
  EXPECT_FALSE(field->becomeFirstResponder());
  // The delegate is asked before anything is announced, so a refusal leaves no trace in the
  // notifications.
  EXPECT_TRUE(posted.empty());
  delegate->allowBegin = true;
  EXPECT_TRUE(field->becomeFirstResponder());
  delegate->allowEnd = false;
  EXPECT_FALSE(field->resignFirstResponder());
  EXPECT_TRUE(field->isFirstResponder());
  // Without force the window respects the delegate's refusal; with force it overrides it, and
  // didEnd is still called.
  EXPECT_FALSE(window->endEditing(false));
  EXPECT_TRUE(window->endEditing(true));  // forced
  EXPECT_FALSE(field->isFirstResponder());
  // One entry each: the refused attempts to begin and to end report nothing.
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"didBegin", "didEnd"}));
  EXPECT_EQ(names().back(), "UIKeyboardWillHideNotification");
}

TEST_F(KeyboardTest, SecureEntryShowsBullets) {
  field->setSecureTextEntry(true);
  field->becomeFirstResponder();
  Keyboard::shared().insertText("pa\xE5\xAF\x86");
  EXPECT_EQ(field->text(), "pa\xE5\xAF\x86");
  // Three bullets, one for each character: the text is five bytes long, but its last three bytes
  // form a single character.
  EXPECT_EQ(field->displayedText(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
}

TEST_F(KeyboardTest, TextViewTypesLinesAndAsksItsDelegate) {
  struct NoNewlines : kit::TextViewDelegate {
    int changes = 0;
    bool textView(kit::TextView& view, TextRange, const std::string& text) override {
      if (text == "\n") {
        // Focus is given up in the middle of handling the key press, so the view has to cope with
        // resigning before the answer is returned.
        view.resignFirstResponder();  // return ends editing instead
        return false;
      }
      return true;
    }
    void textViewDidChange(kit::TextView&) override { ++changes; }
  };
  auto view = std::make_shared<kit::TextView>(Rect(0, 300, 200, 100));
  window->addSubview(view);
  window->tap({100, 350});
  ASSERT_TRUE(view->isFirstResponder());
  Keyboard::shared().insertText("one");
  Keyboard::shared().pressReturn();
  Keyboard::shared().insertText("two");
  // With no delegate set, return simply inserts a line break.
  EXPECT_EQ(view->text(), "one\ntwo");

  auto delegate = std::make_shared<NoNewlines>();
  view->setDelegate(delegate);
  Keyboard::shared().insertText("!");
  Keyboard::shared().pressReturn();
  EXPECT_EQ(view->text(), "one\ntwo!");
  // Only the "!" counts as a change; the refused line break does not.
  EXPECT_EQ(delegate->changes, 1);
  EXPECT_FALSE(view->isFirstResponder());
  EXPECT_FALSE(Keyboard::shared().isVisible());

  // Long text grows the content and scrolls to follow the caret.
  view->becomeFirstResponder();
  // 20 times 19 characters, far more than fits in a view of 200 by 100 points. The delegate is
  // still set but lets this text through.
  for (int i = 0; i < 20; ++i) Keyboard::shared().insertText("more words to wrap ");
  EXPECT_GT(view->contentSize().height, 100);
  EXPECT_EQ(view->contentOffset(), view->maximumContentOffset());
}

TEST(Utf16Text, LengthsAndOffsets) {
  // In bytes the characters take 1, 3, 4 and 1, nine in all; in UTF-16 units they take 1, 1, 2 and
  // 1, five in all.
  const std::string text = "a\xE4\xB8\xAD\xF0\x9F\x98\x80z";  // a, 中, 😀, z
  EXPECT_EQ(kit::utf16::length(text), 5u);
  EXPECT_EQ(kit::utf16::toUtf8Offset(text, 2), 4u);
  EXPECT_EQ(kit::utf16::toUtf8Offset(text, 3), 4u);  // inside the pair: its start
  EXPECT_EQ(kit::utf16::toUtf8Offset(text, 4), 8u);
  // An offset past the end is cut to the end of the text.
  EXPECT_EQ(kit::utf16::toUtf8Offset(text, 99), text.size());
  EXPECT_EQ(kit::utf16::toUtf16Offset(text, 8), 4u);
  // Units 1 to 3 are the Chinese character and both halves of the emoji.
  EXPECT_EQ(kit::utf16::replace(text, {1, 3}, "-"), "a-z");
  // Only one unit is left after offset 4, so the length of 50 is cut and just the "z" goes.
  EXPECT_EQ(kit::utf16::replace(text, {4, 50}, ""), "a\xE4\xB8\xAD\xF0\x9F\x98\x80");
  EXPECT_EQ(kit::utf16::characterCount(text), 4u);
  // Broken bytes still count, one unit each.
  EXPECT_EQ(kit::utf16::length("\xFF\xC3"), 2u);
  EXPECT_EQ(kit::utf16::characterBefore("\xFF\xC3", 2).length, 1u);
}

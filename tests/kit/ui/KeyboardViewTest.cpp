#include "kit/ui/KeyboardView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Renderer.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Window.h"

namespace {

class KeyboardViewTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window->setBackgroundColor(kit::Color::fromHex("3366cc"));
    field = std::make_shared<kit::TextField>(kit::Rect(20, 100, 335, 40));
    field->setBackgroundColor(kit::Color::white());
    field->setDelegate(returns);
    window->addSubview(field);
  }

  // The colour a person sees at a point of the window.
  kit::Color seen(kit::Point p) {
    const kit::ImagePtr shot = kit::renderToImage(*window, 2);
    return shot->getPixel(static_cast<int>(p.x * 2), static_cast<int>(p.y * 2));
  }

  // Taps the middle of the key that shows `label`, where the window shows it.
  void tapKey(const std::string& label) {
    auto keys = kit::Keyboard::shared().view();
    ASSERT_TRUE(keys) << "no keys on screen";
    for (const auto& key : keys->keys()) {
      if (key.label != label) continue;
      window->tap(keys->convertPoint(key.frame.center(), nullptr));
      return;
    }
    FAIL() << "no key \"" << label << "\"";
  }

  struct Returns : kit::TextFieldDelegate {
    int count = 0;
    bool textFieldShouldReturn(kit::TextField&) override {
      ++count;
      return false;
    }
  };
  std::shared_ptr<Returns> returns = std::make_shared<Returns>();
  std::shared_ptr<kit::TextField> field;
};

bool looksLike(kit::Color a, kit::Color b) {
  return std::abs(a.r - b.r) < 0.02 && std::abs(a.g - b.g) < 0.02 && std::abs(a.b - b.b) < 0.02;
}

}  // namespace

// The keys a phone would show lie in the window where the keyboard says it is, while the field
// edits, and go once it stops: the screen's room-making moves look as they would on a phone.
TEST_F(KeyboardViewTest, ShowsTheKeysWhereTheKeyboardIsWhileAFieldEdits) {
  const kit::Rect frame = kit::Keyboard::shared().frame();
  const kit::Point tray{frame.x() + 2, frame.maxY() - 2};  // the tray's edge, between keys
  const kit::Color background = kit::Color::fromHex("3366cc");
  EXPECT_TRUE(looksLike(seen(tray), background));

  field->becomeFirstResponder();
  advance(kit::Keyboard::kAnimationDuration + 0.05);
  auto keys = kit::Keyboard::shared().view();
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->window(), window.get());
  EXPECT_EQ(keys->convertRect(keys->bounds(), nullptr), frame);
  EXPECT_TRUE(looksLike(seen(tray), kit::Color::fromHex("d1d4d9")));
  // A letter key: white, with dark ink of its letter in the middle.
  for (const auto& key : keys->keys()) {
    if (key.label != "g") continue;
    const kit::Rect onScreen = keys->convertRect(key.frame, nullptr);
    EXPECT_TRUE(looksLike(seen({onScreen.x() + 2, onScreen.y() + 2}), kit::Color::white()));
    const kit::ImagePtr shot = kit::renderToImage(*window, 2);
    int ink = 0;
    for (int y = static_cast<int>(onScreen.y() * 2); y < static_cast<int>(onScreen.maxY() * 2); ++y) {
      for (int x = static_cast<int>(onScreen.x() * 2); x < static_cast<int>(onScreen.maxX() * 2); ++x) {
        ink += shot->getPixel(x, y).r < 0.4;
      }
    }
    EXPECT_GT(ink, 20);
  }

  field->resignFirstResponder();
  advance(kit::Keyboard::kAnimationDuration + 0.05);
  EXPECT_FALSE(kit::Keyboard::shared().view());
  EXPECT_TRUE(looksLike(seen(tray), background));
}

TEST_F(KeyboardViewTest, TappedKeysTypeIntoTheField) {
  struct Case {
    kit::KeyboardType type;
    std::vector<std::string> keys;
    std::string typed;
    int returns;
  };
  const std::vector<Case> cases = {
      {kit::KeyboardType::Default, {"h", "i", "⇧", "J", "space", "⌫", "⌫", "123", "7", "?", "ABC", "k", "return"}, "hi7?k", 1},
      {kit::KeyboardType::NumberPad, {"1", "3", "⌫", "8", "0"}, "180", 0},
      {kit::KeyboardType::PhonePad, {"1", "3", "8"}, "138", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    field->setText("");
    field->setKeyboardType(c.type);
    returns->count = 0;
    field->becomeFirstResponder();
    advance(kit::Keyboard::kAnimationDuration + 0.05);
    for (const auto& key : c.keys) {
      tapKey(key);
      advance(0.05);
    }
    EXPECT_EQ(field->text(), c.typed);
    EXPECT_EQ(returns->count, c.returns);
    EXPECT_TRUE(field->isFirstResponder()) << "a key takes no focus from the field";
    field->resignFirstResponder();
    advance(kit::Keyboard::kAnimationDuration + 0.05);
  }
}

/*
 * Checks helpers that dress a button with colours, titles, pictures and a tap action, reading the
 * result back per control state. The first tests need no files. The later ones use a fixture that
 * writes small PNG files to a temporary folder and points FILMFRAME_RESOURCES at it, so that image
 * names resolve there. Actions are fired by sending TouchUpInside directly, without a window or a
 * real touch.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "kit/graphics/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "ui/categories/UIButton+Help.h"

namespace {

using kit::Color;
using kit::ControlState;
using kit::Rect;

// Pixels are written as 0xAARRGGBB, so opaque red is 0xffff0000. The picture is 8 pixels wide even
// for an 80 point button, and (4, 4) lies well inside it. A failed ASSERT leaves this helper but
// not the calling test.
void expectPlain(const kit::ImagePtr& image, std::uint32_t pixel) {
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 8);
  EXPECT_EQ(image->pixel(4, 4), pixel);
}

TEST(UIButtonHelpTest, PlainColourBackgroundsPerState) {
  kit::Button button(Rect(0, 0, 80, 30));
  Help::setBackgroundColorNormal(button, Color::red(), Color::blue());
  expectPlain(button.backgroundImageForState(ControlState::Normal), 0xffff0000u);
  expectPlain(button.backgroundImageForState(ControlState::Highlighted), 0xff0000ffu);
}

TEST(UIButtonHelpTest, MissingTitleColoursAreWhite) {
  kit::Button button;
  Help::buttonWithNormalTitleColor(button, std::nullopt, std::nullopt);
  EXPECT_EQ(button.titleColorForState(ControlState::Normal), Color::white());
  EXPECT_EQ(button.titleColorForState(ControlState::Highlighted), Color::white());
  // The second call on the same button shows that white is filled in per colour: the normal title
  // turns red while the missing highlighted one is still white.
  Help::buttonWithNormalTitleColor(button, Color::red(), std::nullopt);
  EXPECT_EQ(button.titleColorForState(ControlState::Normal), Color::red());
  EXPECT_EQ(button.titleColorForState(ControlState::Highlighted), Color::white());
}

TEST(UIButtonHelpTest, TitleButtonWithAndWithoutColours) {
  int taps = 0;
  auto button = Help::buttonWithTitle("确定", Color::red(), Color::green(), [&](kit::Control&) { ++taps; });
  EXPECT_EQ(button->buttonType(), kit::ButtonType::Custom);
  EXPECT_EQ(button->titleForState(ControlState::Normal), "确定");
  EXPECT_EQ(button->titleForState(ControlState::Highlighted), "确定");
  // The one title colour passed in also serves the highlighted state.
  EXPECT_EQ(button->titleColorForState(ControlState::Highlighted), Color::red());
  EXPECT_EQ(button->backgroundColor(), Color::green());
  ASSERT_TRUE(button->backgroundImageForState(ControlState::Highlighted));
  // Opaque with red 0, green 0x7a = 122 and blue 255. Neither colour passed in gives this, so the
  // highlighted background is the helper's own choice.
  EXPECT_EQ(button->backgroundImageForState(ControlState::Highlighted)->pixel(1, 1), 0xff007affu);
  button->sendActionsForControlEvents(kit::ControlEvents::TouchUpInside);
  EXPECT_EQ(taps, 1);

  // An empty action is accepted, and without a colour the background stays that of an untouched
  // button.
  auto bare = Help::buttonWithTitle("取消", std::nullopt, std::nullopt, {});
  EXPECT_FALSE(bare->titleColorForState(ControlState::Normal) == Color::red());
  EXPECT_EQ(bare->backgroundColor(), kit::Button().backgroundColor());
}

// Resource pictures in a folder of their own for the image-name set-ups.
class UIButtonHelpImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    dir = std::filesystem::temp_directory_path() / ("ff-button-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "images");
    const char* old = std::getenv("FILMFRAME_RESOURCES");
    hadOld = old != nullptr;
    // The value is copied because setenv may invalidate the pointer that getenv returned. The
    // separate flag tells a variable that was unset from one that was set but empty, so TearDown
    // can restore either.
    if (old) saved = old;
    ::setenv("FILMFRAME_RESOURCES", dir.c_str(), 1);
    // At scale 1 a point is a pixel, so the tests can compare pixel sizes with button sizes
    // directly.
    kit::Screen::main().setScale(1);
    write("bg.png", Color::red(), 40, 40);
    write("bg_on.png", Color::blue(), 40, 40);
    write("badge.png", Color::green(), 10, 6);
  }
  void TearDown() override {
    if (hadOld) {
      ::setenv("FILMFRAME_RESOURCES", saved.c_str(), 1);
    } else {
      ::unsetenv("FILMFRAME_RESOURCES");
    }
    kit::Screen::main().reset();
    std::filesystem::remove_all(dir);
  }
  void write(const std::string& name, Color color, double w, double h) {
    // The images folder must exist by now, which is why SetUp creates it before the first write.
    // The last argument to blank gives the picture scale 1, so a size of 40 by 40 yields 40 by 40
    // pixels.
    ASSERT_TRUE(kit::Image::blank({w, h}, color, 1)->writePNG((dir / "images" / name).string()));
  }

  std::filesystem::path dir;
  std::string saved;
  bool hadOld = false;
};

TEST_F(UIButtonHelpImageTest, StretchedBackgroundsLayerTitleAndAction) {
  kit::Button button(Rect(100, 200, 120, 44));
  int taps = 0;
  Help::buttonWithNormalImageName(button, "bg.png", "bg_on.png", {}, "badge.png", "开始", 0,
                                  [&](kit::Control&) { ++taps; });
  // The source is 40 by 40, so 120 by 44 shows that it was resized to the button's frame. The
  // pixel at (60, 22) is the middle of the result.
  const auto normal = button.backgroundImageForState(ControlState::Normal);
  ASSERT_TRUE(normal);
  EXPECT_EQ(normal->pixelWidth(), 120) << "stretched to the button";
  EXPECT_EQ(normal->pixelHeight(), 44);
  EXPECT_EQ(normal->pixel(60, 22), 0xffff0000u);
  ASSERT_TRUE(button.backgroundImageForState(ControlState::Highlighted));
  EXPECT_EQ(button.backgroundImageForState(ControlState::Highlighted)->pixel(60, 22), 0xff0000ffu);

  EXPECT_EQ(button.titleForState(ControlState::Normal), "开始");
  EXPECT_EQ(button.titleForState(ControlState::Highlighted), "开始");
  auto label = button.titleLabel();
  ASSERT_TRUE(label);
  EXPECT_EQ(label->font().pointSize(), 12) << "size 0 means 12";
  EXPECT_EQ(label->textColor(), Color::white());
  ASSERT_TRUE(label->shadowColor());
  EXPECT_EQ(*label->shadowColor(), Color(1, 1, 1, 0.8));
  EXPECT_EQ(label->shadowOffset(), kit::Size(1, -1));

  // The badge is centred on the button's centre point, taken in the button's own coordinates.
  std::shared_ptr<kit::ImageView> badge;
  for (const auto& sub : button.subviews()) {
    // The button's own image view has the same type as the badge, so it has to be ruled out by
    // pointer.
    if (auto iv = std::dynamic_pointer_cast<kit::ImageView>(sub); iv && iv != button.imageView()) badge = iv;
  }
  ASSERT_TRUE(badge);
  EXPECT_EQ(badge->center(), button.center());
  // Unlike the backgrounds, the badge keeps the 10 by 6 size of its file.
  EXPECT_EQ(badge->bounds().size, kit::Size(10, 6));

  button.sendActionsForControlEvents(kit::ControlEvents::TouchUpInside);
  EXPECT_EQ(taps, 1);
}

TEST_F(UIButtonHelpImageTest, MissingNamesAreLeftOutAndTheFontSizeIsKept) {
  kit::Button button(Rect(0, 0, 50, 20));
  // A button may already have subviews of its own, so the count is taken first and compared rather
  // than expected to be zero.
  const auto before = button.subviews().size();
  // SetUp writes no none.png, so the lookup fails and the normal background stays unset. The
  // second half of the test builds on that.
  Help::buttonWithNormalImageName(button, "none.png", "", {1, 2, 3, 4}, "", "", 17, {});
  EXPECT_FALSE(button.backgroundImageForState(ControlState::Normal));
  EXPECT_EQ(button.subviews().size(), before);
  EXPECT_FALSE(button.titleForState(ControlState::Normal));
  EXPECT_EQ(button.titleLabel()->font().pointSize(), 17);

  Help::buttonWithSelectedImageName(button, "bg.png", "missing.png", {});
  ASSERT_TRUE(button.backgroundImageForState(ControlState::Selected));
  // The 40 pixel source is widened to the button's 50 points.
  EXPECT_EQ(button.backgroundImageForState(ControlState::Selected)->pixelWidth(), 50);
  // Disabled falls back to the normal state's, which is none.
  EXPECT_FALSE(button.backgroundImageForState(ControlState::Disabled));
}

}  // namespace

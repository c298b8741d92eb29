/*
 * Checks the page that shows one photo and a back button, by frames, by rendered pixels and by a
 * touch sequence. The test photos consist of three coloured bands, so the colour of a pixel tells
 * which part of the photo is drawn there. The fixture sets the photo before the view is first
 * asked for, and finds the button as the last subview.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "../kit/ui/UiTestSupport.h"
#include "kit/graphics/Image.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Renderer.h"
#include "ui/pages/PostViewController.h"

using kit::Rect;

namespace {

constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

// Three equal bands, red, green and blue, stacked (tall) or side by side (wide).
kit::ImagePtr bands(bool tall) {
  const int w = tall ? 30 : 90, h = tall ? 90 : 30;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // The band number is the coordinate along the long side divided by 30: 0 to 29 is red, 30 to
      // 59 green, 60 to 89 blue.
      const int band = (tall ? y : x) / 30;
      pixels[static_cast<std::size_t>(y * w + x)] = band == 0 ? kRed : band == 1 ? kGreen : kBlue;
    }
  }
  return kit::Image::fromPixels(w, h, std::move(pixels));
}

class PostViewControllerTest : public uitest::UiTest {
 protected:
  std::shared_ptr<PostViewController> makePage(kit::ImagePtr photo) {
    auto page = kit::ViewController::create<PostViewController>();
    page->setPostImage(std::move(photo));
    return page;
  }
  static std::shared_ptr<kit::Button> backButton(PostViewController& page) {
    return std::dynamic_pointer_cast<kit::Button>(page.view()->subviews().back());
  }
};

TEST_F(PostViewControllerTest, ThePhotoFillsACentredSquareAndLosesItsOverflow) {
  struct Case {
    const char* name;
    bool tall;
  };
  for (const auto& c : std::vector<Case>{{"tall photo loses top and bottom", true}, {"wide photo loses its sides", false}}) {
    SCOPED_TRACE(c.name);
    auto page = makePage(bands(c.tall));
    const auto& subviews = page->view()->subviews();
    ASSERT_EQ(subviews.size(), 2u);
    auto photo = std::dynamic_pointer_cast<kit::ImageView>(subviews.front());
    ASSERT_NE(photo, nullptr);
    // The square is as wide as the 375 by 667 screen and centred in its height: (667 - 375) / 2 =
    // 146.
    EXPECT_EQ(photo->frame(), Rect(0, 146, 375, 375));
    EXPECT_EQ(photo->contentMode(), kit::ContentMode::AspectFill);
    EXPECT_TRUE(photo->clipsToBounds());

    // Only the middle band shows inside the square; nothing spills outside it.
    auto image = kit::renderToImage(*page->view(), 1);
    // Filling the square scales the 30-pixel side by 12.5 to 375, so the middle band covers it
    // exactly. The samples lie 12 points inside two opposite corners and at the centre.
    EXPECT_EQ(image->pixel(12, 158), kGreen);
    EXPECT_EQ(image->pixel(363, 509), kGreen);
    EXPECT_EQ(image->pixel(187, 333), kGreen);
    // Six points above the square, where the red band of an unclipped tall photo would show.
    EXPECT_NE(image->pixel(187, 140), kRed);
    EXPECT_NE(image->pixel(187, 140), kGreen);
  }
}

TEST_F(PostViewControllerTest, TheBackButtonSitsBottomLeftWithOrWithoutAPhoto) {
  for (bool withPhoto : {true, false}) {
    SCOPED_TRACE(withPhoto);
    auto page = makePage(withPhoto ? bands(true) : nullptr);
    EXPECT_EQ(page->view()->subviews().size(), withPhoto ? 2u : 1u);
    auto back = backButton(*page);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->frame(), Rect(0, 627, 80, 40));
    EXPECT_EQ(back->currentTitle(), "back");
  }
}

TEST_F(PostViewControllerTest, BackPopsThePage) {
  auto root = kit::ViewController::create<kit::ViewController>();
  auto navigation = kit::ViewController::create<kit::NavigationController>(root);
  // The camera's navigation controller, which this page is pushed on, hides its bar.
  navigation->setNavigationBarHidden(true, false);
  window->setRootViewController(navigation);
  auto page = makePage(bands(false));
  navigation->pushViewController(page, false);
  ASSERT_EQ(navigation->topViewController(), page);

  window->layoutIfNeeded();
  auto back = backButton(*page);
  // {40, 20} is the middle of the 80 by 40 button, converted to the window, where touches are
  // sent.
  const kit::Point p = back->convertPoint({40, 20}, nullptr);
  down(1, p);
  advance(0.05);
  up(1, p);
  advance(1);
  EXPECT_EQ(navigation->topViewController(), root);
}

}  // namespace

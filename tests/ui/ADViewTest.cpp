/*
 * Tests the advert overlay from its nib to its removal: filling it from a record, fading in and
 * out, and handing a tapped link to its delegate. The fixture puts a full-screen home view in the
 * window and keeps the overlay detached until a case shows it. Time moves through advance, so a
 * case can look at a fade halfway, and taps go through the window as touches.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../kit/ui/UiTestSupport.h"
#include "kit/graphics/Image.h"
#include "kit/net/ImageCache.h"
#include "ui/views/ADView.h"

using kit::Rect;

namespace {

// Stands in for the screen that opens the link and keeps what it was handed in order, a missing
// link included.
struct LinkLog : ADViewDelegate {
  std::vector<std::optional<std::string>> urls;
  void toAdWebViewControllerWithUrlString(const std::optional<std::string>& url) override { urls.push_back(url); }
};

class ADViewTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    home = std::make_shared<kit::View>(Rect(0, 0, 375, 667));
    window->addSubview(home);
    overlay = ADView::viewFromNib();
    // The fatal form is needed, since the next line dereferences the overlay.
    ASSERT_NE(overlay, nullptr);
    overlay->setFrame(Rect(0, 0, 375, 667));
    delegate = std::make_shared<LinkLog>();
    overlay->setDelegate(delegate);
  }
  void tapCentreOf(const kit::View& view) {
    // Layout has to be up to date before the centre is converted, or the touch could land where
    // the control used to be.
    window->layoutIfNeeded();
    const kit::Point p = view.convertPoint({view.bounds().width() / 2, view.bounds().height() / 2}, nullptr);
    down(1, p);
    advance(0.05);
    up(1, p);
  }

  std::shared_ptr<kit::View> home;
  std::shared_ptr<ADView> overlay;
  std::shared_ptr<LinkLog> delegate;
};

TEST_F(ADViewTest, TheNibWiresPictureTextAndControls) {
  EXPECT_NE(overlay->adImage(), nullptr);
  EXPECT_NE(overlay->adText(), nullptr);
  EXPECT_NE(overlay->adBg(), nullptr);
  EXPECT_NE(overlay->closeButton(), nullptr);
  EXPECT_NE(overlay->adButton(), nullptr);
  // Each call gives a new overlay.
  EXPECT_NE(ADView::viewFromNib(), overlay);
}

TEST_F(ADViewTest, FillingKeepsTheLinkAndShowsPictureAndText) {
  // Storing the picture under this link beforehand lets the first case show it at once, without a
  // download.
  const std::string cached = "http://127.0.0.1:9/advert-cached.jpg";
  auto picture = kit::Image::blank({40, 30}, kit::Color::red());
  kit::ImageCache::shared().storeImage(cached, picture);
  struct Case {
    const char* name;
    kit::Value record;
    std::string text;
    std::optional<std::string> link;
    int placeholderWidth;  // 0: the cached picture shows
  };
  // The cases run in this order on one overlay, so the later ones also prove that old content is
  // replaced: the empty record must clear the text "t" and the link left by the case before it.
  const std::vector<Case> cases = {
      {"complete record", {{"showpic", cached}, {"tip", "新片上映"}, {"weburl", "http://example.test/ad"}}, "新片上映",
       "http://example.test/ad", 0},
      {"picture still loading",
       {{"showpic", "http://127.0.0.1:9/advert-missing.jpg"}, {"tip", "t"}, {"weburl", "http://x.test"}}, "t",
       "http://x.test", 60},
      {"empty record", kit::Value::object(), "", std::nullopt, 60},
      {"wrong types", {{"showpic", kit::Value::array()}, {"tip", kit::Value::array()}, {"weburl", nullptr}}, "", std::nullopt, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    overlay->setAdDic(c.record);
    EXPECT_EQ(overlay->adText()->text(), c.text);
    EXPECT_EQ(overlay->webUrl(), c.link);
    EXPECT_EQ(overlay->adImage()->cornerRadius(), 10);
    EXPECT_EQ(overlay->adBg()->cornerRadius(), 10);
    EXPECT_TRUE(overlay->adImage()->clipsToBounds());
    ASSERT_NE(overlay->adImage()->image(), nullptr);
    if (c.placeholderWidth == 0) {
      // Compares pointers: the view must show the stored object itself, not an equal copy.
      EXPECT_EQ(overlay->adImage()->image(), picture);
    } else {
      EXPECT_EQ(overlay->adImage()->image()->pixelWidth(), c.placeholderWidth);  // "image_holder5"
    }
    // Filling does not show the overlay.
    EXPECT_EQ(overlay->superviewPtr(), nullptr);
  }
  // The cache is shared by the process, so the entry is taken out again.
  kit::ImageCache::shared().removeImage(cached);
}

TEST_F(ADViewTest, ShowingFadesInAndShowingAgainRestartsInFront) {
  overlay->showInView(*home);
  EXPECT_EQ(overlay->superviewPtr(), home.get());
  // The overlay's own alpha is at its final value at once, while the presentation alpha, what is
  // on screen at that moment, starts at 0 and climbs.
  EXPECT_EQ(overlay->alpha(), 1);
  EXPECT_EQ(overlay->presentationAlpha(), 0);
  advance(0.1);
  EXPECT_GT(overlay->presentationAlpha(), 0);
  EXPECT_LT(overlay->presentationAlpha(), 1);

  // A sibling added on top makes the next check meaningful: the second show has to bring the
  // overlay back to the front.
  home->addSubview(std::make_shared<kit::View>(Rect(0, 0, 10, 10)));
  overlay->showInView(*home);
  EXPECT_EQ(home->subviews().back(), overlay);
  EXPECT_EQ(overlay->presentationAlpha(), 0);
  advance(0.25);
  EXPECT_EQ(overlay->presentationAlpha(), 1);
}

TEST_F(ADViewTest, ClosingFadesOutAndRemovesTheOverlay) {
  overlay->showInView(*home);
  advance(0.3);
  tapCentreOf(*overlay->closeButton());
  // Right after the tap the overlay is still attached, because removal waits for the fade-out to
  // end.
  EXPECT_EQ(overlay->superviewPtr(), home.get());
  advance(0.25);
  EXPECT_EQ(overlay->superviewPtr(), nullptr);

  // The overlay can be shown again after a close.
  overlay->showInView(*home);
  advance(0.3);
  EXPECT_EQ(overlay->superviewPtr(), home.get());
  EXPECT_EQ(overlay->presentationAlpha(), 1);
}

TEST_F(ADViewTest, ClosingDuringTheFadeInStillRemovesTheOverlay) {
  overlay->showInView(*home);
  advance(0.05);
  // Closing 0.05 s into the fade-in lets two animations overlap; the removal must still happen
  // after the fade-out.
  overlay->close(nullptr);
  advance(0.25);
  EXPECT_EQ(overlay->superviewPtr(), nullptr);
}

TEST_F(ADViewTest, ATapOnTheAdvertHandsTheLinkToTheDelegateAndStaysOnScreen) {
  overlay->setAdDic({{"tip", "t"}, {"weburl", "http://example.test/ad"}});
  overlay->showInView(*home);
  advance(0.3);
  tapCentreOf(*overlay->adButton());
  // A full second is longer than the fade-out, so an overlay that had begun to close would be gone
  // by the check below.
  advance(1);
  EXPECT_EQ(delegate->urls, (std::vector<std::optional<std::string>>{"http://example.test/ad"}));
  EXPECT_EQ(overlay->superviewPtr(), home.get());

  // A record without a link still asks the delegate, with no link.
  overlay->setAdDic({{"tip", "t"}});
  tapCentreOf(*overlay->adButton());
  ASSERT_EQ(delegate->urls.size(), 2u);
  EXPECT_EQ(delegate->urls.back(), std::nullopt);

  // Without a delegate a tap does nothing.
  delegate.reset();
  // Nothing is asserted after this tap; the case passes if handling it doesn't crash.
  tapCentreOf(*overlay->adButton());
}

}  // namespace

#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Settle.h"
#include "camera/VuskaroViewController.h"
#include "core/WJUtility.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Image.h"
#include "kit/net/ImageCache.h"
#include "Harness.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Renderer.h"
#include "kit/ui/Storyboard.h"
#include "studio/CommenMainFunc2ViewController.h"
#include "studio/StudioScenes.h"
#include "ui/base/BaseViewController.h"

#include "StudioTestSupport.h"

namespace studiotest {

// The sample template list's triangle-and-circle template, and the colour of its still 1.
inline constexpr std::size_t kTriangleAndCircle = 1;
inline constexpr int kStill1[] = {217, 79, 61};

// The composer opened the way the app opens it: by its scene identifier through the navigation
// utility, on a navigation stack in the window, talking to the sample server.
class ComposerTest : public StudioScreenTest {
 protected:
  using StudioScreenTest::StudioScreenTest;

  // Pushes the composer with that query and lets the slide end.
  std::shared_ptr<CommenMainFunc2ViewController> open(std::optional<kit::Value> query) {
    WJUtility::sharedInstance()->pushControllerWithIdentifier(CommenMainFunc2ViewController::kIdentifier,
                                                              std::move(query));
    app.advance(0.4);
    return std::dynamic_pointer_cast<CommenMainFunc2ViewController>(navigation->topViewController());
  }

  std::shared_ptr<CommenMainFunc2ViewController> openMovie(const std::string& movieId) {
    return open(kit::Value{{"movieId", movieId}, {"isToRoot", "1"}});
  }

  // Until the templates are in (or the load ended in an error).
  bool waitForTemplates(const CommenMainFunc2ViewController& composer) {
    return app.runUntil([&] { return !composer.formBoardArr().empty(); }, std::chrono::seconds(15));
  }

  // The photo as a person takes it: the photo cell tapped, "拍照" in the sheet, the filter
  // camera's shutter (`live` looks at the live picture first), "完成". Whether the composer came
  // back with a photo.
  bool takePhoto(CommenMainFunc2ViewController& composer, const std::function<void(VuskaroViewController&)>& live = {}) {
    const auto& cell = composer.imagePhotoView();
    EXPECT_TRUE(app.tap(cell->convertPoint(cell->bounds().center(), nullptr)));
    app.advance(0.5);
    EXPECT_TRUE(app.tapButton("拍照"));
    app.advance(1);
    auto camera = std::dynamic_pointer_cast<VuskaroViewController>(navigation->topViewController());
    EXPECT_TRUE(camera);
    if (!camera) return false;
    if (live) live(*camera);
    EXPECT_TRUE(app.tap(*camera->stickerBtn()));
    EXPECT_TRUE(testsupport::settle(app, [&] { return camera->originalImage() && !camera->isStyling(); }));
    EXPECT_TRUE(app.tapButton("完成"));
    EXPECT_TRUE(testsupport::settle(app, [&] { return navigation->topViewController().get() == &composer; }));
    app.advance(1);
    return composer.selectPhotoImg() != nullptr;
  }

  // Until the composition area shows about that colour at (x, y) of the area.
  bool waitForColor(CommenMainFunc2ViewController& composer, double x, double y, int r, int g, int b) {
    // The sample server draws each overlay when first asked, which takes a while on a busy machine.
    return app.runUntil([&] { return near(colorAt(renderArea(composer), x, y), r, g, b); }, std::chrono::seconds(30));
  }

  // The composition area drawn at the screen's scale; colours read at points of the area.
  kit::ImagePtr renderArea(CommenMainFunc2ViewController& composer) {
    return kit::renderToImage(*composer.contentView(), 2);
  }
  static kit::Color colorAt(const kit::ImagePtr& image, double x, double y) {
    return image->getPixel(static_cast<int>(x * 2), static_cast<int>(y * 2));
  }
  static bool near(kit::Color color, int r, int g, int b, int tolerance = 40) {
    auto close = [&](double channel, int expected) { return std::abs(static_cast<int>(channel * 255 + 0.5) - expected) <= tolerance; };
    return close(color.r, r) && close(color.g, g) && close(color.b, b);
  }
};

}  // namespace studiotest

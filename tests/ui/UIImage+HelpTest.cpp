/*
 * Checks the image helpers: plain colours, stretchable caps, scaling and cropping, upright
 * redraws, snapshots of views and windows, and pictures loaded from a resource directory. Results
 * are mostly compared as pixels, using letters that stand for fixed colours. Several helpers
 * depend on process-wide state, namely the main screen's scale, the key window and the
 * FILMFRAME_RESOURCES variable, so the tests set that state before calling them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "../kit/graphics/GraphicsTestSupport.h"
#include "kit/graphics/Context.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"
#include "ui/categories/UIImage+Help.h"

namespace {

using kit::Color;
using kit::ImageOrientation;
using kit::ImagePtr;
using kit::Rect;
using kit::Size;
using kit::testsupport::imageFromRows;
using kit::testsupport::letterColor;
using kit::testsupport::stripes;
using kit::testsupport::rowsOf;

class UIImageHelpTest : public ::testing::Test {
 protected:
  // The main screen is shared by the whole process. Resetting it before and after keeps a scale
  // set in one test from changing pixel sizes in the next.
  void SetUp() override { kit::Screen::main().reset(); }
  void TearDown() override { kit::Screen::main().reset(); }
};

TEST_F(UIImageHelpTest, PlainColourImagesAreEightByEightOrTheSizeAsked) {
  for (const Color c : {Color::red(), Color::clear(), Color(0.2, 0.4, 0.6, 0.5)}) {
    const ImagePtr image = Help::imageWithColor(c);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 8);
    EXPECT_EQ(image->pixelHeight(), 8);
    EXPECT_EQ(image->scale(), 1);
    const Color at = image->getPixel(7, 7);
    // The tolerances here and on green leave room for channels rounded to 8-bit steps.
    EXPECT_NEAR(at.a, c.a, 0.01);
    // At zero alpha nothing of the colour is visible, so only the alpha is compared.
    if (c.a > 0) {
      EXPECT_NEAR(at.g, c.g, 0.02);
    }
  }
  const ImagePtr sized = Help::imageWithColor(Color::blue(), Size(3.2, 2));
  ASSERT_TRUE(sized);
  // A fractional size is widened to whole pixels: 3.2 gives 4 columns, and the last one must be
  // filled like the others.
  EXPECT_EQ(sized->pixelWidth(), 4);
  EXPECT_EQ(sized->pixelHeight(), 2);
  // Pixels are packed as alpha, red, green, blue from the high byte down, so opaque blue is
  // 0xff0000ff.
  EXPECT_EQ(sized->pixel(3, 1), 0xff0000ffu);
  EXPECT_FALSE(Help::imageWithColor(Color::blue(), Size(0, 5)));
}

TEST_F(UIImageHelpTest, StretchableCapsFallBackToTwelve) {
  const ImagePtr image = Help::imageWithColor(Color::red(), Size(40, 40));
  struct Case {
    kit::EdgeInsets insets;
    int left, top;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, 12, 12},
      {{0.5, 0.9, 3, 3}, 12, 12},
      {{5, 7.8, 1, 1}, 7, 5},  // top, left, bottom, right: the left cap reads the left inset
      {{-4, 20, 0, 0}, 20, 12},
  };
  // Insets are cut to whole numbers, so 7.8 gives a cap of 7. A value below 1, including a
  // negative one, falls back to 12, and the two caps do so independently: {-4, 20} gives left 20
  // and top 12.
  for (const auto& c : cases) {
    const auto s = Help::stretchableImage(image, c.insets);
    EXPECT_EQ(s.leftCapWidth(), c.left);
    EXPECT_EQ(s.topCapHeight(), c.top);
  }
}

TEST_F(UIImageHelpTest, StretchingKeepsTheCapsAndStretchesTheMiddle) {
  // Corners A, C, D, E; edges B; middle W.
  const ImagePtr image = imageFromRows({"ABC", "BWB", "DBE"});
  const Help::StretchableImage s(image, 1, 1);
  const ImagePtr big = s.imageOfSize({7, 5}, 1);
  ASSERT_TRUE(big);
  // The one-pixel caps leave 7 - 2 = 5 columns and 5 - 2 = 3 rows for the middle, while the corner
  // letters stay single pixels.
  EXPECT_EQ(rowsOf(*big), (std::vector<std::string>{"ABBBBBC", "BWWWWWB", "BWWWWWB", "BWWWWWB", "DBBBBBE"}));
}

TEST_F(UIImageHelpTest, ScaleImageGivesTheLongerSideTheLength) {
  // The longer side, 200, becomes 50, a ratio of 0.25, so the shorter side is 100 x 0.25 = 25.
  EXPECT_EQ(Help::scaleImage(stripes(200, 100, "A"), 50), Size(50, 25));
  EXPECT_EQ(Help::scaleImage(stripes(100, 200, "A"), 50), Size(25, 50));
  // The length is a target and not an upper limit: a 30 x 30 image is scaled up to 50 x 50.
  EXPECT_EQ(Help::scaleImage(stripes(30, 30, "A"), 50), Size(50, 50));
  EXPECT_EQ(Help::scaleImage(nullptr, 50), Size(0, 0));
}

TEST_F(UIImageHelpTest, UprightRedrawMatchesHowTheImageIsShown) {
  EXPECT_FALSE(Help::updateImageOrientation(nullptr));
  const ImagePtr up = stripes(4, 2, "AB");
  // An image that is already upright is handed back as the same object, with no redraw.
  EXPECT_EQ(Help::updateImageOrientation(up), up);

  for (auto orientation : {ImageOrientation::Down, ImageOrientation::Left, ImageOrientation::Right,
                           ImageOrientation::UpMirrored, ImageOrientation::LeftMirrored}) {
    SCOPED_TRACE(static_cast<int>(orientation));
    const ImagePtr turned = imageFromRows({"ABCD", "EFWK"}, 1, orientation);
    const ImagePtr upright = Help::updateImageOrientation(turned);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->orientation(), ImageOrientation::Up);
    EXPECT_EQ(upright->size(), turned->size());
    // The same pixels the image shows when drawn the ordinary way.
    kit::Context shown = kit::Context::forSize(turned->size(), 1);
    // Without interpolation each pixel keeps one exact letter colour, so the two pictures can be
    // compared row by row.
    shown.drawImage(*turned, Rect(0, 0, turned->size().width, turned->size().height),
                    kit::InterpolationQuality::None);
    EXPECT_EQ(rowsOf(*upright), rowsOf(*shown.makeImage()));
  }
}

TEST_F(UIImageHelpTest, ShrinkDrawsAtTheScreenScale) {
  kit::Screen::main().setScale(2);
  // The size is in points: 10 x 5 at screen scale 2 gives 20 x 10 pixels. The result still reports
  // scale 1, so its point size is 20 x 10 as well.
  const ImagePtr small = Help::shrinkImage(stripes(40, 20, "AB"), {10, 5});
  ASSERT_TRUE(small);
  EXPECT_EQ(small->pixelWidth(), 20);
  EXPECT_EQ(small->pixelHeight(), 10);
  EXPECT_EQ(small->scale(), 1);
  EXPECT_EQ(small->pixel(2, 5), letterColor('A'));
  EXPECT_EQ(small->pixel(17, 5), letterColor('B'));
  EXPECT_FALSE(Help::shrinkImage(nullptr, {10, 5}));
  EXPECT_FALSE(Help::shrinkImage(stripes(4, 4, "A"), {0, 5}));
}

TEST_F(UIImageHelpTest, CentredCropToAnAspect) {
  // 400 x 300 in stripes of 100.
  const ImagePtr image = stripes(400, 300, "ABCD");
  struct Case {
    Size target;
    int width, height;
    char first, last;
  };
  const Case cases[] = {
      {{100, 100}, 300, 300, 'A', 'D'},  // a square target takes the full height: x from 50
      {{200, 100}, 400, 200, 'A', 'D'},  // wider: the full width
      {{100, 200}, 150, 300, 'B', 'C'},  // taller: the full height, 150 wide from x = 125
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target.width);
    // Only the target's proportions matter, not its size, and nothing is scaled. For {200, 100}
    // the full width of 400 is kept and the height becomes 400 / 2 = 200.
    const ImagePtr crop = Help::croppedImageCenterSimple(image, c.target);
    ASSERT_TRUE(crop);
    EXPECT_EQ(crop->pixelWidth(), c.width);
    EXPECT_EQ(crop->pixelHeight(), c.height);
    // The opposite corners show where the crop lies. For {100, 200} it covers x = 125 to 274,
    // which starts in stripe B and ends in stripe C.
    EXPECT_EQ(crop->pixel(0, 0), letterColor(c.first));
    EXPECT_EQ(crop->pixel(c.width - 1, c.height - 1), letterColor(c.last));
  }
  EXPECT_FALSE(Help::croppedImageCenterSimple(nullptr, {1, 1}));
  EXPECT_FALSE(Help::croppedImageCenterSimple(image, {0, 1}));
}

TEST_F(UIImageHelpTest, SimpleScalingAndTheOffCentreDraw) {
  const ImagePtr image = imageFromRows({"ABCD", "ABCD", "ABCD", "ABCD"});
  const ImagePtr scaled = Help::imageWithImageSimple(image, {2, 2});
  ASSERT_TRUE(scaled);
  EXPECT_EQ(scaled->pixelWidth(), 2);
  EXPECT_EQ(scaled->scale(), 1);

  // Drawn into ((4 - 2) / 2, (4 - 2) / 2, 4, 4): only the first column and row of the picture land.
  const ImagePtr centred = Help::imageWithImageCenterSimple(image, {2, 2});
  ASSERT_TRUE(centred);
  // The offset of (1, 1) leaves a single pixel of the 2 x 2 result to draw on, and it receives the
  // picture's top-left A.
  EXPECT_EQ(rowsOf(*centred), (std::vector<std::string>{"..", ".A"}));
}

TEST_F(UIImageHelpTest, ViewSnapshotIgnoresTheRectangle) {
  kit::Screen::main().setScale(2);
  auto view = kit::View::create(Rect(30, 40, 20, 10));
  view->setBackgroundColor(Color::red());
  auto inner = kit::View::create(Rect(0, 0, 10, 10));
  inner->setBackgroundColor(Color::blue());
  view->addSubview(inner);
  const ImagePtr a = Help::imageWithView(*view, Rect(0, 0, 1, 1));
  const ImagePtr b = Help::imageWithView(*view, Rect(5, 5, 500, 500));
  ASSERT_TRUE(a && b);
  // The snapshot takes its size from the view, 20 x 10 points at scale 2, whatever rectangle is
  // passed.
  EXPECT_EQ(a->pixelWidth(), 40);
  EXPECT_EQ(a->pixelHeight(), 20);
  EXPECT_EQ(rowsOf(*a), rowsOf(*b));
  // The inner view covers the left 20 of the 40 pixel columns, so x = 5 is its blue and x = 35 the
  // outer view's red.
  EXPECT_EQ(a->pixel(5, 5), letterColor('C'));
  EXPECT_EQ(a->pixel(35, 5), letterColor('A'));
}

TEST_F(UIImageHelpTest, WindowSnapshotIsTheTopLeftPart) {
  // This has to run before a window is made key below, since it covers the case where there is
  // nothing to snapshot.
  EXPECT_FALSE(Help::imageWithWindowRect(Rect(0, 0, 10, 10))) << "no key window";
  kit::Screen::main().setScale(1);
  auto window = std::make_shared<kit::Window>(Rect(0, 0, 40, 40));
  window->setBackgroundColor(Color::white());
  auto corner = kit::View::create(Rect(0, 0, 10, 10));
  corner->setBackgroundColor(Color::green());
  window->addSubview(corner);
  window->makeKeyAndVisible();
  const ImagePtr part = Help::imageWithWindowRect(Rect(25, 25, 20, 15));
  ASSERT_TRUE(part);
  EXPECT_EQ(part->pixelWidth(), 20);
  EXPECT_EQ(part->pixelHeight(), 15);
  // A snapshot that honoured the origin (25, 25) would show only white here, because the green
  // corner ends at 10.
  EXPECT_EQ(part->pixel(2, 2), letterColor('B')) << "the origin is not consulted";
  EXPECT_EQ(part->pixel(15, 12), letterColor('W'));
  EXPECT_FALSE(Help::imageWithWindowRect(Rect(0, 0, 0, 10)));
}

TEST_F(UIImageHelpTest, ResourcePicturesReadAfreshAndMissingOnesAreNone) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test processes running at the same time out of each other's
  // directory.
  const fs::path dir = fs::temp_directory_path() / ("ff-resources-" + std::to_string(::getpid()));
  fs::create_directories(dir / "images");
  fs::create_directories(dir / "Extra.bundle" / "icons");
  ASSERT_TRUE(stripes(6, 4, "AB")->writePNG((dir / "images" / "tray.png").string()));
  ASSERT_TRUE(stripes(2, 2, "C")->writePNG((dir / "Extra.bundle" / "icons" / "dot.png").string()));
  std::ofstream(dir / "images" / "broken.png") << "not a picture";
  const char* old = std::getenv("FILMFRAME_RESOURCES");
  // The value is copied before setenv runs, because replacing the variable can invalidate the
  // pointer from getenv. From then on `old` only tells whether the variable was set.
  const std::string saved = old ? old : "";
  ::setenv("FILMFRAME_RESOURCES", dir.c_str(), 1);

  const ImagePtr tray = Help::imageNoCache("tray.png");
  ASSERT_TRUE(tray);
  EXPECT_EQ(tray->pixelWidth(), 6);
  // Read afresh: a changed file shows at once.
  ASSERT_TRUE(stripes(3, 3, "D")->writePNG((dir / "images" / "tray.png").string()));
  const ImagePtr again = Help::imageNoCache("tray.png");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->pixelWidth(), 3);
  EXPECT_FALSE(Help::imageNoCache("missing.png"));
  // The file exists but cannot be decoded, and that gives the same empty result as a missing file.
  EXPECT_FALSE(Help::imageNoCache("broken.png"));
  EXPECT_FALSE(Help::imageNoCache(""));

  const ImagePtr dot = Help::imageFromBundle("Extra.bundle", "icons", "dot.png");
  ASSERT_TRUE(dot);
  EXPECT_EQ(dot->pixel(0, 0), letterColor('C'));
  // The subdirectory may be empty, with the path carried in the name instead.
  EXPECT_TRUE(Help::imageFromBundle("Extra.bundle", "", "icons/dot.png"));
  EXPECT_FALSE(Help::imageFromBundle("Extra.bundle", "icons", "none.png"));
  EXPECT_FALSE(Help::imageFromBundle("Extra.bundle", "icons", ""));

  // Restoring an unset variable means removing it; setting it to an empty string would leave it
  // defined.
  if (old) {
    ::setenv("FILMFRAME_RESOURCES", saved.c_str(), 1);
  } else {
    ::unsetenv("FILMFRAME_RESOURCES");
  }
  fs::remove_all(dir);
}

}  // namespace

/*
 * Checks how a template's shapes become windows in the composer's still and photo cells, and what
 * the user then sees and can touch. The first tests work on the coordinate mapping and on a single
 * cell; the later ones open the whole composer against the test server. There a template button is
 * tapped, stills are downloaded, and a photo arrives as a notification. Results are read as
 * colours at points of the composition, as hit tests and as the state of the navigation stack.
 * Downloads finish in their own time, so those checks wait for a colour or an image before they
 * compare.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ComposerTestSupport.h"
#include "filmframe/server/Fault.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/graphics/Image.h"
#include "kit/ui/Button.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/TableView.h"
#include "kit/ui/Touch.h"
#include "kit/ui/Window.h"
#include "studio/MoviePosterCell.h"
#include "studio/MoviewPosterViewController.h"
#include "studio/RizivImageEditView.h"
#include "studio/TemplateSpace.h"

namespace {

using studiotest::ComposerTest;
using studiotest::kStill1;
using studiotest::kTriangleAndCircle;

// Template indexes of the sample list.
constexpr std::size_t kBadTriangle = 4;
constexpr std::size_t kBadCircle = 5;
constexpr std::size_t kUnknownShape = 6;
constexpr std::size_t kTrianglePhoto = 11;

// Frame before a photo, frame after one, still 1 (plain), the two halves of the test photo.
constexpr int kBasemap1[] = {38, 44, 58};
constexpr int kBasemap2[] = {176, 52, 86};

// 200 x 100 pixels: red on the left half, blue on the right.
kit::ImagePtr leftRedRightBlue() {
  // Pixels are stored row by row, so (x, y) sits at y * 200 + x. The two halves differ to make
  // mirroring visible: swapping left and right swaps red and blue.
  std::vector<std::uint32_t> pixels(200 * 100);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) pixels[y * 200 + x] = x < 100 ? 0xffff0000u : 0xff0000ffu;
  return kit::Image::fromPixels(200, 100, std::move(pixels));
}

// Hands a photo over by notification, so a composer has to be open before this is called. The flag
// is text: with "1" the photo is shown mirrored, with "0" as it is.
void postPhoto(const kit::ImagePtr& photo, const std::string& frontCamera) {
  kit::NotificationCenter::defaultCenter().post("useEditedImage", nullptr,
                                                {{"Key", photo}, {"isFontCamera", frontCamera}});
}

class ComposerCellsTest : public ComposerTest {
 protected:
  // Opens the movie, waits until the templates have arrived and picks one by its place among the
  // buttons. Index 0 taps nothing and leaves the composer as it opened.
  std::shared_ptr<CommenMainFunc2ViewController> openWithTemplate(std::size_t index) {
    auto composer = openMovie("1001");
    EXPECT_TRUE(waitForTemplates(*composer));
    std::vector<std::shared_ptr<kit::Button>> buttons;
    for (const auto& view : composer->formBoardScroll()->subviews()) {
      // Only buttons are counted, so another kind of view in the scroll area does not shift the
      // template indexes.
      if (auto button = std::dynamic_pointer_cast<kit::Button>(view)) buttons.push_back(button);
    }
    if (index > 0) {
      // The button has to be scrolled into view first, because a tap goes to a place on the
      // screen. Without animation it is there at once for the tap on the next line.
      composer->formBoardScroll()->scrollRectToVisible(buttons.at(index)->frame(), false);
      EXPECT_TRUE(app.tap(*buttons.at(index)));
    }
    return composer;
  }
  // The view a touch at (x, y) of the composition area reaches.
  std::shared_ptr<kit::View> hitAt(CommenMainFunc2ViewController& composer, double x, double y) {
    // The tests speak in coordinates of the composition, while the window's hit test wants its
    // own, so the point is converted first.
    const kit::Point inWindow = composer.contentView()->convertPoint({x, y}, nullptr);
    return app.window()->hitTest(inWindow);
  }
  // Takes a colour as an array so that the constants above and braced values both fit. This name
  // hides the one in the base class, which is why the call has to be qualified.
  bool waitForColor(CommenMainFunc2ViewController& composer, double x, double y, const int (&rgb)[3]) {
    return ComposerTest::waitForColor(composer, x, y, rgb[0], rgb[1], rgb[2]);
  }
};

// Template numbers lie on a sheet of 1242 x 1490 and arrive as text. Across, they scale with the
// width; down, they scale to a height of 450 times scaleY.
TEST(TemplateSpaceTest, MapsTheTemplateOntoTheArea) {
  struct Case {
    double width;
    float scaleY;
    const char *x, *y, *w, *h;
    kit::Rect expected;
  };
  const float tall = 736.0f / 667.0f;
  // At width 375, x 621 gives 621 * 375 / 1242 = 187.5 and y 745 gives 745 * 450 / 1490 = 225. A
  // size that is empty, zero or unreadable falls back to the full width and to width * 1490 /
  // 1242, about 449.88 and not 450, which the tolerance of 0.001 tells apart. The limit lies
  // between 14900, still mapped to 4500, and 14901, which counts as unreadable. Negative numbers
  // within it are kept, even as a size.
  const std::vector<Case> cases = {
      {375, 1, "0", "0", "1242", "1490", {0, 0, 375, 450}},
      {375, 1, "621", "745", "", "", {187.5, 225, 375, 375 * 1490.0 / 1242}},
      {414, tall, "0", "0", "1242", "1490", {0, 0, 414, static_cast<double>(450 * tall)}},
      {414, tall, "0", "0", "0", "0", {0, 0, 414, 414 * 1490.0 / 1242}},
      // Numbers no composition has room for read as an unreadable text would.
      {375, 1, "1e38", "-1e38", "1e999", "nan", {0, 0, 375, 375 * 1490.0 / 1242}},
      {375, 1, "14901", "-14901", "99999999", "1e20", {0, 0, 375, 375 * 1490.0 / 1242}},
      {375, 1, "-1242", "14900", "12420", "-1490", {-375, 4500, 3750, -450}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " " << c.x << "," << c.y << " " << c.w << "x" << c.h);
    const kit::Rect r = TemplateSpace(c.width, c.scaleY).mapRect(c.x, c.y, c.w, c.h);
    EXPECT_NEAR(r.x(), c.expected.x(), 1e-3);
    EXPECT_NEAR(r.y(), c.expected.y(), 1e-3);
    EXPECT_NEAR(r.width(), c.expected.width(), 1e-3);
    EXPECT_NEAR(r.height(), c.expected.height(), 1e-3);
  }
  const TemplateSpace tallSpace(414, tall);
  // The middle of the sheet must land in the middle of the area on a taller screen too: 621 * 414
  // / 1242 = 207 across, and half of areaHeight down.
  const kit::Point centre = tallSpace.mapPoint("621,745");
  EXPECT_NEAR(centre.x, 207, 1e-3);
  EXPECT_NEAR(centre.y, tallSpace.areaHeight() / 2, 1e-3);
}

// Lets a row name just the fields its shape uses; the others stay empty, as if the template had
// not given them.
TemplateSpace::ShapeFields fields(std::string kind, std::string c1 = {}, std::string c2 = {}, std::string c3 = {},
                                  std::string centre = {}, std::string radius = {}) {
  return {std::move(kind), std::move(c1), std::move(c2), std::move(c3), std::move(centre), std::move(radius)};
}

// Builds a cell's window from the template fields and probes it with one point that must be inside
// and one that must be outside. Bad data may add a message but still gives a path, so the cell
// stays usable.
TEST(TemplateSpaceTest, CellShapesAndTheirMessages) {
  const TemplateSpace space(375, 1);
  const kit::Size cell{375, 450};
  struct Case {
    const char* name;
    TemplateSpace::ShapeFields fields;
    bool hasPath;
    std::vector<std::string> messages;
    kit::Point inside, outside;  // (-1, -1): not checked
  };
  // A radius of 300 becomes 300 * 375 / 1242, about 90.6, so 80 below the centre is inside and 100
  // is outside. A radius that is absent or too large gives a circle reaching past 600, wider than
  // the cell, and no message. The good triangle leaves out (300, 400), since 300/375 + 400/450 is
  // above 1; with a bad corner that same point is inside. Kind 5 gives neither a path nor a
  // message.
  const std::vector<Case> cases = {
      {"rectangle", fields("0"), true, {}, {370, 440}, {-1, -1}},
      {"triangle", fields("1", "0,0", "1242,0", "0,1490"), true, {}, {20, 20}, {300, 400}},
      {"triangle with 0;0", fields("1", "0;0", "1242,0", "0,1490"), true, {"传入数据不是点坐标！"}, {300, 400}, {-1, -1}},
      {"missing corner", fields("1", "0,0", "1242,0", ""), true, {"传入数据不是点坐标！"}, {300, 400}, {-1, -1}},
      {"circle with radius", fields("2", "", "", "", "621,745", "300"), true, {}, {187.5, 225 + 80}, {187.5, 225 + 100}},
      {"circle without radius", fields("2", "", "", "", "621,745", ""), true, {}, {187.5 + 600, 225}, {187.5 + 640, 225}},
      {"circle centre 0", fields("2", "", "", "", "0,745", "300"), true, {"服务器圆形信息传入错误"}, {370, 5}, {-1, -1}},
      {"circle centre no point", fields("2", "", "", "", "center", "300"), true, {}, {370, 5}, {-1, -1}},
      {"corner beyond reach", fields("1", "0,0", "99999999999999999999,0", "0,1490"), true, {"传入数据不是点坐标！"},
       {300, 400}, {-1, -1}},
      {"circle centre beyond reach", fields("2", "", "", "", "621,99999999", "300"), true, {"服务器圆形信息传入错误"},
       {370, 5}, {-1, -1}},
      {"radius beyond reach", fields("2", "", "", "", "621,745", "1e38"), true, {}, {187.5 + 600, 225}, {187.5 + 640, 225}},
      {"kind 5", fields("5"), false, {}, {-1, -1}, {-1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto shape = space.cellShape(c.fields, cell);
    EXPECT_EQ(shape.path.has_value(), c.hasPath);
    EXPECT_EQ(shape.messages, c.messages);
    // Without a path there is nothing to probe, and reading the empty optional would be undefined.
    if (!shape.path) continue;
    if (c.inside.x >= 0) {
      EXPECT_TRUE(shape.path->contains(c.inside));
    }
    if (c.outside.x >= 0) {
      EXPECT_FALSE(shape.path->contains(c.outside));
    }
  }
}

// The window set by setRealCellArea waits until a picture is set, so the order of the two calls
// matters. After that it limits touches as well as drawing.
TEST_F(ComposerTest, MaskedCellFitsThePictureAndTakesTouchesOnlyInsideItsWindow) {
  auto cell = RizivImageEditView::create({0, 0, 200, 100});
  kit::Path circle;
  circle.arc({100, 50}, 40, 0, 6.28, true);
  cell->setRealCellArea(circle);
  EXPECT_FALSE(cell->maskPath()) << "the window takes effect with the next picture";
  cell->setImageViewData(kit::Image::blank({100, 100}, kit::Color::red()));
  EXPECT_EQ(cell->imageview()->frame(), kit::Rect(0, 0, 200, 100));
  // The insets are half the cell's own size, 50 of 100 above and below and 100 of 200 at the
  // sides.
  EXPECT_EQ(cell->contentView()->contentInset(), (kit::EdgeInsets{50, 100, 50, 100}));
  ASSERT_TRUE(cell->maskPath());
  EXPECT_TRUE(cell->pointInside({100, 50}));
  EXPECT_FALSE(cell->pointInside({5, 5})) << "inside the rectangle, outside the circle";
  cell->setImageViewData(nullptr);
  EXPECT_FALSE(cell->imageview()->image());
  EXPECT_EQ(cell->imageview()->frame(), kit::Rect(0, 0, 200, 100)) << "a cleared picture keeps the layout";
}

// Two fingers scale the picture by the ratio of their distance to the one before, and the steps
// multiply. A distance of 0 would multiply by 0, which no later step could undo, so that step must
// be left out.
TEST_F(ComposerTest, PinchStepsAccumulateAndFingersThatMeetChangeNothing) {
  auto cell = RizivImageEditView::create({0, 100, 300, 200});
  kit::Path whole;
  // The window covers the whole cell, so it keeps no touch away from the pinch.
  whole.addRect({0, 0, 300, 200});
  cell->setRealCellArea(whole);
  cell->setImageViewData(kit::Image::blank({300, 200}, kit::Color::red()));
  app.window()->addSubview(cell);
  auto window = app.window();
  window->sendTouches(kit::TouchPhase::Began, {{1, {100, 200}}, {2, {200, 200}}});
  app.advance(0.1);
  // The fingers go from 100 apart to 200 apart, which doubles the scale.
  window->sendTouches(kit::TouchPhase::Moved, {{1, {50, 200}}, {2, {250, 200}}});
  EXPECT_NEAR(cell->imageview()->transform().a, 2, 1e-9);
  app.advance(0.1);
  // Both fingers are on the same point, so the distance is 0 and the scale has to stay at 2.
  window->sendTouches(kit::TouchPhase::Moved, {{1, {150, 200}}, {2, {150, 200}}});
  EXPECT_NEAR(cell->imageview()->transform().a, 2, 1e-9) << "a step of 0 is skipped";
  app.advance(0.1);
  window->sendTouches(kit::TouchPhase::Moved, {{1, {100, 200}}, {2, {200, 200}}});
  window->sendTouches(kit::TouchPhase::Ended, {{1, {100, 200}}, {2, {200, 200}}});
  const auto t = cell->imageview()->transform();
  EXPECT_TRUE(std::isfinite(t.a) && std::isfinite(t.d));
  // A scale of 0 would make the transform impossible to invert. The exact scale after the fingers
  // part again is left open.
  EXPECT_TRUE(t.isInvertible()) << "the picture can still be scaled back";
}

// Follows one template through both of its states. Before a photo the first frame lies on top and
// the camera picture is centred on the photo cell; afterwards the camera picture is hidden and the
// second frame takes over.
TEST_F(ComposerCellsTest, TriangleStillUnderTheOverlayThenTheSecondOverlayAfterAPhoto) {
  auto composer = openWithTemplate(kTriangleAndCircle);
  ASSERT_TRUE(waitForColor(*composer, 40, 120, kStill1)) << "still 1 inside the triangle";
  ASSERT_TRUE(waitForColor(*composer, 350, 200, kBasemap1)) << "the frame outside both windows";
  EXPECT_FALSE(composer->xiangjiImgView()->isHidden());
  EXPECT_EQ(composer->xiangjiImgView()->center(), composer->imagePhotoView()->center());

  // Touches: the triangle reaches the still cell, the circle the photo cell, the rest neither.
  // (The vertical caption box covers the triangle's left edge up to x 40.2.)
  EXPECT_TRUE(hitAt(*composer, 48, 120)->isDescendantOf(composer->imageJzEditView().get()));
  EXPECT_TRUE(hitAt(*composer, 281, 337)->isDescendantOf(composer->imagePhotoView().get()));
  // A point outside both windows must go to some other view, although the rectangles of the cells
  // may well cover it.
  auto elsewhere = hitAt(*composer, 350, 200);
  EXPECT_FALSE(elsewhere->isDescendantOf(composer->imageJzEditView().get()));
  EXPECT_FALSE(elsewhere->isDescendantOf(composer->imagePhotoView().get()));

  postPhoto(leftRedRightBlue(), "0");
  EXPECT_TRUE(composer->xiangjiImgView()->isHidden());
  // The same point as before the photo, now in the other frame's colour, which shows that the
  // frame was exchanged.
  ASSERT_TRUE(waitForColor(*composer, 350, 200, kBasemap2));
  ASSERT_TRUE(waitForColor(*composer, 260, 337, {255, 0, 0})) << "the photo in the circle";
}

// Mirroring must turn the photo around and leave its window alone. The triangle has no left-right
// symmetry, so a window that was flipped as well would show up in the colours.
TEST_F(ComposerCellsTest, FrontCameraPhotoIsMirroredInsideAnUnmovedTriangle) {
  auto composer = openWithTemplate(kTrianglePhoto);
  // The photo cell: (18.1, 229.5) 338.8 x 193.3; its window the lower-left half.
  const double left = 18.12, top = 229.53, w = 338.77, h = 193.29;
  postPhoto(leftRedRightBlue(), "1");
  EXPECT_FALSE(composer->flag());
  // A point lies in the window when its share of the height is larger than its share of the width.
  // (0.2, 0.6) and (0.6, 0.9) are inside, one in each half of the photo, and (0.8, 0.3) is outside
  // and shows the frame.
  ASSERT_TRUE(waitForColor(*composer, left + 0.2 * w, top + 0.6 * h, {0, 0, 255})) << "blue on the left";
  ASSERT_TRUE(waitForColor(*composer, left + 0.6 * w, top + 0.9 * h, {255, 0, 0})) << "red on the right";
  ASSERT_TRUE(waitForColor(*composer, left + 0.8 * w, top + 0.3 * h, kBasemap2)) << "the frame above the diagonal";
  // The cell itself must not be flipped by a transform, as that would carry the triangle along
  // with the photo.
  EXPECT_EQ(composer->imagePhotoView()->transform(), kit::AffineTransform::identity());

  // A second photo replaces the first, and nothing of the earlier mirroring may remain.
  postPhoto(leftRedRightBlue(), "0");
  EXPECT_TRUE(composer->flag());
  ASSERT_TRUE(waitForColor(*composer, left + 0.2 * w, top + 0.6 * h, {255, 0, 0})) << "a back-camera photo unmirrored";
}

// The same faults as in the cellShape table, here seen through the real composer: the message
// reaches the status overlay, and the still cell does or does not take a touch in its middle.
TEST_F(ComposerCellsTest, ShapeKindsAndMessagesOfTheSampleTemplates) {
  struct Case {
    std::size_t index;
    std::optional<std::string> message;
    bool stillTakesTouches;
  };
  const std::vector<Case> cases = {
      {kBadTriangle, "传入数据不是点坐标！", true},
      {kBadCircle, "服务器圆形信息传入错误", true},
      {kUnknownShape, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    auto composer = openWithTemplate(c.index);
    if (c.message) {
      EXPECT_EQ(app.statusOverlayText(), *c.message);
    }
    auto still = composer->imageJzEditView();
    const kit::Rect bounds = still->bounds();
    EXPECT_EQ(still->pointInside({bounds.width() / 2, bounds.height() / 2}), c.stillTakesTouches);
    if (!c.stillTakesTouches) {
      // The mask has to exist and be empty. cellShape gives no path for an unknown kind, and the
      // composer must turn that into a cell that shows nothing, not into one without a window.
      ASSERT_TRUE(still->maskPath());
      EXPECT_TRUE(still->maskPath()->isEmpty()) << "nothing of the cell shows";
    }
    // Clears the stack and the overlay so that the next row starts from the root and cannot read
    // this row's message as its own.
    navigation->popToRootViewControllerAnimated(false);
    kit::StatusOverlay::dismiss();
    app.advance(1);
  }
}

// Choosing a still marks the row, waits a moment and then goes back. A second tap during that wait
// must not go back twice, as that would close the composer too.
TEST_F(ComposerCellsTest, StillPickerRowsAndOnePopAfterTwoTaps) {
  auto composer = openWithTemplate(0);
  ASSERT_TRUE(app.tap(*composer->imageJzEditView()));
  app.advance(0.4);
  auto picker = std::dynamic_pointer_cast<MoviewPosterViewController>(navigation->topViewController());
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->navTitleLabel()->text(), "长夜将尽");
  EXPECT_FALSE(composer->moreButton()->window()) << "the movie button leaves the bar with the composer";
  EXPECT_EQ(picker->dataSorce().size(), 4u);
  EXPECT_EQ(picker->heightForRowAtIndexPath(*picker->tableView(), {0, 0}), 205.0);
  // Lays the table out first so that the cell for row 2 exists when it is asked for.
  picker->tableView()->layoutIfNeeded();
  auto cell = std::dynamic_pointer_cast<MoviePosterCell>(picker->tableView()->cellForRowAtIndexPath({0, 2}));
  ASSERT_TRUE(cell);
  EXPECT_TRUE(cell->bgView()->isHidden());
  ASSERT_TRUE(app.tap(*cell->imgView()));
  EXPECT_FALSE(cell->bgView()->isHidden());
  app.advance(0.4);
  ASSERT_TRUE(app.tap(*cell->imgView())) << "a second tap during the wait";
  // With the 0.4 seconds before it, this puts the clock 1.9 seconds after the first tap, long
  // enough for a second pop to have happened if one had been queued.
  app.advance(1.5);
  EXPECT_EQ(navigation->topViewController(), composer) << "only the picker went";
  EXPECT_TRUE(composer->moreButton()->window()) << "and comes back with it";
  // The root and the composer remain; a second pop would have left 1.
  EXPECT_EQ(navigation->viewControllers().size(), 2u);
  // Row 2 counts from 0, so it is the third still, and the model must be the very entry of the
  // composer's list.
  EXPECT_EQ(composer->jzModel(), composer->jzArr()[2]);
  // The still arrives by download, so the cell is polled for up to 15 seconds. Width and corner
  // colour together tell this still from the others.
  ASSERT_TRUE(app.runUntil([&] {
    auto image = composer->imageJzEditView()->imageview()->image();
    return image && image->pixelWidth() == 1242 && near(image->getPixel(0, 0), 61, 98, 217);
  }, std::chrono::seconds(15))) << "still 3 in the still cell";
}

// Two stills are chosen quickly, and the first one's download ends last. The later choice has to
// win, whatever order the answers come in.
TEST_F(ComposerCellsTest, ALateDownloadOfAnEarlierStillChangesNothing) {
  auto composer = openWithTemplate(0);
  filmframe::server::Fault slow;
  slow.delay = std::chrono::milliseconds(1500);
  server().setFault("/pic/still-1001-2.jpg", slow);
  // Serves as the sender in the delegate calls and is not put on the navigation stack, so the
  // choices can follow one another without the picker's wait.
  MoviewPosterViewController picker;
  composer->moviewPosterViewControllerDelegate(picker, 1);
  // Makes sure that the slow download is really under way before the second choice; otherwise
  // there might be no late answer to test.
  ASSERT_TRUE(server().waitForRequest("/pic/still-1001-2.jpg", std::chrono::seconds(5)));
  composer->moviewPosterViewControllerDelegate(picker, 2);
  ASSERT_TRUE(app.runUntil([&] {
    auto image = composer->imageJzEditView()->imageview()->image();
    return image && image->pixelWidth() == 1242 && near(image->getPixel(0, 0), 61, 98, 217);
  }, std::chrono::seconds(15)));
  // Lets the delayed download finish, and the drain after it runs what that download has queued
  // for the main thread. Without both, the check below could pass before the late picture had a
  // chance to do harm.
  kit::DispatchQueue::waitForBackgroundWork();
  app.drain();
  auto image = composer->imageJzEditView()->imageview()->image();
  EXPECT_TRUE(near(image->getPixel(0, 0), 61, 98, 217)) << "still 3 stays";
  EXPECT_EQ(composer->jzModel(), composer->jzArr()[2]);
}

}  // namespace

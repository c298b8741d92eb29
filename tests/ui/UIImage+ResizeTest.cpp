/*
 * Checks resizing, cropping, rotation, thumbnails and the transform that draws an oriented bitmap
 * upright. A bitmap is stored in one layout and shown in another according to its orientation, and
 * the tests pin down which of the two an operation works on: resizing and rotation follow the
 * shown picture, cropping the stored bitmap. Pictures are built from letters, enlarged to blocks
 * where interpolation would blur single pixels. One table of shown layouts serves both the resize
 * test and the transform test.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "../kit/graphics/GraphicsTestSupport.h"
#include "kit/graphics/Context.h"
#include "ui/categories/UIImage+Resize.h"

namespace {

using kit::ImageOrientation;
using kit::ImagePtr;
using kit::InterpolationQuality;
using kit::testsupport::imageFromRows;
using kit::testsupport::letterColor;
using kit::testsupport::rowsOf;

// Each letter blown up to a block of `n` x `n` pixels.
std::vector<std::string> blown(const std::vector<std::string>& rows, int n) {
  // Repeats a letter n times across and the widened row n times down, so {"AB"} with n = 2 gives
  // two rows of "AABB".
  std::vector<std::string> out;
  for (const auto& row : rows) {
    std::string wide;
    for (char c : row) wide += std::string(static_cast<std::size_t>(n), c);
    for (int i = 0; i < n; ++i) out.push_back(wide);
  }
  return out;
}

// The letter at the centre of block (col, row) of a picture cut in `cols` x `rows` blocks.
char blockAt(const kit::Image& image, int cols, int rows, int col, int row) {
  // The centre of block `col` lies at (2 * col + 1) / (2 * cols) of the width. Multiplying before
  // dividing keeps integer precision: the second of 2 blocks in 750 pixels is sampled at 3 * 750 /
  // 4 = 562. Sampling the centre keeps clear of blended block edges.
  const int x = (2 * col + 1) * image.pixelWidth() / (2 * cols), y = (2 * row + 1) * image.pixelHeight() / (2 * rows);
  return kit::testsupport::letterOf(image.pixel(x, y));
}

// Lists how the stored rows ABC / DEF look once shown in each orientation. The four turned ones
// swap the sides, so a 3 x 2 bitmap is shown 2 x 3.
const std::vector<std::pair<ImageOrientation, std::vector<std::string>>>& shownRows() {
  // The table is static because a reference to it is returned; callers may keep using it after the
  // call.
  static const std::vector<std::pair<ImageOrientation, std::vector<std::string>>> table = {
      {ImageOrientation::Up, {"ABC", "DEF"}},
      {ImageOrientation::Down, {"FED", "CBA"}},
      {ImageOrientation::UpMirrored, {"CBA", "FED"}},
      {ImageOrientation::DownMirrored, {"DEF", "ABC"}},
      {ImageOrientation::Left, {"CF", "BE", "AD"}},
      {ImageOrientation::Right, {"DA", "EB", "FC"}},
      {ImageOrientation::LeftMirrored, {"AD", "BE", "CF"}},
      {ImageOrientation::RightMirrored, {"FC", "EB", "DA"}},
  };
  return table;
}

TEST(UIImageResizeTest, ResizeDrawsEveryOrientationUpright) {
  for (const auto& [orientation, shown] : shownRows()) {
    SCOPED_TRACE(static_cast<int>(orientation));
    const ImagePtr image = imageFromRows({"ABC", "DEF"}, 1, orientation);
    const kit::Size size = image->size();
    // The target is twice the shown size, which already has its sides swapped for turned
    // orientations. Without interpolation each pixel becomes an exact 2 x 2 block, so whole rows
    // can be compared.
    const ImagePtr resized = Resize::resizedImage(image, {size.width * 2, size.height * 2}, InterpolationQuality::None);
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->orientation(), ImageOrientation::Up);
    EXPECT_EQ(resized->scale(), 1);
    EXPECT_FALSE(resized->hasAlpha());  // keeps the receiver's layout
    EXPECT_EQ(rowsOf(*resized), blown(shown, 2));

    const ImagePtr fixed = Resize::fixOrientation(image);
    EXPECT_EQ(rowsOf(*fixed), shown);
    EXPECT_EQ(fixed->orientation(), ImageOrientation::Up);
  }
  const ImagePtr up = imageFromRows({"AB"});
  // An upright image is returned as the same object.
  EXPECT_EQ(Resize::fixOrientation(up), up);
  EXPECT_EQ(Resize::fixOrientation(nullptr), nullptr);
  // At the point size, at scale 1: a scale-2 picture gives one pixel per point.
  const ImagePtr retina = imageFromRows(blown({"AB", "CD"}, 2), 2, ImageOrientation::Down);
  const ImagePtr fixedRetina = Resize::fixOrientation(retina);
  EXPECT_EQ(fixedRetina->scale(), 1);
  // The 4 x 4 bitmap at scale 2 measures 2 x 2 points. Down is a half turn, so AB / CD becomes DC
  // / BA.
  EXPECT_EQ(rowsOf(*fixedRetina), (std::vector<std::string>{"DC", "BA"}));
}

TEST(UIImageResizeTest, PortraitCameraStillFilledIntoTheScreen) {
  // The back camera's 3264 x 2448 bitmap held sideways (orientation Right): a 2448 x 3264 portrait.
  const int w = 3264, h = 2448;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      pixels[static_cast<std::size_t>(y) * w + x] = letterColor(y < h / 2 ? (x < w / 2 ? 'A' : 'B') : (x < w / 2 ? 'C' : 'D'));
    }
  }
  const ImagePtr still = kit::Image::fromPixels(w, h, std::move(pixels), 1, ImageOrientation::Right, false);
  ASSERT_EQ(still->size(), (kit::Size{2448, 3264}));
  // Both ratios are equal, 750 / 2448 = 1000 / 3264, so filling the bounds leaves no overhang and
  // the result has exactly the size asked for. That holds only if the shown portrait size is used
  // and not the stored landscape one.
  const ImagePtr screen =
      Resize::resizedImageWithContentMode(still, kit::ContentMode::AspectFill, {750, 1000}, InterpolationQuality::High);
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->pixelWidth(), 750);
  EXPECT_EQ(screen->pixelHeight(), 1000);
  EXPECT_EQ(screen->orientation(), ImageOrientation::Up);
  // Turned a quarter clockwise: the bitmap's lower-left block is now top left.
  EXPECT_EQ(blockAt(*screen, 2, 2, 0, 0), 'C');
  EXPECT_EQ(blockAt(*screen, 2, 2, 1, 0), 'A');
  EXPECT_EQ(blockAt(*screen, 2, 2, 0, 1), 'D');
  EXPECT_EQ(blockAt(*screen, 2, 2, 1, 1), 'B');
}

TEST(UIImageResizeTest, ContentModesPickOneRatio) {
  const ImagePtr image = kit::Image::blank({400, 300}, kit::Color::red());
  struct Case {
    kit::ContentMode mode;
    kit::Size bounds;
    int width, height;
  };
  const Case cases[] = {
      {kit::ContentMode::AspectFit, {100, 100}, 100, 75},
      {kit::ContentMode::AspectFill, {100, 100}, 134, 100},  // 133.3 widened to whole pixels
      {kit::ContentMode::AspectFit, {800, 300}, 400, 300},
      {kit::ContentMode::AspectFill, {800, 300}, 800, 600},
  };
  // Fit takes the smaller of the two ratios and fill the larger. For 400 x 300 in {800, 300} they
  // are 2 and 1, so fit keeps 400 x 300 and fill gives 800 x 600. Fill does not cut the overhang
  // off, so its result may exceed the bounds.
  for (const auto& c : cases) {
    const ImagePtr resized = Resize::resizedImageWithContentMode(image, c.mode, c.bounds, InterpolationQuality::Default);
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->pixelWidth(), c.width);
    EXPECT_EQ(resized->pixelHeight(), c.height);
  }
  for (auto mode : {kit::ContentMode::ScaleToFill, kit::ContentMode::Center, kit::ContentMode::Redraw}) {
    try {
      Resize::resizedImageWithContentMode(image, mode, {10, 10}, InterpolationQuality::Default);
      // Reached only when the call returns normally, since an exception jumps straight to the
      // handler.
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
      // The message names the mode by its numeric value, so the expected text is built from the
      // same enum value.
      EXPECT_EQ(std::string(e.what()), "Unsupported content mode: " + std::to_string(static_cast<int>(mode)));
    }
  }
  EXPECT_EQ(Resize::resizedImage(image, {0, 10}, InterpolationQuality::Default), nullptr);
}

TEST(UIImageResizeTest, CropsInBitmapPixels) {
  // Orientation and scale are not applied: the rectangle is in the stored bitmap.
  const ImagePtr image = imageFromRows({"ABC", "DEF"}, 2, ImageOrientation::Right);
  struct Case {
    kit::Rect rect;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {{1, 0, 2, 2}, {"BC", "EF"}},
      {{2, 1, 5, 5}, {"F"}},              // partly outside: the part inside
      {{-1, -1, 2, 2}, {"A"}},
      {{0.5, 0.2, 1, 0.5}, {"AB"}},       // widened to whole pixels
  };
  // Edges are moved outwards to whole pixels and then limited to the bitmap. {0.5, 0.2, 1, 0.5}
  // spans x 0.5 to 1.5 and y 0.2 to 0.7, which widens to columns 0 and 1 of row 0, hence "AB".
  for (const auto& c : cases) {
    const ImagePtr cropped = Resize::croppedImage(image, c.rect);
    ASSERT_TRUE(cropped);
    EXPECT_EQ(rowsOf(*cropped), c.rows);
    EXPECT_EQ(cropped->scale(), 1);
    EXPECT_EQ(cropped->orientation(), ImageOrientation::Up);
  }
  // Nothing of this rectangle lies inside the 3 x 2 bitmap, so there is no image at all, not an
  // empty one.
  EXPECT_EQ(Resize::croppedImage(image, {5, 5, 2, 2}), nullptr);
  EXPECT_EQ(Resize::croppedImage(nullptr, {0, 0, 1, 1}), nullptr);
}

TEST(UIImageResizeTest, RotatesClockwiseInsideTheTurnedBox) {
  const ImagePtr landscape = imageFromRows(blown({"AB"}, 10));  // 20 x 10
  const ImagePtr upsideDown = Resize::rotatedByDegrees(landscape, 180);
  ASSERT_TRUE(upsideDown);
  EXPECT_EQ(upsideDown->pixelWidth(), 20);
  EXPECT_EQ(upsideDown->pixelHeight(), 10);
  // A half turn keeps the box at 20 x 10 and swaps the two ends.
  EXPECT_EQ(blockAt(*upsideDown, 2, 1, 0, 0), 'B');
  EXPECT_EQ(blockAt(*upsideDown, 2, 1, 1, 0), 'A');

  const ImagePtr portrait = Resize::rotatedByDegrees(landscape, 90);
  EXPECT_EQ(portrait->pixelWidth(), 10);
  EXPECT_EQ(portrait->pixelHeight(), 20);
  EXPECT_EQ(blockAt(*portrait, 1, 2, 0, 0), 'A');  // the left end went to the top
  EXPECT_EQ(blockAt(*portrait, 1, 2, 0, 1), 'B');
  const ImagePtr back = Resize::rotatedByDegrees(landscape, -90);
  // A negative angle turns counter-clockwise, so the right end, B, goes to the top.
  EXPECT_EQ(blockAt(*back, 1, 2, 0, 0), 'B');
  EXPECT_TRUE(back->hasAlpha());

  // 45 degrees: a larger box with transparent corners.
  const ImagePtr tilted = Resize::rotatedByDegrees(imageFromRows(blown({"A"}, 10)), 45);
  EXPECT_EQ(tilted->pixelWidth(), 15);  // 14.14 widened
  // The turned square touches the sides of its box only at its corners, which leaves the corners
  // of the box uncovered.
  EXPECT_EQ(tilted->pixel(0, 0) >> 24, 0u);
  EXPECT_EQ(tilted->pixel(7, 7), letterColor('A'));

  // A photo that still carries its camera orientation turns as it is shown.
  const ImagePtr sideways = imageFromRows(blown({"A", "B"}, 10), 1, ImageOrientation::Right);  // shown as "BA"
  // Even a turn by 0 redraws the picture: the stored bitmap is 10 x 20 with A above B, and the
  // result is the shown 20 x 10 with B on the left.
  const ImagePtr same = Resize::rotatedByDegrees(sideways, 0);
  EXPECT_EQ(same->pixelWidth(), 20);
  EXPECT_EQ(blockAt(*same, 2, 1, 0, 0), 'B');
  EXPECT_EQ(blockAt(*same, 2, 1, 1, 0), 'A');
}

TEST(UIImageResizeTest, ThumbnailsAreCentredSquaresWithRoundedTransparentEdges) {
  // 400 x 300 in four stripes; the thumbnail of 100 shows the middle square (most of B and C).
  const ImagePtr stripes = imageFromRows(std::vector<std::string>(300, blown({"ABCD"}, 100).front()));
  // Filling 100 x 100 scales the picture to 133.3 x 100, widened to 134. The 34 extra columns are
  // cut evenly, 17 from each side.
  const ImagePtr plain = Resize::thumbnailImage(stripes, 100, 0, 0, InterpolationQuality::High);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->pixelWidth(), 100);
  EXPECT_EQ(plain->pixelHeight(), 100);
  EXPECT_EQ(plain->pixel(5, 50), letterColor('A'));    // 134 wide, cut from x = 17: A up to 16.5
  // Column 30 is column 47 of the 134 wide picture, about x = 140 in the source, which is in
  // stripe B.
  EXPECT_EQ(plain->pixel(30, 50), letterColor('B'));
  EXPECT_EQ(plain->pixel(70, 50), letterColor('C'));
  EXPECT_EQ(plain->pixel(0, 0) >> 24, 0xffu);          // no rounding without a radius

  const ImagePtr rounded = Resize::thumbnailImage(stripes, 100, 0, 20, InterpolationQuality::High);
  // The corner arc of radius 20 is centred at (20, 20). Pixel (1, 1) is about 26 away from it and
  // so lies outside, while the middle of the top edge stays opaque.
  EXPECT_EQ(rounded->pixel(1, 1) >> 24, 0u);
  EXPECT_EQ(rounded->pixel(50, 1) >> 24, 0xffu);
  EXPECT_TRUE(rounded->hasAlpha());

  const ImagePtr bordered = Resize::thumbnailImage(stripes, 100, 5, 10, InterpolationQuality::High);
  EXPECT_EQ(bordered->pixelWidth(), 110);  // the border is added around the square
  // The picture covers 5 to 104 both ways inside the 110 pixel square. Column 2 falls in the left
  // border and row 107, checked next, in the bottom one.
  EXPECT_EQ(bordered->pixel(2, 55) >> 24, 0u);
  EXPECT_EQ(bordered->pixel(55, 107) >> 24, 0u);
  EXPECT_EQ(bordered->pixel(55, 55) >> 24, 0xffu);
  EXPECT_EQ(Resize::thumbnailImage(nullptr, 100, 0, 0, InterpolationQuality::High), nullptr);
}

TEST(UIImageResizeTest, TransformForOrientationMapsTheDrawnRectangleOntoTheNewSize) {
  for (const auto& [orientation, shown] : shownRows()) {
    const ImagePtr image = imageFromRows({"ABC", "DEF"}, 1, orientation);
    const kit::Size newSize = image->size();
    const kit::AffineTransform t = Resize::transformForOrientation(image, newSize);
    const bool transposed = kit::isTransposed(orientation);
    // The transform is applied to the bitmap before it is turned, so for a transposed orientation
    // the rectangle needs its sides swapped. With Right the new size is 2 x 3 and the drawn
    // rectangle 3 x 2.
    const kit::Rect drawn(0, 0, transposed ? newSize.height : newSize.width, transposed ? newSize.width : newSize.height);
    // This compares the covered area only; the order of the pixels inside it is settled by the row
    // comparison in ResizeDrawsEveryOrientationUpright.
    EXPECT_EQ(t.apply(drawn), kit::Rect(0, 0, newSize.width, newSize.height)) << static_cast<int>(orientation);
  }
}

}  // namespace

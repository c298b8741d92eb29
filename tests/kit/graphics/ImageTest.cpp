/*
 * Checks pictures through their whole life: made from pixels or a cairo surface, encoded as PNG or
 * JPEG, and decoded again at full size or shrunk. Helpers build known pictures and raw PNG files,
 * and the tests compare what comes back by size, orientation, scale and pixel words, exactly for
 * PNG and within a tolerance for JPEG. Damaged input must yield a null image and a log line. Tests
 * that need real files write them under the folder named by an environment variable and read them
 * back from there.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "GraphicsTestSupport.h"
#include "kit/foundation/Log.h"
#include "kit/graphics/Context.h"
#include "kit/graphics/Image.h"

namespace kit {
namespace {

using testsupport::imageFromRows;
using testsupport::rowsOf;

// The variable must be set before the tests run, since a path cannot be built from the null
// pointer getenv gives for an unset name.
std::filesystem::path home() { return std::getenv("FILMFRAME_HOME"); }

// The temporary stream is closed at the end of the statement, so the bytes are written out before
// the caller opens the file again.
void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A smooth picture, as photos are, so JPEG quality shows in both size and error.
ImagePtr gradient(int w, int h) {
  // Red runs from 0 to 255 across and green from 0 to 255 down, with blue fixed at 0x60. Both
  // sides must be at least 2, because the steps divide by w - 1 and h - 1.
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t r = static_cast<std::uint32_t>(x * 255 / (w - 1)), g = static_cast<std::uint32_t>(y * 255 / (h - 1));
      pixels.push_back(0xff000000u | (r << 16) | (g << 8) | 0x60u);
    }
  }
  return Image::fromPixels(w, h, std::move(pixels), 1, ImageOrientation::Up, false);
}

// Finds the largest difference in a single channel, alpha included, over the pixels of the first
// picture. The second must have the same size, or the figure compares against pixels that are not
// there.
int maxChannelError(const Image& a, const Image& b) {
  int worst = 0;
  for (int y = 0; y < a.pixelHeight(); ++y) {
    for (int x = 0; x < a.pixelWidth(); ++x) {
      for (int shift = 0; shift < 32; shift += 8) {
        const int ca = static_cast<int>((a.pixel(x, y) >> shift) & 0xff), cb = static_cast<int>((b.pixel(x, y) >> shift) & 0xff);
        worst = std::max(worst, std::abs(ca - cb));
      }
    }
  }
  return worst;
}

TEST(ImageTest, PointSizeFollowsScaleAndOrientation) {
  struct Case {
    ImageOrientation orientation;
    Size size;
  };
  const Case cases[] = {
      {ImageOrientation::Up, {4, 2}},           {ImageOrientation::Down, {4, 2}},
      {ImageOrientation::UpMirrored, {4, 2}},   {ImageOrientation::DownMirrored, {4, 2}},
      {ImageOrientation::Left, {2, 4}},         {ImageOrientation::Right, {2, 4}},
      {ImageOrientation::LeftMirrored, {2, 4}}, {ImageOrientation::RightMirrored, {2, 4}},
  };
  // Scale 2 turns 8 x 4 pixels into 4 x 2 points. The orientations that turn by a quarter swap the
  // point size to 2 x 4, yet the stored bitmap must stay 8 x 4 in all eight cases.
  const ImagePtr bitmap = Image::blank({8, 4}, Color::red(), 1)->withScale(2);  // 8 x 4 pixels
  for (const auto& c : cases) {
    const ImagePtr image = bitmap->withOrientation(c.orientation);
    EXPECT_EQ(image->size(), c.size) << static_cast<int>(c.orientation);
    EXPECT_EQ(image->pixelWidth(), 8);
    EXPECT_EQ(image->pixelHeight(), 4);
  }
}

TEST(ImageTest, BlankFillsWithPremultipliedColour) {
  const ImagePtr image = Image::blank({3, 2}, Color(1, 1, 1, 0.5), 2);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 6);
  EXPECT_EQ(image->pixelHeight(), 4);
  EXPECT_EQ(image->size(), (Size{3, 2}));
  // The last pixel of 6 x 4. White at half alpha is stored multiplied: 0.5 * 255 = 127.5, rounded
  // to 0x80 in all four bytes.
  EXPECT_EQ(image->pixel(5, 3), 0x80808080u);
  EXPECT_TRUE(image->hasAlpha());
  EXPECT_FALSE(Image::blank({3, 2}, Color::red())->hasAlpha());
  // A side of zero gives null rather than an empty picture, so callers have to test the result.
  EXPECT_EQ(Image::blank({0, 2}, Color::red()), nullptr);
  EXPECT_EQ(Image::fromPixels(2, 2, {1, 2, 3}), nullptr);  // wrong pixel count
}

TEST(ImageTest, PngKeepsTranslucentPixels) {
  const ImagePtr image = Image::fromPixels(
      3, 1, {Color::fromRGBA8(200, 100, 50, 128).premultipliedARGB(), 0x00000000u, 0xff102030u});
  // PNG stores straight colour while the bitmap holds premultiplied words, so the encoder divides
  // by alpha and the decoder multiplies again. The two roundings must cancel for the word to come
  // back unchanged.
  const auto png = image->encodePNG();
  ASSERT_FALSE(png.empty());
  const ImagePtr back = Image::fromData(std::span<const std::uint8_t>(png));
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->hasAlpha());
  EXPECT_EQ(back->pixel(0, 0), image->pixel(0, 0));
  EXPECT_EQ(back->pixel(1, 0), 0u);
  EXPECT_EQ(back->pixel(2, 0), 0xff102030u);
  const Color c = back->getPixel(0, 0);
  EXPECT_NEAR(c.red8(), 200, 1);
  EXPECT_EQ(c.alpha8(), 128);
}

TEST(ImageTest, OpaquePngHasNoAlphaAndIsWrittenUpright) {
  // Right means the bitmap is shown turned a quarter clockwise, so two rows of three letters
  // become three rows of two.
  const ImagePtr image = imageFromRows({"ABC", "DEF"}, 1, ImageOrientation::Right);
  const auto png = image->encodePNG();
  const ImagePtr back = Image::fromData(std::span<const std::uint8_t>(png));
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->hasAlpha());
  EXPECT_EQ(back->orientation(), ImageOrientation::Up);
  // PNG keeps no orientation, so the picture is stored as it is shown.
  EXPECT_EQ(rowsOf(*back), (std::vector<std::string>{"DA", "EB", "FC"}));
}

TEST(ImageTest, JpegQualityTradesSizeForError) {
  const ImagePtr image = gradient(64, 48);
  const auto high = image->encodeJPEG(0.95), low = image->encodeJPEG(0.1);
  ASSERT_FALSE(high.empty());
  ASSERT_FALSE(low.empty());
  EXPECT_LT(low.size(), high.size());
  const ImagePtr highBack = Image::fromData(std::span<const std::uint8_t>(high));
  const ImagePtr lowBack = Image::fromData(std::span<const std::uint8_t>(low));
  ASSERT_TRUE(highBack && lowBack);
  EXPECT_FALSE(highBack->hasAlpha());
  EXPECT_EQ(highBack->pixelWidth(), 64);
  EXPECT_EQ(highBack->pixelHeight(), 48);
  // JPEG loses detail even at high quality, so up to 8 of 255 levels may differ. The low quality
  // is held only to being worse than the high one, as its exact error depends on the encoder.
  EXPECT_LE(maxChannelError(*image, *highBack), 8);
  EXPECT_GT(maxChannelError(*image, *lowBack), maxChannelError(*image, *highBack));
  EXPECT_EQ(highBack->pixel(0, 0) >> 24, 0xffu);
}

TEST(ImageTest, ABigPictureDecodesNoLargerThanAsked) {
  const ImagePtr image = gradient(800, 600);
  const auto jpeg = image->encodeJPEG(0.9);
  const auto png = image->encodePNG();
  struct Case {
    const std::vector<std::uint8_t>* bytes;
    DecodeLimit limit;
    int width, height;
  };
  // A limit is a floor for the sides, and 0 asks nothing of that side. The decoder takes the
  // smallest step that still reaches it and never enlarges. JPEG steps are eighths: 800 * 2 / 8 =
  // 200 meets 200, but 201 needs 3/8, which is 300. PNG divides by whole numbers: 800 / 3 = 266
  // still reaches 201, while 800 / 4 = 200 does not.
  const Case cases[] = {
      {&jpeg, {}, 800, 600},          // no limit
      {&jpeg, {1000, 0}, 800, 600},   // already small enough
      {&jpeg, {800, 0}, 800, 600},
      {&jpeg, {200, 0}, 200, 150},    // 2/8
      {&jpeg, {201, 0}, 300, 225},    // 3/8: 2/8 would fall short
      {&jpeg, {1, 0}, 100, 75},       // 1/8 is the smallest step
      {&jpeg, {0, 150}, 200, 150},    // the shorter side keeps 150
      {&jpeg, {200, 151}, 300, 225},  // both sides are kept
      {&png, {200, 0}, 200, 150},     // a quarter: whole factors
      {&png, {201, 0}, 266, 200},     // a third; the last columns make no whole square
      {&png, {0, 150}, 200, 150},
      {&png, {1000, 0}, 800, 600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.bytes == &png ? "png " : "jpeg ") << c.limit.longSide << " "
                                    << c.limit.shortSide);
    const ImagePtr back = Image::fromData(std::span<const std::uint8_t>(*c.bytes), 1, c.limit);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixelWidth(), c.width);
    EXPECT_EQ(back->pixelHeight(), c.height);
    // The same picture, only smaller: its middle keeps its colour.
    const Color middle = back->getPixel(c.width / 2, c.height / 2), expected = image->getPixel(400, 300);
    // The tolerance of 0.06 is about 15 of 255 levels, room for JPEG loss and for the shrunk
    // middle pixel covering a block of the original. Blue is the same all over the gradient, so it
    // would show nothing.
    EXPECT_NEAR(middle.r, expected.r, 0.06);
    EXPECT_NEAR(middle.g, expected.g, 0.06);
  }
}

// Read smaller, a PNG's pixel is the mean of the square it stands for, translucent ones weighed
// by their alpha as a person would see them over any background.
TEST(ImageTest, AShrunkPngAveragesEachSquare) {
  // Rows of 4: a 2 x 2 square of opaque red and clear, one of half-transparent blue and opaque
  // blue; a fifth row and column make no whole square and are left out.
  const std::uint32_t red = 0xffff0000u, clear = 0, halfBlue = 0x80000080u, blue = 0xff0000ffu;
  // The words are premultiplied, so a square's mean is taken channel by channel. The first square
  // has two red and two clear pixels: alpha and red are both 2 * 255 / 4 = 127.5, stored as 0x80.
  // The second has two half and two full blues: (2 * 128 + 2 * 255) / 4 = 191.5, stored as 0xc0.
  std::vector<std::uint32_t> px = {red, clear, halfBlue, blue, red,  //
                                   clear, red, blue, halfBlue, red,  //
                                   red, red, red, red, red,          //
                                   red, red, red, red, red,          //
                                   blue, blue, blue, blue, blue};
  const auto picture = Image::fromPixels(5, 5, std::move(px));
  const auto png = picture->encodePNG();
  // A long side of 5 asked to keep at least 2 allows a factor of 2, giving 2 x 2 squares with one
  // row and one column over.
  const ImagePtr back = Image::fromData(std::span<const std::uint8_t>(png), 1, DecodeLimit{2, 0});
  ASSERT_TRUE(back);
  ASSERT_EQ(back->pixelWidth(), 2);
  ASSERT_EQ(back->pixelHeight(), 2);
  EXPECT_TRUE(back->hasAlpha());
  // Red over half the square: half-transparent red.
  EXPECT_EQ(back->pixel(0, 0), 0x80800000u);
  // Blue at alpha (128 + 255) / 2.
  EXPECT_EQ(back->pixel(1, 0) >> 24, 0xc0u);
  EXPECT_EQ(back->pixel(1, 0) & 0xffu, 0xc0u);
  EXPECT_EQ(back->pixel(0, 1), red);
  EXPECT_EQ(back->pixel(1, 1), red);
}

// Straight RGBA rows written as a PNG, Adam7-interlaced or not.
std::vector<std::uint8_t> rgbaPng(int w, int h, const std::vector<std::uint8_t>& rgba, bool interlaced) {
  // Goes to libpng directly so that a test can choose interlacing and hand over straight RGBA
  // bytes. The input must hold w * h * 4 bytes, rows from the top without padding.
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng takes a plain function pointer, so the lambda can capture nothing; the output vector
  // travels as the io pointer and is fetched back inside. libpng hands over the file in pieces,
  // hence the appending.
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
        bytes->insert(bytes->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGBA,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_bytep> rows;
  // libpng's row pointers are not const although writing only reads them, so the cast changes no
  // data.
  for (int y = 0; y < h; ++y) rows.push_back(const_cast<png_bytep>(rgba.data() + static_cast<std::size_t>(y) * w * 4));
  // This call runs all the Adam7 passes itself when the header asks for them, so the same code
  // serves both layouts.
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Lists the pixel words row by row, so that comparing two vectors checks whole pictures at once.
std::vector<std::uint32_t> pixelsOf(const Image& image) {
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < image.pixelHeight(); ++y) {
    for (int x = 0; x < image.pixelWidth(); ++x) pixels.push_back(image.pixel(x, y));
  }
  return pixels;
}

// An interlaced PNG read smaller gives the very pixels its plain twin gives, at every shape and
// step, translucent pixels included, one-row pictures whose passes skip rows among them.
TEST(ImageTest, AnInterlacedPngShrinksAsItsPlainTwin) {
  struct Case {
    int w, h;
    DecodeLimit limit;
  };
  // On a long side of 37, the limits 18, 12, 7 and 4 lead to factors 2, 3, 5 and 9, so squares
  // fall differently across Adam7's 8 x 8 pattern. The next case limits the short side: 29 / 3 =
  // 9.
  const Case cases[] = {{37, 29, {18, 0}}, {37, 29, {12, 0}}, {37, 29, {7, 0}},  {37, 29, {4, 0}},
                        {29, 37, {0, 9}},  {40, 1, {10, 0}},  {1, 40, {10, 0}},  {9, 9, {1, 0}}};
  // The fixed seed gives the same bytes on each run, so a failing case can be repeated. Alpha is
  // random too, which makes the weighing by alpha matter.
  std::mt19937 random(5);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " to " << c.limit.longSide << "/" << c.limit.shortSide);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(c.w) * c.h * 4);
    for (auto& byte : rgba) byte = static_cast<std::uint8_t>(random());
    const auto plain = rgbaPng(c.w, c.h, rgba, false), interlaced = rgbaPng(c.w, c.h, rgba, true);
    const ImagePtr expected = Image::fromData(std::span<const std::uint8_t>(plain), 1, c.limit);
    const ImagePtr back = Image::fromData(std::span<const std::uint8_t>(interlaced), 1, c.limit);
    ASSERT_TRUE(expected && back);
    // Guards the test itself: if the plain file were decoded at full size, equal twins would say
    // nothing about shrinking.
    ASSERT_LT(expected->pixelWidth() * expected->pixelHeight(), c.w * c.h) << "read smaller";
    EXPECT_EQ(back->pixelWidth(), expected->pixelWidth());
    EXPECT_EQ(back->pixelHeight(), expected->pixelHeight());
    EXPECT_EQ(pixelsOf(*back), pixelsOf(*expected));
  }
}

// A small file may claim a picture far too big to hold whole; asked smaller, an interlaced one
// is read as a plain one is, never whole.
TEST(ImageTest, AHugeInterlacedPngIsReadSmallerNeverWhole) {
  // Keeping 400 of 40000 columns means a factor of 100. The 16 rows do not fill one square of that
  // height, yet the result must still have one row.
  const int w = 40000, h = 16;  // wider than any bitmap may be
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      // Channel 0 is red and channel 2 is blue. The colours meet at column 20000, a multiple of
      // 100, so no square mixes them and both ends can be compared exactly.
      p[x < w / 2 ? 0 : 2] = 255;
      p[3] = 255;
    }
  }
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "plain");
    const auto png = rgbaPng(w, h, rgba, interlaced);
    // The raw pixels take 40000 * 16 * 4 = 2,560,000 bytes; the bound proves that the file really
    // is small beside the picture it claims.
    ASSERT_LT(png.size(), 100'000u);
    const ImagePtr back = Image::fromData(std::span<const std::uint8_t>(png), 1, DecodeLimit{400, 0});
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixelWidth(), 400);
    EXPECT_EQ(back->pixelHeight(), 1);
    EXPECT_EQ(back->pixel(0, 0), 0xffff0000u);
    EXPECT_EQ(back->pixel(399, 0), 0xff0000ffu);
  }
}

TEST(ImageTest, JpegCarriesEveryOrientationThroughExif) {
  const ImagePtr bitmap = gradient(8, 4);
  // The cast relies on the eight orientations being numbered 0 to 7 in the enum.
  for (int o = 0; o < 8; ++o) {
    const auto orientation = static_cast<ImageOrientation>(o);
    const auto jpeg = bitmap->withOrientation(orientation)->encodeJPEG(0.8);
    const ImagePtr back = Image::fromData(std::span<const std::uint8_t>(jpeg));
    ASSERT_TRUE(back) << o;
    EXPECT_EQ(back->orientation(), orientation);
    EXPECT_EQ(back->pixelWidth(), 8);  // the bitmap is stored as taken
    EXPECT_EQ(orientationFromExif(exifFromOrientation(orientation)), orientation);
  }
  // EXIF numbers its orientations from 1 to 8, and 6 and 8 are the quarter turns that are easily
  // swapped. Numbers outside that range, such as 0 and 99, fall back to Up.
  EXPECT_EQ(orientationFromExif(6), ImageOrientation::Right);
  EXPECT_EQ(orientationFromExif(8), ImageOrientation::Left);
  EXPECT_EQ(orientationFromExif(0), ImageOrientation::Up);
  EXPECT_EQ(orientationFromExif(99), ImageOrientation::Up);
}

TEST(ImageTest, BrokenDataGivesNoImageAndALogLine) {
  const auto jpeg = gradient(32, 32)->encodeJPEG(0.9);
  const auto png = gradient(32, 32)->encodePNG();
  auto cut = [](std::vector<std::uint8_t> bytes, std::size_t keep) {
    bytes.resize(keep);
    return bytes;
  };
  std::vector<std::uint8_t> corruptJpeg = jpeg;
  // The first 20 bytes stay, so the data still starts as a JPEG and the failure has to come from
  // the segments behind.
  for (std::size_t i = 20; i < 200 && i < corruptJpeg.size(); ++i) corruptJpeg[i] = 0xff;
  // A header claiming 60000 x 60000 pixels: refused before anything that size is allocated.
  std::vector<std::uint8_t> huge = jpeg;
  for (std::size_t i = 0; i + 8 < huge.size(); ++i) {
    // 0xffc0 marks a baseline frame header. After the marker come two length bytes and one for
    // precision, so height sits at offsets 5 and 6 and width at 7 and 8. 0xea60 is 60000.
    if (huge[i] == 0xff && huge[i + 1] == 0xc0) {
      huge[i + 5] = 0xea, huge[i + 6] = 0x60, huge[i + 7] = 0xea, huge[i + 8] = 0x60;
      break;
    }
  }
  std::vector<std::uint8_t> corruptPng = png;
  corruptPng[20] ^= 0x55;  // inside IHDR: its CRC no longer matches
  // The cuts fall inside headers as well as inside pixel data. A picture that ends early counts as
  // broken as a whole: half a JPEG must give null, not its upper part.
  const std::vector<std::vector<std::uint8_t>> broken = {
      {},
      {0xff, 0xd8, 0xff},
      {'h', 'e', 'l', 'l', 'o'},
      cut(jpeg, jpeg.size() / 2),
      cut(jpeg, 300),
      cut(png, png.size() / 2),
      cut(png, 40),
      corruptJpeg,
      corruptPng,
      huge,
  };
  for (std::size_t i = 0; i < broken.size(); ++i) {
    // A new capture for each input, so a line logged for an earlier one cannot satisfy the check
    // for this one.
    LogCapture log;
    EXPECT_EQ(Image::fromData(std::span<const std::uint8_t>(broken[i])), nullptr) << i;
    EXPECT_TRUE(log.contains("Image:")) << i;
  }
}

TEST(ImageTest, DamagedBytesNeverCrashTheDecoders) {
  // Bytes changed at random places: each try decodes to a whole picture or to nothing.
  std::mt19937 random(11);
  for (const auto& original : {gradient(24, 16)->encodeJPEG(0.7), gradient(24, 16)->encodePNG()}) {
    for (int round = 0; round < 150; ++round) {
      std::vector<std::uint8_t> bytes = original;
      // Starting at 2 keeps the first two bytes, which are the whole JPEG start marker, so damaged
      // JPEGs still begin as JPEGs.
      std::uniform_int_distribution<std::size_t> at(2, bytes.size() - 1);
      // Rounds change one to four bytes in turn. A place may be drawn twice, or a byte replaced by
      // its own value, so some tries can be undamaged; hence both outcomes are accepted below.
      for (int k = 0; k < 1 + round % 4; ++k) bytes[at(random)] = static_cast<std::uint8_t>(random());
      LogCapture quiet;
      const ImagePtr image = Image::fromData(std::span<const std::uint8_t>(bytes));
      if (image) {
        EXPECT_GT(image->pixelWidth(), 0);
        EXPECT_GT(image->pixelHeight(), 0);
      }
    }
  }
}

TEST(ImageTest, ReadsFilesAndTakesTheScaleFromTheName) {
  const ImagePtr image = gradient(8, 6);
  EXPECT_TRUE(image->writePNG((home() / "icon@2x.png").string()));
  EXPECT_TRUE(image->writeJPEG((home() / "photo.jpg").string(), 0.9));
  const ImagePtr two = Image::fromFile((home() / "icon@2x.png").string());
  ASSERT_TRUE(two);
  EXPECT_EQ(two->scale(), 2);
  EXPECT_EQ(two->size(), (Size{4, 3}));
  const ImagePtr one = Image::fromFile((home() / "photo.jpg").string());
  ASSERT_TRUE(one);
  EXPECT_EQ(one->scale(), 1);
  // A scale passed in wins over the one in the name.
  EXPECT_EQ(Image::fromFile((home() / "icon@2x.png").string(), 3)->scale(), 3);

  // Forty bytes are missing from the end, so the headers are whole and the fault shows only near
  // the end of decoding.
  writeBytes(home() / "truncated.jpg", [] {
    auto bytes = gradient(32, 32)->encodeJPEG(0.9);
    bytes.resize(bytes.size() - 40);
    return bytes;
  }());
  // One capture spans all three failures, so each log line must name its own file for the checks
  // below to tell them apart.
  LogCapture log;
  EXPECT_EQ(Image::fromFile((home() / "truncated.jpg").string()), nullptr);
  EXPECT_EQ(Image::fromFile((home() / "missing.png").string()), nullptr);
  // A folder opens as a stream but cannot be read: no picture, and no exception.
  std::filesystem::create_directories(home() / "folder.png");
  EXPECT_EQ(Image::fromFile((home() / "folder.png").string()), nullptr);
  EXPECT_TRUE(log.contains("truncated.jpg"));
  EXPECT_TRUE(log.contains("missing.png"));
  EXPECT_TRUE(log.contains("folder.png"));
}

TEST(ImageTest, CairoSurfacesAreCopied) {
  // In an RGB24 surface cairo leaves the top byte of each word unused, so the image has to supply
  // 0xff there itself.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 2, 2);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0, 0, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
  const ImagePtr image = Image::fromCairoSurface(surface, 2);
  // The surface goes before the first pixel is read, so the checks below hold only if the image
  // has its own copy.
  cairo_surface_destroy(surface);
  ASSERT_TRUE(image);
  EXPECT_FALSE(image->hasAlpha());
  EXPECT_EQ(image->pixel(1, 1), 0xff0000ffu);
  EXPECT_EQ(image->size(), (Size{1, 1}));
  EXPECT_EQ(image->pixel(2, 0), 0u);  // out of range
}

// Where words are drawn into a picture, from its JPEG comment. A crop that cut words keeps their
// box as it was, running past the picture's edge: the box must come through whole, for the words
// to be found cut.
TEST(ImageTest, DrawnTextBoxesComeThroughAsWrittenEvenPastThePicturesEdge) {
  const auto bytes = Image::blank({200, 100}, Color::fromRGB(0xeeeeee))->encodeJPEG();
  // Puts a comment segment right behind the two-byte start marker and leaves the rest of the JPEG
  // as encoded.
  const auto withComment = [&](const std::string& comment) {
    std::vector<std::uint8_t> marked(bytes.begin(), bytes.begin() + 2);
    // The length counts its own two bytes but not the marker, and is written high byte first: the
    // 12 letters of "made by hand" give 14, or 00 0e.
    const auto length = static_cast<std::uint16_t>(comment.size() + 2);
    marked.insert(marked.end(), {0xff, 0xfe, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
    marked.insert(marked.end(), comment.begin(), comment.end());
    marked.insert(marked.end(), bytes.begin() + 2, bytes.end());
    return Image::fromData(std::span<const std::uint8_t>(marked));
  };
  // Boxes are x, y, width, height, parted by semicolons. Negative origins and fractions are kept,
  // and spaces around numbers do no harm. In the fourth comment, the box of zero width and the
  // stray x are dropped without losing the good box before them. A comment without the leading
  // word gives no boxes.
  const struct {
    const char* comment;
    std::vector<Rect> boxes;
  } cases[] = {
      {"filmframe-text 20,60,160,30", {Rect(20, 60, 160, 30)}},
      {"filmframe-text -12,60,160,30;150,-8,80,20", {Rect(-12, 60, 160, 30), Rect(150, -8, 80, 20)}},
      {"filmframe-text 20,80.5,190.5,30", {Rect(20, 80.5, 190.5, 30)}},
      {"filmframe-text 10, 10, 50, 20 ; 0,0,0,5;x", {Rect(10, 10, 50, 20)}},
      {"made by hand", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.comment);
    const ImagePtr image = withComment(c.comment);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->drawnTextBoxes(), c.boxes);
  }
}

}  // namespace
}  // namespace kit

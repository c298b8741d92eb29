// Pictures as phones and desktops store them, written by this machine's own libvips: each must
// reach the app upright and in its colours, through the roads a pick and a grid cell take.
#include <gtest/gtest.h>
#include <unistd.h>
#include <vips/vips.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "kit/graphics/Image.h"
#include "kit/media/ImagePickerController.h"
#include "kit/media/PhotoAlbum.h"

namespace kit {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 32, kHeight = 24;  // upright

// The upright picture: red, green / blue, white quarters, told apart whichever way it is turned
// or mirrored.
struct Rgb {
  int r, g, b;
};
Rgb quarter(double x, double y) {
  const bool right = x >= kWidth / 2.0, bottom = y >= kHeight / 2.0;
  if (!bottom) return right ? Rgb{20, 200, 40} : Rgb{220, 30, 30};
  return right ? Rgb{250, 250, 250} : Rgb{30, 40, 210};
}

struct Unref {
  void operator()(VipsImage* image) const {
    if (image) g_object_unref(image);
  }
};
using VipsPtr = std::unique_ptr<VipsImage, Unref>;

// The bitmap a camera stores for that EXIF orientation: turned so that showing it upright gives
// the quarters above, `scale` times their size.
VipsPtr storedPicture(int exif, int scale) {
  const ImageOrientation orientation = orientationFromExif(exif);
  const int w = (isTransposed(orientation) ? kHeight : kWidth) * scale;
  const int h = (isTransposed(orientation) ? kWidth : kHeight) * scale;
  const AffineTransform toUpright = orientationTransform(orientation, w, h);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Point p = toUpright.apply(Point{x + 0.5, y + 0.5});
      const Rgb c = quarter(p.x / scale, p.y / scale);
      std::uint8_t* d = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
      d[0] = static_cast<std::uint8_t>(c.r), d[1] = static_cast<std::uint8_t>(c.g), d[2] = static_cast<std::uint8_t>(c.b);
    }
  VipsPtr image(vips_image_new_from_memory_copy(rgb.data(), rgb.size(), w, h, 3, VIPS_FORMAT_UCHAR));
  image->Type = VIPS_INTERPRETATION_sRGB;
  if (exif != 1) vips_image_set_int(image.get(), "orientation", exif);
  return image;
}

// Another form of the same pixels before saving (CMYK, 16-bit, grey, alpha).
using Reform = std::function<VipsImage*(VipsImage*)>;

VipsImage* toCmyk(VipsImage* in) {
  VipsImage* out = nullptr;
  return vips_colourspace(in, &out, VIPS_INTERPRETATION_CMYK, nullptr) == 0 ? out : nullptr;
}
VipsImage* to16Bit(VipsImage* in) {
  VipsImage* out = nullptr;
  return vips_colourspace(in, &out, VIPS_INTERPRETATION_RGB16, nullptr) == 0 ? out : nullptr;
}
VipsImage* withOpaqueAlpha(VipsImage* in) {
  VipsImage* out = nullptr;
  return vips_bandjoin_const1(in, &out, 255, nullptr) == 0 ? out : nullptr;
}

struct Case {
  const char* name;
  const char* file;      // its name says this format...
  const char* saveAs;    // ...its bytes are this one
  const char* options;   // for the saver
  int exif = 1;
  Reform reform = nullptr;
  int tolerance = 40;    // lossy savers blur the quarters' edges, never their middles
  bool grey = false;     // only lightness survives
  int scale = 1;         // of the picture's 32 x 24
};

class PhotoFormatsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(VIPS_INIT("photo-formats-test"), 0); }
  void SetUp() override {
    folder = fs::temp_directory_path() / ("photo-formats-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  // Written through the format's saver; false when this libvips has none (the case is skipped).
  bool write(const Case& c, const fs::path& file) {
    VipsPtr picture = storedPicture(c.exif, c.scale);
    if (c.reform) picture.reset(c.reform(picture.get()));
    if (!picture) return false;
    const std::string target = (folder / (std::string("bytes") + c.saveAs)).string();
    if (!vips_foreign_find_save(target.c_str())) return false;
    if (vips_image_write_to_file(picture.get(), (target + c.options).c_str(), nullptr) != 0) {
      ADD_FAILURE() << "cannot write " << target << ": " << vips_error_buffer();
      vips_error_clear();
      return false;
    }
    fs::rename(target, file);
    return true;
  }

  // The upright picture's quarters, as `picture` shows them, within the tolerance.
  // A thumbnail is the middle square of it.
  static void expectQuarters(const ImagePtr& picture, const Case& c, const char* road, bool square = false) {
    SCOPED_TRACE(road);
    ASSERT_TRUE(picture);
    const ImagePtr upright = ImagePickerController::upright(picture);
    const int w = upright->pixelWidth(), h = upright->pixelHeight();
    if (square)
      ASSERT_EQ(w, h);
    else
      ASSERT_EQ(w * kHeight, h * kWidth) << w << "x" << h << " is not the upright shape";
    for (const auto& [fx, fy] : {std::pair{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}}) {
      const Rgb want = quarter(fx * kWidth, fy * kHeight);
      const Color got = upright->getPixel(static_cast<int>(fx * w), static_cast<int>(fy * h));
      auto near = [&](int a, int b) { return std::abs(a - b) <= c.tolerance; };
      if (c.grey) {
        const int luma = (want.r * 299 + want.g * 587 + want.b * 114) / 1000;
        EXPECT_TRUE(near(got.red8(), luma) && got.red8() == got.green8() && got.green8() == got.blue8())
            << "at " << fx << "," << fy << ": " << got.red8() << "," << got.green8() << "," << got.blue8();
      } else {
        EXPECT_TRUE(near(got.red8(), want.r) && near(got.green8(), want.g) && near(got.blue8(), want.b))
            << "at " << fx << "," << fy << ": " << got.red8() << "," << got.green8() << "," << got.blue8();
      }
    }
  }

  fs::path folder;
};

VipsImage* toGrey(VipsImage* in) {
  VipsImage* out = nullptr;
  return vips_colourspace(in, &out, VIPS_INTERPRETATION_B_W, nullptr) == 0 ? out : nullptr;
}

TEST_F(PhotoFormatsTest, EveryFormatAndOrientationReadsUprightInItsColours) {
  std::vector<Case> cases;
  for (int exif = 1; exif <= 8; ++exif) {
    cases.push_back({"jpeg", ".jpg", ".jpg", "[Q=95]", exif});
  }
  const std::vector<Case> others = {
      {"progressive jpeg", ".jpeg", ".jpg", "[Q=95,interlace]", 6},
      // Big enough that its coefficients send it to the large-decode thread.
      {"big progressive jpeg", ".jpg", ".jpg", "[Q=90,interlace,subsample_mode=off]", 6, nullptr, 40, false, 75},
      // The press's gamut dulls the saturated quarters; channels read as RGB or inverted are
      // off by far more.
      {"cmyk jpeg", ".jpg", ".jpg", "[Q=95]", 1, toCmyk, 110},
      {"png", ".png", ".png", "", 1, nullptr, 2},
      {"png with alpha", ".png", ".png", "", 1, withOpaqueAlpha, 2},
      {"16-bit png", ".png", ".png", "", 1, to16Bit, 2},
      {"interlaced png", ".png", ".png", "[interlace]", 1, nullptr, 2},
      {"palette png", ".png", ".png", "[palette]", 1, nullptr, 12},
      // Grey by libvips' own weighting, not the one below.
      {"grey png", ".png", ".png", "", 1, toGrey, 50, true},
      {"webp", ".webp", ".webp", "[Q=95]", 1},
      {"lossless webp", ".webp", ".webp", "[lossless]", 1, nullptr, 2},
      {"heic", ".heic", ".heic", "[Q=95]", 1},
      {"avif", ".avif", ".avif", "[Q=95]", 1},
      {"tiff", ".tif", ".tif", "", 1, nullptr, 2},
      {"turned tiff", ".tiff", ".tif", "", 8, nullptr, 2},
      {"gif", ".gif", ".gif", "", 1, nullptr, 12},
      {"png named .jpg", ".jpg", ".png", "", 1, nullptr, 2},
      {"jpeg named .png", ".png", ".jpg", "[Q=95]", 3},
  };
  cases.insert(cases.end(), others.begin(), others.end());
  std::vector<std::string> skipped;
  for (const Case& c : cases) {
    const std::string name = std::string(c.name) + " (exif " + std::to_string(c.exif) + ")";
    SCOPED_TRACE(name);
    const fs::path file = folder / ("photo" + std::to_string(&c - cases.data()) + c.file);
    if (!write(c, file)) {
      skipped.push_back(name);
      continue;
    }
    const auto assets = PhotoAlbum::assetsInFolder(folder, "test");
    const auto asset = std::find_if(assets.begin(), assets.end(), [&](const PhotoAsset& a) { return a.path == file; });
    ASSERT_NE(asset, assets.end()) << "the album does not list it";
    expectQuarters(asset->image(), c, "the picture");
    expectQuarters(asset->image(16), c, "a pick read small");
    expectQuarters(asset->thumbnail(20), c, "its thumbnail", true);
    fs::remove(file);
  }
  // A libvips built without one of the savers cannot make that picture here; say which.
  for (const auto& name : skipped) std::printf("[ SKIPPED  ] no saver in this libvips for %s\n", name.c_str());
}

}  // namespace
}  // namespace kit

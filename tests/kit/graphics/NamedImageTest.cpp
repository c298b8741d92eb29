/*
 * Checks how NamedImage turns a name into a picture, using real files in a temporary resources
 * folder that an environment variable points to. The fixture swaps that variable in before a test
 * and puts it back afterwards, emptying the image cache both times. Tests write pictures of
 * differing pixel widths, look them up by name and read the width back to learn which file
 * answered. Since found pictures stay cached, a test that adds or replaces a file clears the cache
 * before expecting a change.
 */
#include "kit/graphics/NamedImage.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace kit {
namespace {

namespace fs = std::filesystem;

// A resources folder of the test's own, in force while the fixture lives.
class NamedImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time apart; tests within one process
    // share this path, so each must leave it removed.
    dir = fs::temp_directory_path() / ("named-image-" + std::to_string(::getpid()));
    fs::create_directories(dir / "images");
    // Copied into a string because the setenv below may invalidate the pointer getenv returned. An
    // unset variable leaves `saved` empty, which TearDown tells apart from one set to "".
    if (const char* old = std::getenv("FILMFRAME_RESOURCES")) saved = old;
    ::setenv("FILMFRAME_RESOURCES", dir.c_str(), 1);
    NamedImage::clearCache();
  }
  void TearDown() override {
    if (saved) {
      ::setenv("FILMFRAME_RESOURCES", saved->c_str(), 1);
    } else {
      ::unsetenv("FILMFRAME_RESOURCES");
    }
    NamedImage::clearCache();
    fs::remove_all(dir);
  }

  // A picture `pixels` wide, so a test can tell which file was read.
  void write(const std::string& file, int pixels) {
    const auto image = Image::blank({static_cast<double>(pixels), 2}, Color::white());
    const auto path = (dir / "images" / file).string();
    // A failed assertion here returns from this helper only; the calling test carries on.
    ASSERT_TRUE(file.ends_with(".jpg") ? image->writeJPEG(path) : image->writePNG(path));
  }

  fs::path dir;
  std::optional<std::string> saved;
};

TEST_F(NamedImageTest, ABareNamePrefersTheDoubleScalePictureThenPngThenJpeg) {
  // Files arrive from least to most preferred and the earlier ones stay, so each new width (3, 5,
  // 8) shows the newcomer winning over them.
  write("icon.jpg", 3);
  ASSERT_TRUE(NamedImage::named("icon"));
  EXPECT_EQ(NamedImage::named("icon")->pixelWidth(), 3);

  write("icon.png", 5);
  NamedImage::clearCache();
  EXPECT_EQ(NamedImage::named("icon")->pixelWidth(), 5);

  write("icon@2x.png", 8);
  NamedImage::clearCache();
  const auto image = NamedImage::named("icon");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 8);
  EXPECT_EQ(image->scale(), 2);
  EXPECT_EQ(image->size().width, 4) << "measured in points";

  // A name with its extension is that file only.
  EXPECT_EQ(NamedImage::named("icon.png")->pixelWidth(), 5);
  EXPECT_FALSE(NamedImage::named("icon@3x.png"));
}

TEST_F(NamedImageTest, KeepsWhatItFoundButLooksAgainForWhatWasMissingOrBroken) {
  EXPECT_FALSE(NamedImage::named(""));
  EXPECT_FALSE(NamedImage::named("later"));
  write("later.png", 4);
  ASSERT_TRUE(NamedImage::named("later")) << "a missing picture is not remembered as missing";

  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // lookup.
  std::ofstream(dir / "images" / "broken.png") << "not a picture";
  EXPECT_FALSE(NamedImage::named("broken"));
  write("broken.png", 6);
  ASSERT_TRUE(NamedImage::named("broken"));

  const auto first = NamedImage::named("later");
  write("later.png", 9);
  EXPECT_EQ(NamedImage::named("later"), first) << "kept for the rest of the run";
  NamedImage::clearCache();
  EXPECT_EQ(NamedImage::named("later")->pixelWidth(), 9);
}

// Names may come from server data (a carousel entry that is no web address): only files of the
// images folder itself are read, never one a path in the name points to.
TEST_F(NamedImageTest, ANameCannotReachOutsideTheImagesFolder) {
  write("inside.png", 3);
  const auto outside = Image::blank({7, 2}, Color::white());
  ASSERT_TRUE(outside->writePNG((dir / "outside.png").string()));
  ASSERT_TRUE(NamedImage::named("inside"));
  // Both pictures exist, so these names must fail for their form, not for want of a file. The
  // explicit length 12 (10 characters, the NUL and "x") keeps the NUL inside the string; cut at
  // it, the name would be the existing inside.png.
  const std::vector<std::string> names{"../outside", "../outside.png", (dir / "outside.png").string(),
                                      (dir / "outside").string(), "../images/inside",
                                      std::string("inside.png\0x", 12)};
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(NamedImage::named(name));
  }
}

TEST_F(NamedImageTest, ThePickerBundleFolderAnswersItsPrefixOnly) {
  const fs::path bundle = dir / "KeshAssetPicker.Bundle" / "Images";
  fs::create_directories(bundle);
  ASSERT_TRUE(Image::blank({5, 2}, Color::white())->writePNG((bundle / "Icon@2x.png").string()));
  ASSERT_TRUE(Image::blank({7, 2}, Color::white())->writePNG((dir / "KeshAssetPicker.Bundle" / "secret.png").string()));
  auto icon = NamedImage::named("KeshAssetPicker.Bundle/Images/Icon@2x.png");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->pixelWidth(), 5);
  // No plain Icon.png exists here, so the bare name has to find the double-scale file under the
  // prefix too.
  EXPECT_TRUE(NamedImage::named("KeshAssetPicker.Bundle/Images/Icon"));
  for (const std::string name : {"KeshAssetPicker.Bundle/Images/../secret.png", "KeshAssetPicker.Bundle/Images/..",
                                 "KeshAssetPicker.Bundle/secret.png", "Other.Bundle/Images/Icon@2x.png",
                                 "KeshAssetPicker.Bundle/Images/sub/Icon@2x.png"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(NamedImage::named(name));
  }
}

}  // namespace
}  // namespace kit

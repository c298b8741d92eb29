/*
 * Checks how the photo album saves pictures: which bytes it accepts as PNG, what it reports when
 * it refuses, and which permissions the saved files get. The fixture points the app's home
 * variable at a temporary folder and resets the album, so the tests write there and not in a real
 * album. Afterwards it puts the variable back, resets the album again and deletes the folder.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "kit/foundation/Paths.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Image.h"
#include "kit/media/PhotoAlbum.h"

namespace kit {
namespace {

namespace fs = std::filesystem;

// The album under a home of the test's own.
class PhotoAlbumPngTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = fs::temp_directory_path() / ("album-png-" + std::to_string(::getpid()));
    // A process id can come round again, so a folder left by an earlier run may already have this
    // name.
    fs::remove_all(home);
    fs::create_directories(home);
    const char* previous = std::getenv("FILMFRAME_HOME");
    // Copied because the pointer from getenv may not stay valid once setenv changes the variable.
    if (previous) previousHome = previous;
    ::setenv("FILMFRAME_HOME", home.c_str(), 1);
    PhotoAlbum::reset();
  }
  void TearDown() override {
    if (previousHome.empty())
      ::unsetenv("FILMFRAME_HOME");
    else
      ::setenv("FILMFRAME_HOME", previousHome.c_str(), 1);
    PhotoAlbum::reset();
    fs::remove_all(home);
  }

  fs::path home;
  std::string previousHome;
};

TEST_F(PhotoAlbumPngTest, KeepsTheBytesAsGivenOrSaysWhyNot) {
  const Bytes png = Image::blank({3, 2}, Color(0.2, 0.4, 0.6, 1))->encodePNG();
  const Bytes jpeg = Image::blank({3, 2}, Color(0.2, 0.4, 0.6, 1))->encodeJPEG(0.9);
  struct Case {
    const char* name;
    Bytes bytes;
    bool folderIsAFile;
    bool refused;
    bool saved;
  };
  const Case cases[] = {
      {"png", png, false, false, true},
      {"jpeg bytes", jpeg, false, false, false},
      {"empty", {}, false, false, false},
      {"album folder is a file", png, true, false, false},
      {"access refused", png, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the case before left, be it a saved photo or the plain file in the folder's
    // place; the count of one photo below relies on it.
    fs::remove_all(PhotoAlbum::picturesDirectory());
    if (c.folderIsAFile) {
      // A plain file at the folder's own path means the album cannot create or use a folder there.
      ASSERT_TRUE(Paths::writeAtomically(PhotoAlbum::savedPhotosDirectory(), "not a folder"));
    }
    // Set in each round, so a refusal cannot carry over into another case.
    PhotoAlbum::setAuthorizationStatus(c.refused ? PhotoAlbum::AuthorizationStatus::Denied
                                                 : PhotoAlbum::AuthorizationStatus::Authorized);
    std::string error;
    const auto file = PhotoAlbum::writePNGData(c.bytes, &error);
    ASSERT_EQ(file.has_value(), c.saved) << error;
    if (!c.saved) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(file->extension(), ".png");
    EXPECT_EQ(file->parent_path(), PhotoAlbum::savedPhotosDirectory());
    // Equal bytes show the picture was stored as given, not decoded and encoded again.
    EXPECT_EQ(Paths::readFile(*file), c.bytes);
    ASSERT_EQ(PhotoAlbum::savedPhotos().size(), 1u);
    EXPECT_EQ(PhotoAlbum::savedPhotos()[0].image()->pixelWidth(), 3);
  }
}

// Other programs of the same person open the album's pictures: a saved photo gets what any new
// file of theirs gets under their umask, not the private mode of the temporary it was written as.
TEST_F(PhotoAlbumPngTest, SavedPhotosTakeTheModeTheUmaskGives) {
  const Bytes png = Image::blank({3, 2}, Color(0.2, 0.4, 0.6, 1))->encodePNG();
  // umask can only be read by setting it, so this call sets a value just to learn the old one,
  // which is restored at the end.
  const mode_t previous = ::umask(022);
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    SCOPED_TRACE(mask);
    ::umask(mask);
    for (const bool asPng : {true, false}) {
      const auto file = asPng ? PhotoAlbum::writePNGData(png) : PhotoAlbum::writeImage(Image::blank({3, 2}, Color::white()));
      ASSERT_TRUE(file);
      struct stat info {};
      ASSERT_EQ(::stat(file->c_str(), &info), 0);
      // Masking with 0777 drops the file type bits. The expected modes are 0644 for mask 022, 0600
      // for 077 and 0664 for 002.
      EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << file->filename();
    }
  }
  ::umask(previous);
}

}  // namespace
}  // namespace kit

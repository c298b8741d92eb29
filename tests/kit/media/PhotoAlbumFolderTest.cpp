// Which folder the album lives in on a desktop. GLib reads the desktop's folder settings once per
// process, so each case runs in a fresh process of this test binary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "kit/media/PhotoAlbum.h"

namespace {

namespace fs = std::filesystem;

// Runs in the child: a home whose desktop settings put Pictures at "Bilder", with or without the
// app's own home set; exits 0 when the album's folder is `expected` (relative to the fake home).
[[noreturn]] void checkAlbumFolder(bool appHome, const std::string& expected) {
  const fs::path home = fs::temp_directory_path() / ("filmframe-album-" + std::to_string(::getpid()));
  fs::create_directories(home / ".config");
  std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  if (appHome)
    setenv("FILMFRAME_HOME", (home / "app").c_str(), 1);
  else
    unsetenv("FILMFRAME_HOME");
  const bool same = kit::PhotoAlbum::picturesDirectory() == home / expected &&
                    kit::PhotoAlbum::savedPhotosDirectory() == home / expected / "filmframe";
  fs::remove_all(home);
  std::_Exit(same ? 0 : 1);
}

TEST(PhotoAlbumFolder, IsTheDesktopsPicturesFolderUnlessTheAppHomeIsSet) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(checkAlbumFolder(false, "Bilder"), ::testing::ExitedWithCode(0), "") << "the desktop's folder";
  EXPECT_EXIT(checkAlbumFolder(true, "app/Pictures"), ::testing::ExitedWithCode(0), "") << "tests' own home";
}

}  // namespace

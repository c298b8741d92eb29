/*
 * Checks where the application folders lie for given environment variables, and how files in them
 * are written, read, listed and removed. The first test sets the variables and compares paths
 * without touching the disk. The others work in the real caches and documents folders of the test
 * run and compare exact listings, so those folders must hold nothing else beforehand.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "kit/foundation/Paths.h"

namespace fs = std::filesystem;
using kit::Paths;

namespace {

// Keeps the order of the input, so comparing with an exact vector also checks the order in which
// Paths::list returns entries.
std::vector<std::string> names(const std::vector<fs::path>& paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) out.push_back(p.filename().string());
  return out;
}

}  // namespace

TEST(Paths, FoldersFollowTheEnvironmentAtEachCall) {
  testsupport::ScopedEnv env;
  env.set("FILMFRAME_HOME", "/data/ff");
  EXPECT_EQ(Paths::home(), fs::path("/data/ff"));
  EXPECT_EQ(Paths::documents(), fs::path("/data/ff/Documents"));
  EXPECT_EQ(Paths::preferences(), fs::path("/data/ff/Library/Preferences"));
  EXPECT_EQ(Paths::caches(), fs::path("/data/ff/Library/Caches"));

  // FILMFRAME_HOME wins over the other variables, so it has to be unset before HOME and the XDG
  // folders can show their effect.
  env.set("FILMFRAME_HOME", std::nullopt);
  env.set("HOME", "/home/someone");
  env.set("XDG_DATA_HOME", std::nullopt);
  env.set("XDG_CACHE_HOME", std::nullopt);
  EXPECT_EQ(Paths::home(), fs::path("/home/someone/.local/share/filmframe"));
  EXPECT_EQ(Paths::caches(), fs::path("/home/someone/.cache/filmframe"));

  env.set("XDG_DATA_HOME", "/xdg/data");
  env.set("XDG_CACHE_HOME", "/xdg/cache");
  EXPECT_EQ(Paths::home(), fs::path("/xdg/data/filmframe"));
  EXPECT_EQ(Paths::documents(), fs::path("/xdg/data/filmframe/Documents"));
  EXPECT_EQ(Paths::caches(), fs::path("/xdg/cache/filmframe"));

  // Relative XDG folders are ignored; so is an empty FILMFRAME_HOME.
  env.set("FILMFRAME_HOME", "");
  env.set("XDG_DATA_HOME", "relative/data");
  EXPECT_EQ(Paths::home(), fs::path("/home/someone/.local/share/filmframe"));

  env.set("FILMFRAME_RESOURCES", "/opt/ff/resources");
  EXPECT_EQ(Paths::resources(), fs::path("/opt/ff/resources"));
  env.set("FILMFRAME_RESOURCES", std::nullopt);
  const char* source = std::getenv("FILMFRAME_SOURCE_DIR");
  // The test run must set this variable. Stopping here matters, because building a path from a
  // null pointer is undefined.
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(Paths::resources(), fs::path(source) / "resources");
}

TEST(Paths, AtomicWriteReplacesWholeFilesAndLeavesNoTemporaries) {
  const fs::path file = Paths::caches() / "Sub" / "Deeper" / "file.bin";
  ASSERT_TRUE(Paths::writeAtomically(file, std::string_view("first content, longer")));
  // The second text is shorter than the first, so writing over the old bytes in place would leave
  // a tail and fail the comparison.
  ASSERT_TRUE(Paths::writeAtomically(file, std::string_view("second")));
  EXPECT_EQ(Paths::readText(file), "second");
  EXPECT_EQ(names(Paths::list(file.parent_path())), std::vector<std::string>{"file.bin"});
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions: the owner may read and write,
  // nobody else has access.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const kit::Bytes binary{0, 1, 2, 0xff, 0};
  ASSERT_TRUE(Paths::writeAtomically(file, binary));
  EXPECT_EQ(Paths::readFile(file), binary);
  // An empty file is still a file: reading it gives an empty value, not the nullopt of a missing
  // one.
  ASSERT_TRUE(Paths::writeAtomically(file, kit::Bytes{}));
  EXPECT_EQ(Paths::readFile(file), kit::Bytes{});

  // A folder that must not be created, or a target that is a folder, fails cleanly.
  EXPECT_FALSE(Paths::writeAtomically(Paths::home() / "absent" / "x", std::string_view("x"), false));
  // The refused write must not leave the parent folder behind as a side effect.
  EXPECT_FALSE(Paths::exists(Paths::home() / "absent"));
  EXPECT_FALSE(Paths::writeAtomically(file.parent_path(), std::string_view("x")));
  // A temporary for the failed write onto Deeper could have been left beside it, so the folder
  // above is listed.
  EXPECT_EQ(names(Paths::list(file.parent_path().parent_path())), std::vector<std::string>{"Deeper"});
}

TEST(Paths, ReadingListingAndRemovingReportAbsenceWithoutThrowing) {
  const fs::path dir = Paths::documents();
  EXPECT_EQ(Paths::readFile(dir / "missing"), std::nullopt);
  EXPECT_TRUE(Paths::list(dir / "missing").empty());
  ASSERT_TRUE(Paths::ensureDirectory(dir / "b"));
  ASSERT_TRUE(Paths::writeAtomically(dir / "c", std::string_view("c")));
  ASSERT_TRUE(Paths::writeAtomically(dir / "a", std::string_view("a")));
  // The entries were made in the order b, c, a, so this also shows that listings are sorted by
  // name, with folders and files mixed.
  EXPECT_EQ(names(Paths::list(dir)), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(Paths::readFile(dir / "b"), std::nullopt);  // a folder is not a file
  EXPECT_FALSE(Paths::ensureDirectory(dir / "c"));      // a file is not a folder

  EXPECT_TRUE(Paths::remove(dir / "b"));
  // Removing something that is not there counts as success, since the wanted state already holds.
  EXPECT_TRUE(Paths::remove(dir / "never-there"));
  EXPECT_EQ(names(Paths::list(dir)), (std::vector<std::string>{"a", "c"}));
  // The folder still holds a and c, so removal has to take its contents along.
  EXPECT_TRUE(Paths::remove(dir));
  EXPECT_FALSE(Paths::exists(dir));
}

/*
 * Checks how a cached page reply is stored and read back, on a real Caches folder. An entry lives
 * in a folder of its own name, in a file of that name followed by 0. Parameterized cases plant
 * files by hand and then read. The other tests go through the writer, to see which replies it
 * accepts, what it does with a file in the folder's place, and what a killed process leaves
 * behind.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <ostream>
#include <random>
#include <string>

#include "content/PageDataCache.h"
#include "core/WJUtility.h"
#include "kit/foundation/Paths.h"
#include "Harness.h"

namespace {

const kit::Value kOld = {{"code", "0"}, {"allRecord", {{{"showpic", "old"}}}}};
const kit::Value kNew = {{"code", "0"}, {"allRecord", {{{"showpic", "new"}}}}};

class PageDataCacheTest : public testsupport::ScreenTest {};

void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
  // An output stream does not create missing folders, so they come first. The temporary stream
  // closes at the end of its statement, which puts the bytes on file before any read.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string archived(const kit::Value& value) {
  const kit::Bytes data = WJUtility::returnDataWithDictionary(value);
  return std::string(data.begin(), data.end());
}

struct FolderCase {
  std::string label;
  // Files put under Caches/bigPic/ before reading.
  std::vector<std::pair<std::string, std::string>> files;
  bool exists;
  std::optional<kit::Value> read;
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.label; }

class PageDataCacheFolderTest : public ::testing::TestWithParam<FolderCase> {
 protected:
  testsupport::App app;
};

}  // namespace

TEST_P(PageDataCacheFolderTest, ReadsOnlyTheEntrysOwnFile) {
  const FolderCase& c = GetParam();
  const auto folder = kit::Paths::caches() / "bigPic";
  for (const auto& [name, bytes] : c.files) {
    // The text <folder> is a marker, not content: it makes a directory of that name instead of a
    // file.
    if (bytes == "<folder>")
      std::filesystem::create_directories(folder / name);
    else
      writeBytes(folder / name, bytes);
  }
  // Existence is about the folder, not a usable entry: a lone temporary file gives true here and
  // nothing from the read.
  EXPECT_EQ(PageDataCache::isExistedWithDirectory("bigPic"), c.exists);
  EXPECT_EQ(PageDataCache::readDataWithDirectory("bigPic"), c.read);
}

// With no files listed, the folder itself is never made, hence the single false. The random bytes
// carry an explicit length because a zero byte in their middle would otherwise end the string.
INSTANTIATE_TEST_SUITE_P(
    Files, PageDataCacheFolderTest,
    ::testing::Values(
        FolderCase{"nothing", {}, false, std::nullopt},
        FolderCase{"good", {{"bigPic0", archived(kOld)}}, true, kOld},
        // A write killed halfway leaves its temporary file, which sorts before the entry.
        FolderCase{"tmpLeftoverBeside", {{"bigPic0", archived(kOld)}, {".bigPic0.tmp-123", "garbage"}}, true, kOld},
        FolderCase{"tmpLeftoverAlone", {{".bigPic0.tmp-123", archived(kNew)}}, true, std::nullopt},
        FolderCase{"empty", {{"bigPic0", ""}}, true, std::nullopt},
        FolderCase{"random", {{"bigPic0", std::string("\x93\x11zz\0\xff not an archive", 20)}}, true, std::nullopt},
        FolderCase{"truncated", {{"bigPic0", archived(kOld).substr(0, archived(kOld).size() / 2)}}, true, std::nullopt},
        FolderCase{"folderInItsPlace", {{"bigPic0", "<folder>"}}, true, std::nullopt},
        FolderCase{"foreignName", {{"other", archived(kOld)}}, true, std::nullopt},
        FolderCase{"archiveOfAText", {{"bigPic0", archived("just a text")}}, true, std::nullopt}),
    [](const auto& info) { return info.param.label; });

TEST_F(PageDataCacheTest, KeepsOnlyGoodRepliesOverTheLastGoodOne) {
  ASSERT_TRUE(PageDataCache::writeDataToCacheWithDirectory("twoPic", kOld));
  EXPECT_TRUE(std::filesystem::is_regular_file(kit::Paths::caches() / "twoPic" / "twoPic0"));
  const kit::Value refused[] = {
      kit::Value(),                                        // did not parse
      kit::Value::array(),                                 // not a dictionary
      kit::Value{{"code", "1"}, {"comment", "服务器错误"}},  // server error
      kit::Value{{"code", 2}},
      kit::Value{{"allRecord", kit::Value::array()}},      // no code at all
      kit::Value{{"code", "0"}, {"comment", ""}},          // no records
      kit::Value{{"code", "0"}, {"allRecord", "none"}},
  };
  for (const auto& reply : refused) {
    EXPECT_FALSE(PageDataCache::writeDataToCacheWithDirectory("twoPic", reply)) << reply.dump();
    EXPECT_EQ(PageDataCache::readDataWithDirectory("twoPic"), kOld) << reply.dump();
  }
  // A numeric 0 counts as success just like the text "0", and an empty record list is still a
  // list, so this reply replaces the stored one.
  const kit::Value numericCode = {{"code", 0}, {"allRecord", kit::Value::array()}};
  EXPECT_TRUE(PageDataCache::writeDataToCacheWithDirectory("twoPic", numericCode));
  EXPECT_EQ(PageDataCache::readDataWithDirectory("twoPic"), numericCode);
}

TEST_F(PageDataCacheTest, AFileWhereTheFolderBelongsIsReplaced) {
  writeBytes(kit::Paths::caches() / "mainpageBanner", "in the way");
  EXPECT_TRUE(PageDataCache::isExistedWithDirectory("mainpageBanner"));
  EXPECT_FALSE(PageDataCache::readDataWithDirectory("mainpageBanner"));
  ASSERT_TRUE(PageDataCache::writeDataToCacheWithDirectory("mainpageBanner", kNew));
  EXPECT_EQ(PageDataCache::readDataWithDirectory("mainpageBanner"), kNew);
}

// A writer killed at random moments leaves the old reply or the new one, never a broken entry.
TEST_F(PageDataCacheTest, AWriterKilledMidWayLeavesTheOldOrTheNewReply) {
  // With 2001 records this reply takes longer to write than kOld, giving the kill more chance to
  // land inside a write.
  kit::Value big = kNew;
  for (int i = 0; i < 2000; ++i) big["allRecord"].push_back({{"showpic", "http://127.0.0.1/pic/" + std::to_string(i)}});
  ASSERT_TRUE(PageDataCache::writeDataToCacheWithDirectory("mainpage12pic", kOld));
  std::mt19937 random(11);
  for (int round = 0; round < 50; ++round) {
    const pid_t child = fork();
    // This must stop the test on failure: kill with a pid of -1 would signal every process the
    // user may signal.
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child never leaves this loop, so it cannot run on into the parent's checks. Even turns
      // write kOld, odd ones big.
      for (int i = 0;; ++i) PageDataCache::writeDataToCacheWithDirectory("mainpage12pic", i % 2 ? big : kOld);
    }
    usleep(std::uniform_int_distribution<int>(100, 3000)(random));
    kill(child, SIGKILL);
    int status = 0;
    // Waiting reaps the child and makes sure it is gone before the entry is read.
    waitpid(child, &status, 0);
    const auto stored = PageDataCache::readDataWithDirectory("mainpage12pic");
    ASSERT_TRUE(stored) << "round " << round;
    EXPECT_TRUE(*stored == kOld || *stored == big) << "round " << round;
  }
}

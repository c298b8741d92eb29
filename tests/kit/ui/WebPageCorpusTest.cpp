/*
 * Feeds the bytes of each regular file in the web page corpus folder to checkWebPage and expects
 * an empty string back, so a seed that breaks an invariant fails under its own file name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "SourceTree.h"
#include "WebPageFuzz.h"

// Every seed of the web page fuzz target, replayed through the same entry function.
TEST(WebPageCorpusTest, EverySeedKeepsThePageInvariants) {
  const std::filesystem::path corpus = testsupport::sourcePath("fuzz/corpus/web_page");
  ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(checkWebPage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "")
        << entry.path().filename();
    ++seeds;
  }
  // Without this floor, a corpus folder emptied by mistake would pass with nothing checked.
  EXPECT_GE(seeds, 8);
}

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ReplyFuzz.h"
#include "SourceTree.h"

// Every seed of the reply fuzz target, replayed through the same entry function.
TEST(ReplyCorpusTest, EverySeedKeepsTheReplyInvariants) {
  const std::filesystem::path corpus = testsupport::sourcePath("fuzz/corpus/reply");
  ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(checkReplyProcessing(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "")
        << entry.path().filename();
    ++seeds;
  }
  EXPECT_GE(seeds, 10);
}

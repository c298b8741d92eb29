#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ReplyFuzz.h"
#include "SourceTree.h"
#include "core/ReplyProcessor.h"

namespace {

std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// Every seed of the reply fuzz target, replayed through the same entry function. Seeds named
// "y_..." are JSON every parser must take and "n_..." JSON it must refuse (in the manner of the
// common JSON conformance suites); the reply cleanup must neither let a refused text through nor
// spoil an accepted one. "s_..." seeds are JSON whose top level is no container: a parser takes
// them, but they are no reply, and processing gives what a refusal gives.
TEST(ReplyCorpusTest, EverySeedKeepsTheReplyInvariants) {
  const std::filesystem::path corpus = testsupport::sourcePath("fuzz/corpus/reply");
  ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
  int seeds = 0, accepted = 0, refused = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    const std::string bytes = readBytes(entry.path());
    EXPECT_EQ(checkReplyProcessing(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "") << name;
    ++seeds;
    const bool parsed = !ReplyProcessor::process(bytes).is_null();
    if (name.starts_with("y_")) {
      EXPECT_TRUE(parsed) << name << " must be accepted";
      ++accepted;
    } else if (name.starts_with("n_") || name.starts_with("s_")) {
      EXPECT_FALSE(parsed) << name << " must be refused";
      ++refused;
    }
  }
  EXPECT_GE(seeds, 10);
  EXPECT_GE(accepted, 30);
  EXPECT_GE(refused, 40);
}

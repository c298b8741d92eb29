// Every test process starts with its own empty app home, so suites never see each other's
// defaults or caches, and with the main run loop bound to the thread that runs the tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/RunLoop.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  kit::RunLoop::main().bindToCurrentThread();
#ifdef FILMFRAME_SOURCE_TREE
  // Run by hand rather than by ctest: the tree this binary was built from.
  setenv("FILMFRAME_SOURCE_DIR", FILMFRAME_SOURCE_TREE, 0);
#endif

  std::string pattern = (std::filesystem::temp_directory_path() / "filmframe-test-XXXXXX").string();
  const char* home = mkdtemp(pattern.data());
  if (home) setenv("FILMFRAME_HOME", home, 1);
  // Dates in tests are read in one fixed zone, whatever the machine's.
  setenv("TZ", "Asia/Shanghai", 1);

  const int result = RUN_ALL_TESTS();
  // Saves still under way on background queues write into the home; let them land first.
  kit::DispatchQueue::waitForBackgroundWork();
  if (home) {
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
  }
  return result;
}

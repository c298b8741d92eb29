// Every test starts with its own empty app home, so no test sees the defaults, caches or album
// another one left, whatever order they run in; the main run loop is bound to the thread that
// runs the tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/RunLoop.h"
#include "kit/foundation/UserDefaults.h"

namespace {

std::filesystem::path makeFolder(const std::filesystem::path& under, const std::string& prefix) {
  std::string pattern = (under / (prefix + "-XXXXXX")).string();
  const char* made = mkdtemp(pattern.data());
  return made ? std::filesystem::path(made) : std::filesystem::path();
}

class HomePerTest : public ::testing::EmptyTestEventListener {
 public:
  explicit HomePerTest(std::filesystem::path processHome) : processHome_(std::move(processHome)) {}

  void OnTestStart(const ::testing::TestInfo&) override {
    home_ = makeFolder(processHome_.empty() ? std::filesystem::temp_directory_path() : processHome_, "test");
    if (!home_.empty()) setenv("FILMFRAME_HOME", home_.c_str(), 1);
    kit::UserDefaults::resetStandard();
  }

  void OnTestEnd(const ::testing::TestInfo&) override {
    // Saves still under way on background queues write into this home; let them land first.
    kit::DispatchQueue::waitForBackgroundWork();
    kit::UserDefaults::resetStandard();
    if (!processHome_.empty()) setenv("FILMFRAME_HOME", processHome_.c_str(), 1);
    if (!home_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(home_, ignored);
    }
    home_.clear();
  }

 private:
  std::filesystem::path processHome_;
  std::filesystem::path home_;
};

std::filesystem::path& processHome() {
  static std::filesystem::path home;
  return home;
}

void removeProcessHome() {
  if (processHome().empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(processHome(), ignored);
}

}  // namespace

int main(int argc, char** argv) {
  // A death test run in a fresh process of this binary ends by exiting, never back here: it keeps
  // the home of the test that started it, which that test's end removes, rather than leave a
  // folder of its own behind.
  bool deathTestChild = false;
  for (int i = 1; i < argc; ++i)
    deathTestChild |= std::string_view(argv[i]).starts_with("--gtest_internal_run_death_test");
  ::testing::InitGoogleTest(&argc, argv);
  kit::RunLoop::main().bindToCurrentThread();
#ifdef FILMFRAME_SOURCE_TREE
  // Run by hand rather than by ctest: the tree this binary was built from.
  setenv("FILMFRAME_SOURCE_DIR", FILMFRAME_SOURCE_TREE, 0);
#endif

  // Dates in tests are read in one fixed zone, whatever the machine's.
  setenv("TZ", "Asia/Shanghai", 1);
  if (deathTestChild) return RUN_ALL_TESTS();

  processHome() = makeFolder(std::filesystem::temp_directory_path(), "filmframe-test");
  const std::filesystem::path& home = processHome();
  if (!home.empty()) setenv("FILMFRAME_HOME", home.c_str(), 1);
  // A test that runs this binary again as a child process ends that child with exit(), on its
  // own path out: the child's home goes then.
  std::atexit(removeProcessHome);
  ::testing::UnitTest::GetInstance()->listeners().Append(new HomePerTest(home));

  const int result = RUN_ALL_TESTS();
  kit::DispatchQueue::waitForBackgroundWork();
  removeProcessHome();
  return result;
}

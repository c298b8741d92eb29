#include "kit/foundation/MainThread.h"

#include <gtest/gtest.h>

#include <thread>

#include "kit/foundation/RunLoop.h"

namespace {

TEST(MainThreadDeathTest, TouchingMainThreadThingsFromAnotherThreadStopsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  kit::RunLoop::main();  // made here, so this is the main thread
  EXPECT_TRUE(kit::isMainThread());
  kit::assertMainThread(__FILE__, __LINE__, "here");  // passes on the main thread
  EXPECT_DEATH(std::thread([] { kit::assertMainThread("View.cpp", 12, "setFrame"); }).join(),
               "setFrame touched off the main thread \\(View.cpp:12\\)");
#if defined(FILMFRAME_MAIN_THREAD_CHECKS)
  // In debug and sanitizer builds the checks are on wherever the kit placed them.
  EXPECT_DEATH(std::thread([] { KIT_ASSERT_MAIN_THREAD(); }).join(), "touched off the main thread");
#endif
}

}  // namespace

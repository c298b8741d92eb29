/*
 * Takes the thread bound to the main run loop as the main thread, and ends the process when a
 * check runs elsewhere.
 */
#include "kit/foundation/MainThread.h"

#include <cstdio>
#include <cstdlib>

#include "kit/foundation/RunLoop.h"

namespace kit {

bool isMainThread() { return RunLoop::main().isCurrentThread(); }

void assertMainThread(const char* file, int line, const char* function) {
  if (isMainThread()) return;
  std::fprintf(stderr, "%s touched off the main thread (%s:%d)\n", function, file, line);
  std::fflush(stderr);
  std::abort();
}

}  // namespace kit

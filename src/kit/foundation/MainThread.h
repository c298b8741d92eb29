#pragma once

// Views, screens and timers belong to the main thread. In debug and sanitizer builds the kit checks
// it where they are touched, so work that forgets to hop back to the main queue stops at once with
// the place named, instead of corrupting a view tree that the main thread is drawing.
namespace kit {

// Whether the calling thread runs the main loop.
bool isMainThread();
// Reports "<function> touched off the main thread (<file>:<line>)" and aborts when not on it.
void assertMainThread(const char* file, int line, const char* function);

}  // namespace kit

#if defined(FILMFRAME_MAIN_THREAD_CHECKS)
#define KIT_ASSERT_MAIN_THREAD() ::kit::assertMainThread(__FILE__, __LINE__, __func__)
#else
#define KIT_ASSERT_MAIN_THREAD() ((void)0)
#endif

/*
 * Pauses and resumes a timer by moving its next fire date, without invalidating or recreating it.
 */
#include "ui/categories/NSTimer+timer.h"

#include "kit/foundation/Clock.h"

namespace timer {

void pauseTimer(kit::Timer& timer) {
  if (timer.isValid()) timer.setFireDate(kit::Timer::distantFuture());
}

void resumeTimer(kit::Timer& timer) {
  if (timer.isValid()) timer.setFireDate(kit::Clock::current()->now());
}

}  // namespace timer

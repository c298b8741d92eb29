#pragma once

#include "kit/foundation/Timer.h"

// Parking and waking a scheduled timer. Both leave an invalidated timer alone.
namespace timer {

// The next firing moves to the distant future: the timer stays scheduled but never fires.
void pauseTimer(kit::Timer& timer);
// The next firing is now; a repeating timer then keeps its interval from here.
void resumeTimer(kit::Timer& timer);

}  // namespace timer

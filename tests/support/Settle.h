#pragma once

#include <chrono>
#include <functional>

#include "Harness.h"

namespace testsupport {

// Moves the app's clock on in small steps, letting real threads work in between, until `done`
// holds. A loaded machine (an instrumented build, the whole suite at once) gets a further 10 s of
// real time, the clock moving more slowly, before it counts as a failure.
inline bool settle(testsupport::App& app, const std::function<bool()>& done, int steps = 200) {
  // The clock stands still while a request is on the wire: its reply takes real time.
  auto step = [&] {
    if (!testsupport::requestsInFlight()) app.advance(0.05);
  };
  for (int i = 0; i < steps && !done(); ++i) {
    step();
    app.runUntil(done, std::chrono::milliseconds(20));
  }
  for (int i = 0; i < 100 && !done(); ++i) {
    step();
    app.runUntil(done, std::chrono::milliseconds(100));
  }
  return done();
}

}  // namespace testsupport

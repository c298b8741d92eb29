/*
 * Checks that with neither PULSE_SERVER nor XDG_RUNTIME_DIR set, playing a sound writes a log line
 * instead, and that 4242 is logged as a bell.
 */
#include <gtest/gtest.h>

#include "ServicesTestSupport.h"
#include "kit/foundation/Log.h"
#include "kit/services/SystemSound.h"

using namespace kit;

TEST(SystemSound, WithoutASoundServerALineStandsInForTheSound) {
  testsupport::ScopedEnv env;
  env.set("PULSE_SERVER", std::nullopt);
  env.set("XDG_RUNTIME_DIR", std::nullopt);
  EXPECT_FALSE(SystemSound::soundServerAvailable());
  LogCapture log;
  SystemSound::play(SystemSound::kCameraShutter);
  SystemSound::play(4242);
  EXPECT_TRUE(log.contains("sound: camera-shutter (1108)"));
  EXPECT_TRUE(log.contains("sound: bell (4242)"));
}

#pragma once

#include <string>

namespace kit {

// System sounds by their numeric id (1108 is the camera shutter). Played through the desktop's
// sound theme where a sound server runs; elsewhere (headless runs, tests) a log line stands in.
// Never fails and never blocks for long; safe from any thread.
class SystemSound {
 public:
  static constexpr unsigned kCameraShutter = 1108;

  static void play(unsigned soundId);
  // The sound theme's event name for an id ("camera-shutter", "message-new-instant", else "bell").
  static std::string eventId(unsigned soundId);
  static bool soundServerAvailable();
};

}  // namespace kit

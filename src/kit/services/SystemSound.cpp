/*
 * Maps numeric sound ids to named desktop sound events and plays them through libcanberra. play()
 * first looks for a sound server and, finding none, logs the event without creating a context.
 */
#include "kit/services/SystemSound.h"

#include <canberra.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>

#include "kit/foundation/Log.h"

namespace kit {

namespace {

struct ContextDeleter {
  void operator()(ca_context* c) const { ca_context_destroy(c); }
};

std::mutex& soundMutex() {
  static std::mutex m;
  return m;
}

// One context for the process, made on first use; null when libcanberra could not make one.
ca_context* context() {
  static std::unique_ptr<ca_context, ContextDeleter> shared;
  static bool tried = false;
  // Set before the attempt, so a failure is logged once and not retried. The flag has no lock of
  // its own; play() calls in with soundMutex() held.
  if (!tried) {
    tried = true;
    ca_context* c = nullptr;
    if (const int rc = ca_context_create(&c); rc != CA_SUCCESS) {
      Log::line(std::string("sound: no sound context: ") + ca_strerror(rc));
    } else {
      ca_context_change_props(c, CA_PROP_APPLICATION_NAME, "filmframe", nullptr);
      shared.reset(c);
    }
  }
  return shared.get();
}

}  // namespace

std::string SystemSound::eventId(unsigned soundId) {
  switch (soundId) {
    case 1108: return "camera-shutter";
    case 1000:
    case 1003:
    case 1007: return "message-new-instant";
    default: return "bell";
  }
}

bool SystemSound::soundServerAvailable() {
  // A non-empty PULSE_SERVER is enough, without connecting; otherwise a PulseAudio or PipeWire
  // path must exist in the runtime directory.
  if (const char* server = std::getenv("PULSE_SERVER"); server && *server) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  // With an error code, a path that cannot be examined counts as absent instead of throwing.
  std::error_code ec;
  const std::filesystem::path dir(runtime);
  return std::filesystem::exists(dir / "pulse" / "native", ec) || std::filesystem::exists(dir / "pipewire-0", ec);
}

void SystemSound::play(unsigned soundId) {
  const std::string event = eventId(soundId);
  if (!soundServerAvailable()) {
    Log::line("sound: " + event + " (" + std::to_string(soundId) + ")");
    return;
  }
  std::lock_guard lock(soundMutex());
  ca_context* c = context();
  if (!c) return;
  // The property list is variadic and ends at the null pointer.
  if (const int rc = ca_context_play(c, 0, CA_PROP_EVENT_ID, event.c_str(), nullptr); rc != CA_SUCCESS) {
    Log::line("sound: could not play " + event + ": " + ca_strerror(rc));
  }
}

}  // namespace kit

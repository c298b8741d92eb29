/*
 * Keeps one process-wide set of handlers behind a mutex and forwards calls to it. Each call copies
 * the set under the lock and runs the copy after releasing it, so a handler may itself call
 * `install` without deadlock.
 */
#include "core/StatusOverlayBridge.h"

#include <mutex>

#include "kit/foundation/Log.h"

namespace {

std::mutex& handlersMutex() {
  // Never destroyed, so calls during static destruction still find it.
  static auto* mutex = new std::mutex;
  return *mutex;
}

StatusOverlayBridge::Handlers& installed() {
  static auto* handlers = new StatusOverlayBridge::Handlers;
  return *handlers;
}

StatusOverlayBridge::Handlers current() {
  std::lock_guard lock(handlersMutex());
  return installed();
}

}  // namespace

void StatusOverlayBridge::install(Handlers handlers) {
  std::lock_guard lock(handlersMutex());
  installed() = std::move(handlers);
}

void StatusOverlayBridge::dismiss() {
  if (auto handlers = current(); handlers.dismiss) handlers.dismiss();
}

void StatusOverlayBridge::showError(const std::string& text) {
  if (auto handlers = current(); handlers.showError)
    handlers.showError(text);
  else
    kit::Log::line("status: " + text);
}

/*
 * Finds the tray's host by cross-casting the application's delegate at each call.
 */
#include "studio/CollageTrayHost.h"

#include "kit/ui/Application.h"

std::shared_ptr<CollageTrayHost> CollageTrayHost::current() {
  return std::dynamic_pointer_cast<CollageTrayHost>(kit::Application::sharedApplication().delegate());
}

/*
 * Each factory builds a VuskaroViewController and returns it as the base type, so callers can open
 * the filter camera without including the header of the screen that does the work.
 */
#include "camera/Vuskaro.h"

#include "camera/VuskaroViewController.h"

std::shared_ptr<Vuskaro> Vuskaro::make() { return std::make_shared<VuskaroViewController>(); }

std::shared_ptr<Vuskaro> Vuskaro::initWithImage(const kit::ImagePtr& image) { return initWithImage(image, {}); }

// A null image gives a screen in camera mode.
std::shared_ptr<Vuskaro> Vuskaro::initWithImage(const kit::ImagePtr& image, std::weak_ptr<VuskaroDelegate> delegate) {
  auto screen = std::make_shared<VuskaroViewController>(image);
  screen->setDelegate(std::move(delegate));
  return screen;
}

std::shared_ptr<Vuskaro> Vuskaro::initWithDelegate(std::weak_ptr<VuskaroDelegate> delegate) {
  auto screen = std::make_shared<VuskaroViewController>();
  screen->setDelegate(std::move(delegate));
  return screen;
}

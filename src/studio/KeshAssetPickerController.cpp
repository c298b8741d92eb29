/*
 * Builds the picker's navigation stack with the album list as its root, and hides the host's
 * collage tray once the stack has left the screen.
 */
#include "studio/KeshAssetPickerController.h"

#include "kit/graphics/Font.h"
#include "kit/ui/NavigationBar.h"
#include "studio/CollageTrayHost.h"
#include "studio/ImageAddPreView.h"
#include "studio/KeshAssetGroupViewController.h"

std::shared_ptr<KeshAssetPickerController> KeshAssetPickerController::create() {
  auto picker = std::make_shared<KeshAssetPickerController>();
  // The constructor leaves the stack empty, so a picker made without create() has no album list to
  // show.
  picker->pushViewController(std::make_shared<KeshAssetGroupViewController>(), false);
  auto bar = picker->navigationBar();
  bar->setTitleFont(kit::Font::boldSystemFont(21));
  bar->setTitleTextColor(kit::Color::white());
  return picker;
}

KeshAssetPickerController::KeshAssetPickerController() = default;

void KeshAssetPickerController::viewDidDisappear(bool animated) {
  kit::NavigationController::viewDidDisappear(animated);
  // With no current host there is no tray to hide.
  if (auto host = CollageTrayHost::current()) host->hiddenPreView();
}

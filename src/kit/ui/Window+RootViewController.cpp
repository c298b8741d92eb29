// The window's root screen lives beside the rest of Window so that the view tree itself does not
// depend on screens.
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

namespace kit {

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  auto old = rootViewController_;
  if (old == controller) return;
  const bool shown = !isHidden();
  // The new screen loads before anyone is told of the change, as a pushed screen does.
  if (controller) controller->loadViewIfNeeded();
  auto oldView = old ? old->viewIfLoaded() : nullptr;
  if (old) {
    // Whatever the old root presents goes with it.
    if (old->presentedViewController()) old->dismissViewControllerAnimated(false);
    if (shown) old->beginAppearanceTransition(false, false);
  }
  rootViewController_ = controller;
  std::shared_ptr<View> view;
  if (controller) {
    view = controller->view();
    view->setFrame(bounds());
    view->setAutoresizingMask(AutoresizingMask::FlexibleWidth | AutoresizingMask::FlexibleHeight);
    // Under anything else the window holds (overlays, alerts).
    insertSubview(view, 0);
    if (shown) controller->beginAppearanceTransition(true, false);
  }
  if (oldView && oldView->superviewPtr() == this && oldView != view) oldView->removeFromSuperview();
  if (old && shown) old->endAppearanceTransition();
  if (controller && shown) controller->endAppearanceTransition();
}

}  // namespace kit

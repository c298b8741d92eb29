/*
 * Ties each content controller class to its own kIdentifier, the name under which the storyboard
 * knows the scene.
 */
#include "content/ContentScenes.h"

#include "content/HomePageViewController.h"
#include "content/PiankuViewController.h"
#include "kit/ui/Storyboard.h"

void registerContentScenes(kit::Storyboard& storyboard) {
  storyboard.registerScene<HomePageViewController>(HomePageViewController::kIdentifier);
  storyboard.registerScene<PiankuViewController>(PiankuViewController::kIdentifier);
}

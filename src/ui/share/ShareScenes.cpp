/*
 * Ties the share screen's class to its identifier in the given storyboard.
 */
#include "ui/share/ShareScenes.h"

#include "kit/ui/Storyboard.h"
#include "ui/share/ShareViewController.h"

void registerShareScenes(kit::Storyboard& storyboard) {
  storyboard.registerScene<ShareViewController>(ShareViewController::kSceneIdentifier);
}

/*
 * Ties the LSWebView class to the identifier it is registered under.
 */
#include "ui/web/WebScenes.h"

#include "kit/ui/Storyboard.h"
#include "ui/web/LSWebView.h"

void registerWebScenes(kit::Storyboard& storyboard) {
  storyboard.registerScene<LSWebView>(LSWebView::kSceneIdentifier);
}

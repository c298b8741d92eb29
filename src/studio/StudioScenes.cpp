/*
 * Ties four view controller classes to storyboard identifiers, taking each identifier from the
 * class itself so that the two cannot drift apart; a further studio scene needs a line of its own
 * here.
 */
#include "studio/StudioScenes.h"

#include "kit/ui/Storyboard.h"
#include "studio/AddressSearchViewController.h"
#include "studio/CommenMainFunc2ViewController.h"
#include "studio/CommonMainFuctionViewController.h"
#include "studio/MainFuctionViewController.h"

void registerStudioScenes(kit::Storyboard& storyboard) {
  storyboard.registerScene<CommenMainFunc2ViewController>(CommenMainFunc2ViewController::kIdentifier);
  storyboard.registerScene<MainFuctionViewController>(MainFuctionViewController::kIdentifier);
  storyboard.registerScene<CommonMainFuctionViewController>(CommonMainFuctionViewController::kIdentifier);
  storyboard.registerScene<AddressSearchViewController>(AddressSearchViewController::kIdentifier);
}

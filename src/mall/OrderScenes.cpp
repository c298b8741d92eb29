/*
 * Ties the screen classes to the identifiers they are registered under, so that a scene can be
 * asked for by name without its class being known to the asker.
 */
#include "mall/OrderScenes.h"

#include "kit/ui/Storyboard.h"
#include "mall/IntegrationDescriptionViewController.h"
#include "mall/MyIntegrationViewController.h"
#include "mall/MyOrderDetailViewController.h"
#include "mall/MyOrderViewController.h"
#include "mall/MyRecAddViewCtroller.h"
#include "mall/UpdateRecAddViewController.h"

void registerOrderScenes(kit::Storyboard& storyboard) {
  // Each identifier comes from the class's own constant; a further screen needs its own line here.
  storyboard.registerScene<MyOrderViewController>(MyOrderViewController::kIdentifier);
  storyboard.registerScene<MyOrderDetailViewController>(MyOrderDetailViewController::kIdentifier);
  storyboard.registerScene<MyRecAddViewCtroller>(MyRecAddViewCtroller::kIdentifier);
  storyboard.registerScene<UpdateRecAddViewController>(UpdateRecAddViewController::kIdentifier);
  storyboard.registerScene<MyIntegrationViewController>(MyIntegrationViewController::kIdentifier);
  storyboard.registerScene<IntegrationDescriptionViewController>(IntegrationDescriptionViewController::kIdentifier);
}

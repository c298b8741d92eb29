/*
 * Registers three mall view controllers with the storyboard it is handed, each under the
 * identifier its own class declares, so the storyboard can create them by that name.
 */
#include "mall/ShopScenes.h"

#include "kit/ui/Storyboard.h"
#include "mall/ConfirmOrderViewController.h"
#include "mall/IntegralShopViewController.h"
#include "mall/SureOrderViewController.h"

void registerShopScenes(kit::Storyboard& storyboard) {
  storyboard.registerScene<IntegralShopViewController>(IntegralShopViewController::kIdentifier);
  storyboard.registerScene<ConfirmOrderViewController>(ConfirmOrderViewController::kIdentifier);
  storyboard.registerScene<SureOrderViewController>(SureOrderViewController::kIdentifier);
}

/*
 * Builds each destination from the ids it is handed and pushes it: openComposer goes by scene
 * identifier through WJUtility, while the other two make the controller and push it on the
 * caller's navigation stack.
 */
#include "content/ContentRoutes.h"

#include "core/WJUtility.h"
#include "kit/ui/NavigationController.h"
#include "mall/GoodsModel.h"
#include "mall/IntegralShopDetailViewController.h"
#include "mall/IntegralShopViewController.h"

namespace ContentRoutes {

void openComposer(const std::string& movieId, const std::string& isToRoot) {
  WJUtility::sharedInstance()->pushControllerWithIdentifier(kComposer,
                                                            kit::Value{{"movieId", movieId}, {"isToRoot", isToRoot}});
}

void openGoodsDetail(kit::NavigationController& navigation, const std::string& goodsId) {
  // The home page's banners carry only the goods id.
  auto goods = std::make_shared<GoodsModel>();
  // Only the uuid is set on this model, and the model is handed over before the push.
  goods->setUuid(goodsId);
  auto detail = std::make_shared<IntegralShopDetailViewController>();
  detail->setGoodsModel(std::move(goods));
  navigation.pushViewController(detail, true);
}

void openMallGrid(kit::NavigationController& navigation) {
  navigation.pushViewController(std::make_shared<IntegralShopViewController>(), true);
}


}  // namespace ContentRoutes

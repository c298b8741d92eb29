#include "content/ContentRoutes.h"

#include "core/WJUtility.h"
#include "kit/ui/NavigationController.h"
#include "ui/pages/StandInViewController.h"

namespace ContentRoutes {

void openComposer(const std::string& movieId, const std::string& isToRoot) {
  WJUtility::sharedInstance()->pushControllerWithIdentifier(kComposer,
                                                            kit::Value{{"movieId", movieId}, {"isToRoot", isToRoot}});
}

void openGoodsDetail(kit::NavigationController& navigation, const std::string& goodsId) {
  auto detail = std::make_shared<StandInViewController>(kGoodsDetail);
  detail->setupQueryData(kit::Value{{"uuid", goodsId}});
  navigation.pushViewController(detail, true);
}

void openMallGrid(kit::NavigationController& navigation) {
  navigation.pushViewController(std::make_shared<StandInViewController>(kMallGrid), true);
}


}  // namespace ContentRoutes

#include "app/MainStoryboard.h"

#include <memory>

#include "account/AccountScenes.h"
#include "app/ScreenClasses.h"
#include "app/StandInViewController.h"
#include "content/ContentScenes.h"
#include "content/HomePageViewController.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Storyboard.h"
#include "mall/OrderScenes.h"
#include "mall/ShopScenes.h"
#include "studio/StudioScenes.h"
#include "ui/share/ShareScenes.h"
#include "ui/web/WebScenes.h"

namespace MainStoryboard {

const std::vector<std::string>& standInScenes() {
  static const std::vector<std::string> scenes = {
      // Template studio
      "MainFuctionViewController", "AddressSearchViewController",
  };
  return scenes;
}

void registerScenes() {
  auto storyboard = kit::Storyboard::storyboardWithName(kName);
  for (const auto& identifier : standInScenes()) {
    storyboard->registerScene(identifier, [identifier] {
      return std::static_pointer_cast<kit::ViewController>(std::make_shared<StandInViewController>(identifier));
    });
  }
  registerWebScenes(*storyboard);
  registerAccountScenes(*storyboard);
  registerOrderScenes(*storyboard);
  registerShareScenes(*storyboard);
  registerContentScenes(*storyboard);
  registerStudioScenes(*storyboard);
  registerShopScenes(*storyboard);

  std::weak_ptr<kit::Storyboard> weakStoryboard = storyboard;
  storyboard->registerScene(kInitialScene, [weakStoryboard]() -> std::shared_ptr<kit::ViewController> {
    auto board = weakStoryboard.lock();
    if (!board) return nullptr;
    auto home = board->instantiateViewControllerWithIdentifier(HomePageViewController::kIdentifier);
    if (!home) return nullptr;
    return std::make_shared<kit::NavigationController>(std::move(home));
  });
  storyboard->setInitialScene(kInitialScene);
  ScreenClasses::registerAll();
}

}  // namespace MainStoryboard

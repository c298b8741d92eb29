/*
 * Fills the storyboard "Main" group by group, adds the initial scene and then registers the screen
 * classes by name. The initial scene is a factory: it looks up the home page when it is run, not
 * while the scenes are being registered.
 */
#include "app/MainStoryboard.h"

#include <memory>

#include "account/AccountScenes.h"
#include "app/ScreenClasses.h"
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

void registerScenes() {
  auto storyboard = kit::Storyboard::storyboardWithName(kName);
  registerWebScenes(*storyboard);
  registerAccountScenes(*storyboard);
  registerOrderScenes(*storyboard);
  registerShareScenes(*storyboard);
  registerContentScenes(*storyboard);
  registerStudioScenes(*storyboard);
  registerShopScenes(*storyboard);

  // The storyboard keeps this factory, so a strong capture would make it own itself and never be
  // freed.
  std::weak_ptr<kit::Storyboard> weakStoryboard = storyboard;
  storyboard->registerScene(kInitialScene, [weakStoryboard]() -> std::shared_ptr<kit::ViewController> {
    auto board = weakStoryboard.lock();
    if (!board) return nullptr;
    auto home = board->instantiateViewControllerWithIdentifier(HomePageViewController::kIdentifier);
    // Without a home page the factory gives null rather than a navigation controller with nothing
    // in it.
    if (!home) return nullptr;
    return std::make_shared<kit::NavigationController>(std::move(home));
  });
  storyboard->setInitialScene(kInitialScene);
  ScreenClasses::registerAll();
}

}  // namespace MainStoryboard

/*
 * Sets up the home screen's three buttons and opens other screens from them. Each appearance also
 * checks a flag in the user defaults, which the launch page sets when its picture is tapped, and
 * opens the stored link if the flag is on. The scanner, the about page and the launch link are
 * pushed on this screen's own navigation controller and are dropped when there is none; the
 * personal centre goes through WJUtility by its identifier.
 */
#include "app/HomeStandInViewController.h"

#include "core/WJNetworkManager.h"
#include "core/WJUtility.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/View.h"
#include "ui/scan/ScannViewController.h"
#include "ui/web/D3WebController.h"
#include "ui/web/D3WebModel.h"

namespace {

// The model gets its address first, and the page gets the model and the share setting before it is
// returned, so a caller can push it straight away.
std::shared_ptr<D3WebController> makeWebPage(const std::string& url, bool hideShareButton) {
  auto model = std::make_shared<D3WebModel>();
  model->setUrlString(url);
  auto page = std::make_shared<D3WebController>();
  page->setD3WebModel(std::move(model));
  page->setIsHideShareButton(hideShareButton);
  return page;
}

}  // namespace

void HomeStandInViewController::viewDidLoad() {
  StandInViewController::viewDidLoad();
  leftBtn()->setImage(nullptr);
  leftBtn()->setTitle(std::string(kScanTitle));
  rightBtn()->setTitle(std::string(kMineTitle));
  rightBtn()->setHidden(false);

  const kit::Rect bounds = view()->bounds();
  // Centred across the view: with a width of 320 the button starts at x = 80.
  aboutButton_ = std::make_shared<kit::Button>(kit::Rect((bounds.width() - 160) / 2, 220, 160, 44));
  aboutButton_->setTitle(std::string(kAboutTitle));
  aboutButton_->setTitleColor(kit::Color::white());
  aboutButton_->setBackgroundColor(kit::Color::fromHex("84ccc9"));
  aboutButton_->setCornerRadius(6);
  std::weak_ptr<HomeStandInViewController> weakSelf =
      std::static_pointer_cast<HomeStandInViewController>(sharedViewController());
  aboutButton_->addTarget(
      [weakSelf](kit::Control&) {
        if (auto home = weakSelf.lock()) home->openAbout();
      },
      kit::ControlEvents::TouchUpInside);
  view()->addSubview(aboutButton_);
}

// Runs again whenever the person comes back to this screen, which is why the launch request has to
// be cleared once it is read.
void HomeStandInViewController::viewWillAppear(bool animated) {
  StandInViewController::viewWillAppear(animated);
  openLaunchActivityIfAsked();
}

void HomeStandInViewController::openLaunchActivityIfAsked() {
  auto& defaults = kit::UserDefaults::standard();
  if (!defaults.boolForKey("fromLaunchToWeb")) return;
  const std::string url = defaults.stringForKey("fromLaunchToWebURL").value_or("");
  // Both keys are cleared before the push. If they stayed, closing the web page would bring this
  // screen back, run the check again and open the same page once more.
  defaults.removeObjectForKey("fromLaunchToWebURL");
  defaults.setBool("fromLaunchToWeb", false);
  if (auto navigation = navigationController()) navigation->pushViewController(makeWebPage(url, true), true);
}

void HomeStandInViewController::backAction(kit::Responder*) {
  leftBtn()->setEnabled(false);
  auto scanner = std::make_shared<ScannViewController>();
  leftBtn()->setEnabled(true);
  if (auto navigation = navigationController()) navigation->pushViewController(scanner, true);
}

void HomeStandInViewController::rightAction(kit::Responder*) {
  WJUtility::sharedInstance()->pushControllerWithIdentifier("MineViewController", std::nullopt);
}

void HomeStandInViewController::openAbout() {
  if (auto navigation = navigationController()) {
    navigation->pushViewController(makeWebPage(WJNetworkManager::urlWithSuffix(kAboutPath), false), true);
  }
}

/*
 * Reads the login flag and leads a user who is not logged in to the login screen. askToLogIn shows
 * a toast and queues presentLoginScreen on the main queue, which looks for the top screen only
 * when it runs.
 */
#include "ui/share/ShareLoginGate.h"

#include <chrono>
#include <memory>

#include "core/WJUtility.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/View.h"
#include "ui/alert/UIViewController+alertView.h"

namespace ShareLoginGate {

namespace {

constexpr double kToastWidth = 200;
constexpr double kToastHeight = 100;

}  // namespace

bool isLogin() { return kit::UserDefaults::standard().boolForKey("isLogin"); }

void askToLogIn(kit::ViewController& screen) {
  const kit::Point centre = screen.view()->center();
  // The toast is centred on the view's centre: for (187.5, 333.5) its corner is at (87.5, 283.5).
  alertView::showAlertNoButtnWithBackgroundColor(
      screen, std::nullopt, kLoginFirstText,
      kit::Rect(centre.x - kToastWidth / 2, centre.y - kToastHeight / 2, kToastWidth, kToastHeight));
  // The block captures nothing, so `screen` may be gone by the time it runs.
  kit::DispatchQueue::main()->after(
      std::chrono::duration_cast<kit::Clock::Duration>(std::chrono::duration<double>(kLoginDelay)),
      [] { presentLoginScreen(); });
}

void presentLoginScreen() {
  auto utility = WJUtility::sharedInstance();
  auto top = utility->currentTopViewController();
  if (!top) {
    kit::Log::line("share: no screen to present the login screen from");
    return;
  }
  if (top->storyboardIdentifier() == kLoginSceneIdentifier) return;
  auto login = utility->instantiateViewControllerWithIdentifier(kLoginSceneIdentifier);
  if (!login) return;  // the utility has logged why
  top->presentViewController(std::make_shared<kit::NavigationController>(std::move(login)), true, {});
}

}  // namespace ShareLoginGate

/*
 * Moves between the screens of a login flow and holds the login and number helpers that go with
 * it. The navigation half keeps no state of its own: parent links lead to the outermost
 * controller, presenting links lead to what lies beneath a presentation, and storyboard
 * identifiers tell the flow's screens from the rest. The other half sends the login through
 * LSUserModel and writes a changed number to each place that stores it.
 */
#include "account/AccountFlow.h"

#include <chrono>
#include <cstdlib>

#include "core/LSUserModel.h"
#include "core/UserInfoUtil.h"
#include "core/WJUtility.h"
#include "kit/foundation/Clock.h"
#include "kit/foundation/DateFormat.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/ViewController.h"

namespace AccountFlow {

namespace {

constexpr const char* kLoginScene = "LoginViewController";
// The screens of a login flow: the login screen and those it leads to.
constexpr const char* kFlowScenes[] = {kLoginScene, "RegisterViewController", "ResetUserInfoViewController"};

// Climbs the parent links, so a screen inside a navigation controller yields the container around
// it, which is what the presenting links belong to. A screen without a parent is returned itself;
// `screen` must not be null.
std::shared_ptr<kit::ViewController> outermost(std::shared_ptr<kit::ViewController> screen) {
  while (auto parent = screen->parentViewController()) screen = std::move(parent);
  return screen;
}

// Matches by storyboard identifier, so a new screen that can open a presentation of the flow has
// to be added to kFlowScenes or closeFlow will stop beneath it.
bool isFlowScreen(const kit::ViewController& screen) {
  for (const char* scene : kFlowScenes) {
    if (screen.storyboardIdentifier() == scene) return true;
  }
  return false;
}

// Whether a presented screen (or the navigation controller presented with it) is the flow's.
bool holdsFlow(const kit::ViewController& presented) {
  if (isFlowScreen(presented)) return true;
  const auto* navigation = dynamic_cast<const kit::NavigationController*>(&presented);
  // Only the root counts: a navigation controller belongs to the flow by the screen it was opened
  // with, whatever has been pushed on it since.
  return navigation && !navigation->viewControllers().empty() && isFlowScreen(*navigation->viewControllers().front());
}

// The navigation controller of `from` when a bare login screen presented it.
std::shared_ptr<kit::NavigationController> presentedByBareLogin(const kit::ViewController& from) {
  auto navigation = from.navigationController();
  if (!navigation) return nullptr;
  auto presenter = navigation->presentingViewController();
  // The presenter is the login screen itself only when that screen stands bare; any other
  // presenter, a navigation controller included, gives null.
  return presenter && presenter->storyboardIdentifier() == kLoginScene ? navigation : nullptr;
}

}  // namespace

std::shared_ptr<kit::ViewController> makeScreen(const std::string& identifier, std::optional<kit::Value> query) {
  auto screen = WJUtility::sharedInstance()->instantiateViewControllerWithIdentifier(identifier);
  if (!screen) return nullptr;
  // A screen that is not a WJQueryDataReceiver is still returned, and the query is dropped.
  if (auto receiver = std::dynamic_pointer_cast<WJQueryDataReceiver>(screen)) receiver->setupQueryData(std::move(query));
  return screen;
}

void showNext(kit::ViewController& from, const std::string& identifier, std::optional<kit::Value> query) {
  auto screen = makeScreen(identifier, std::move(query));
  if (!screen) {
    kit::Log::line("account: no screen " + identifier);
    return;
  }
  if (auto navigation = from.navigationController()) {
    navigation->pushViewController(std::move(screen), true);
    return;
  }
  from.presentViewController(std::make_shared<kit::NavigationController>(std::move(screen)), true, {});
}

// Walks down through the presentations until the presenter is outside the flow, then has that
// presenter dismiss. Example: the mall presents a bare login screen, which presents a navigation
// controller with the register screen. `flow` starts as that navigation controller, its presenter
// is the login screen, which holds the flow, so `flow` becomes the login screen and the presenter
// the mall. The mall's container holds no flow screen, the loop ends, and the dismissal from the
// mall takes both layers away.
void closeFlow(kit::ViewController& from) {
  auto flow = outermost(from.sharedViewController());
  auto presenter = flow->presentingViewController();
  while (presenter) {
    auto outer = outermost(presenter);
    if (!holdsFlow(*outer)) break;
    flow = std::move(outer);
    presenter = flow->presentingViewController();
  }
  if (presenter) presenter->dismissViewControllerAnimated(true);
}

void goBack(kit::ViewController& from) {
  auto navigation = from.navigationController();
  if (!navigation) return;
  // Both conditions are needed: deeper screens on the same navigation controller still have
  // something to pop to.
  if (navigation->viewControllers().size() == 1 && presentedByBareLogin(from)) {
    navigation->dismissViewControllerAnimated(true);
    return;
  }
  navigation->popViewControllerAnimated(true);
}

void backToLogin(kit::ViewController& from) {
  // The bare case has to be tested first: there the root of the navigation controller is the
  // screen that followed the login, so popping to the root would not reach the login screen.
  if (auto navigation = presentedByBareLogin(from)) {
    navigation->dismissViewControllerAnimated(true);
  } else if (auto own = from.navigationController()) {
    own->popToRootViewControllerAnimated(true);
  }
}

void presentLoginScreen() {
  auto utility = WJUtility::sharedInstance();
  auto top = utility->currentTopViewController();
  if (!top) {
    kit::Log::line("account: no screen to present the login screen from");
    return;
  }
  // With the login screen already on top, a second request must not stack another one over it.
  if (top->storyboardIdentifier() == kLoginScene) return;
  auto login = utility->instantiateViewControllerWithIdentifier(kLoginScene);
  if (!login) return;
  top->presentViewController(std::make_shared<kit::NavigationController>(std::move(login)), true, {});
}

void logIn(const std::string& mobile, const std::string& password, std::function<void()> loggedIn) {
  kit::StatusOverlay::showWithStatus("正在登录");
  LSUserModel::sharedUserModel()->userLoginWithParams(
      kit::Value{{"mobile", mobile}, {"password", password}},
      [loggedIn = std::move(loggedIn)](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&,
                                       const std::shared_ptr<LSUserModel>&, const std::shared_ptr<kit::HttpRequest>&) {
        if (error) {
          // The error's `domain` carries the text shown to the person.
          kit::StatusOverlay::showErrorWithStatus(error->domain);
          return;
        }
        // The overlay goes before the callback runs, so an overlay that `loggedIn` puts up is not
        // taken away again.
        kit::StatusOverlay::dismiss();
        loggedIn();
      });
}

void rememberMobile(const std::string& mobile) {
  // The profile is read, changed in this one field and written back whole, so its other fields
  // keep their values.
  UserInfoModel info = UserInfoUtil::getUserInfo();
  info.setMobile(mobile);
  UserInfoUtil::updateUserInfo(info);
  kit::UserDefaults::standard().setString("userMobile", mobile);
  kit::UserDefaults::standard().synchronize();
  LSUserModel::sharedUserModel()->setUserMobile(mobile);
}

long long ageOfBirthday(const std::string& birthday) {
  const auto now = kit::Clock::current()->wallNow();
  const auto date = kit::DateFormat::parseDate("yyyy-MM-dd", birthday).value_or(now);
  // 64-bit seconds: a birthday more than 68 years back must not wrap.
  const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(now - date).count();
  // Both divisions drop the remainder: 7299 days give 19 + 1 = 20, and 7300 days give 20 + 1 = 21.
  const long long days = std::llabs(seconds) / 86400;
  return days / 365 + 1;
}

}  // namespace AccountFlow

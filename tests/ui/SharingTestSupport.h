#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/WJUtility.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/services/ScriptedSocialService.h"
#include "Harness.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/ViewController.h"

namespace sharingtest {

inline constexpr const char* kLoginScene = "LoginViewController";

// A screen test with what sharing needs around it: a scripted social service, a stand-in login
// scene in "Main" (the real one is not part of these tests), the navigation utility's hooks, and
// a navigation controller whose first screen is a plain one, so pages can be pushed over it.
class SharingTest : public testsupport::ScreenTest {
 protected:
  void SetUp() override {
    social = std::make_shared<kit::ScriptedSocialService>();
    kit::SocialService::setShared(social);
    auto storyboard = WJUtility::sharedInstance()->mainStoryBoard();
    addedLoginScene = !storyboard->hasScene(kLoginScene);
    if (addedLoginScene) storyboard->registerScene<kit::ViewController>(kLoginScene);
    // Installed once per process; a second call only logs that it is refused.
    WJUtility::sharedInstance()->setupAOPHooks();

    navigation = std::make_shared<kit::NavigationController>(std::make_shared<kit::ViewController>());
    app.setRoot(navigation);
    WJUtility::sharedInstance()->setCurrentNavigationController(navigation);
  }
  void TearDown() override {
    WJUtility::sharedInstance()->setCurrentNavigationController(nullptr);
    if (addedLoginScene) WJUtility::sharedInstance()->mainStoryBoard()->removeScene(kLoginScene);
    kit::SocialService::setShared(nullptr);
    testsupport::sampleServer().clearFaults();
  }

  void logIn() { kit::UserDefaults::standard().setBool("isLogin", true); }
  std::string base() const { return testsupport::sampleServer().baseUrl(); }

  // The login screen presented over everything, or null.
  std::shared_ptr<kit::ViewController> presentedLogin() const {
    auto top = app.topViewController();
    return top && top->storyboardIdentifier() == kLoginScene ? top : nullptr;
  }

  std::shared_ptr<kit::ScriptedSocialService> social;
  std::shared_ptr<kit::NavigationController> navigation;
  bool addedLoginScene = false;
};

}  // namespace sharingtest

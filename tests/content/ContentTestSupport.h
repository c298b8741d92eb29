#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>
#include <memory>
#include <string>

#include "app/MainStoryboard.h"
#include "core/StatusOverlayBridge.h"
#include "core/WJUtility.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/testing/Harness.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Storyboard.h"

#include "WholeAppTest.h"

namespace contenttest {

// The app's scenes on the sample server, online unless the test says otherwise; the server's
// faults, fixed replies and request log are cleared first.
class ContentTest : public testsupport::WholeAppTest {
 protected:
  // The storyboard's first screen stack in the window.
  void showInitialScene() {
    app.setRoot(kit::Storyboard::storyboardWithName(MainStoryboard::kName)->instantiateInitialViewController());
  }
  // A screen pushed on a navigation stack in the window.
  void showPushed(const std::shared_ptr<kit::ViewController>& screen) {
    app.setRoot(std::make_shared<kit::NavigationController>(screen));
  }
  // The top screen when it is of the class named `identifier`.
  std::shared_ptr<BaseViewController> topScreenNamed(const std::string& identifier) {
    auto screen = std::dynamic_pointer_cast<BaseViewController>(app.topViewController());
    if (!screen) return nullptr;
    const BaseViewController& object = *screen;
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(object).name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name && identifier == name.get() ? screen : nullptr;
  }
  void waitFor(const std::function<bool()>& done, const char* what) {
    ASSERT_TRUE(app.runUntil(done, std::chrono::seconds(10))) << what;
  }
};

}  // namespace contenttest

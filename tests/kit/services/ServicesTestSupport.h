#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "ScopedEnv.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Paths.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Responder.h"
#include "kit/ui/Window.h"

namespace servicestest {

// Every test gets an app home of its own (below the process's one), a clean main loop and a key
// window.
class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    home = kit::Paths::home() / (std::string(info->test_suite_name()) + "." + info->name());
    kit::Paths::remove(home);
    ASSERT_TRUE(kit::Paths::ensureDirectory(home));
    env.set("FILMFRAME_HOME", home.string());
    kit::RunLoop::main().reset();
    window = std::make_shared<kit::Window>(kit::Rect(0, 0, 375, 667));
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    if (auto first = kit::Responder::firstResponder()) first->resignFirstResponder();
    kit::RunLoop::main().drain();
    window.reset();
    kit::RunLoop::main().reset();
    kit::Keyboard::shared().reset();
    kit::NotificationCenter::defaultCenter().reset();
  }
  // Runs what is queued on the main queue.
  void drain() { kit::RunLoop::main().drain(); }

  testsupport::ScopedEnv env;
  std::filesystem::path home;
  std::shared_ptr<kit::Window> window;
};

}  // namespace servicestest

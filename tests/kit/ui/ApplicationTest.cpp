// The application: lifecycle events in order to its delegate, opening addresses, bundle info.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Harness.h"
#include "kit/ui/Application.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"

namespace {

// Writes each callback as a word into one list, so that the order across different callbacks can
// be compared in one go. The agree flag is the answer given to the launch, and options keeps the
// launch value for later checks.
struct LifeJournal : kit::ApplicationDelegate {
  std::vector<std::string> calls;
  bool agree = true;
  kit::Value options;
  bool application(kit::Application&, const kit::Value& launchOptions) override {
    calls.push_back("launched");
    options = launchOptions;
    return agree;
  }
  void applicationDidBecomeActive(kit::Application&) override { calls.push_back("active"); }
  void applicationWillResignActive(kit::Application&) override { calls.push_back("resign"); }
  void applicationDidEnterBackground(kit::Application&) override { calls.push_back("background"); }
  void applicationWillEnterForeground(kit::Application&) override { calls.push_back("foreground"); }
  void applicationWillTerminate(kit::Application&) override { calls.push_back("terminate"); }
};

class ApplicationTest : public testsupport::ScreenTest {
 protected:
  // The application is one object shared by the whole process. Without the reset, a state such as
  // Terminated would carry over into the next test.
  void TearDown() override { kit::Application::sharedApplication().reset(); }
  kit::Application& application = kit::Application::sharedApplication();
};

TEST_F(ApplicationTest, LifecycleEventsReachTheDelegateInOrderAndOnlyWhenTheyApply) {
  auto delegate = std::make_shared<LifeJournal>();
  application.setDelegate(delegate);
  EXPECT_TRUE(application.launch({{"url", "filmframe://open"}}));
  EXPECT_FALSE(application.launch());  // once only
  EXPECT_EQ(delegate->options["url"], "filmframe://open");
  application.becomeActive();  // already active: nothing
  // Going from active to the background reports two steps, resign and then background; the
  // repeated call adds none. Coming back likewise gives foreground and then active.
  application.enterBackground();
  application.enterBackground();
  application.enterForeground();
  application.resignActive();
  application.becomeActive();
  // Terminating while active reports only terminate, with no resign before it. The second call and
  // the later becomeActive add nothing, since a terminated application stays so.
  application.terminate();
  application.terminate();
  application.becomeActive();
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"launched", "active", "resign", "background", "foreground",
                                                       "active", "resign", "active", "terminate"}));
  EXPECT_EQ(application.applicationState(), kit::Application::State::Terminated);
}

TEST_F(ApplicationTest, ALaunchTheDelegateRefusesDoesNotBecomeActive) {
  auto delegate = std::make_shared<LifeJournal>();
  delegate->agree = false;
  application.setDelegate(delegate);
  // The delegate's refusal becomes the result of launch, and the state stays Inactive, so active
  // is not reported.
  EXPECT_FALSE(application.launch());
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"launched"}));
  EXPECT_EQ(application.applicationState(), kit::Application::State::Inactive);
}

TEST_F(ApplicationTest, AddressesGoToTheOpenerAsTheyAre) {
  std::vector<std::string> opened;
  // Takes the place of the real opener, so the test starts no outside program and can see exactly
  // which strings get through.
  application.setUrlOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  // Shell metacharacters are just characters of the one argument.
  const std::string tricky = "https://example.com/a?b=1&c=$(rm -rf ~);`x`";
  EXPECT_TRUE(application.openURL(tricky));
  // The refused addresses are stopped before the opener: an empty string, text without a colon, an
  // empty scheme and a scheme that starts with a dash. The final list therefore holds only the two
  // accepted ones.
  EXPECT_FALSE(application.openURL(""));
  EXPECT_FALSE(application.openURL("no scheme here"));
  EXPECT_FALSE(application.openURL(":nothing"));
  EXPECT_FALSE(application.openURL("--help:x"));  // would read as an option of the opener
  EXPECT_FALSE(application.openURL("http//missing-colon"));
  EXPECT_TRUE(application.openURL("mailto:fans@example.com"));
  EXPECT_EQ(opened, (std::vector<std::string>{tricky, "mailto:fans@example.com"}));
}

TEST_F(ApplicationTest, WindowScreenAndBundle) {
  auto root = std::make_shared<kit::ViewController>();
  // The harness's app owns the window, and setting its root must show through the separate
  // application object as its key window and root controller.
  app.setRoot(root);
  EXPECT_EQ(application.keyWindow(), app.window());
  EXPECT_EQ(application.rootViewController(), root);
  EXPECT_EQ(application.screenSize(), (kit::Size{375, 667}));
  EXPECT_EQ(application.screenScale(), 2);

  const auto& info = kit::Application::infoDictionary();
  // Stops the test here if a key is absent, because the checks below read the build number from
  // this dictionary.
  ASSERT_TRUE(info.contains("CFBundleVersion"));
  ASSERT_TRUE(info.contains("CFBundleShortVersionString"));
  EXPECT_EQ(info["CFBundleVersion"], kit::Application::buildNumber());
  EXPECT_FALSE(kit::Application::buildNumber().empty());
  EXPECT_EQ(kit::Application::version().find('.') != std::string::npos, true);
}

}  // namespace

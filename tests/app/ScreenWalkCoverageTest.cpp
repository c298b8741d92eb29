#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "SourceTree.h"
#include "app/MainStoryboard.h"
#include "kit/ui/ClassRegistry.h"

namespace {

// The screens the scripts look at: a screen counts once a script names it (`expect-screen`, which
// fails unless it is on top) and runs `check` before naming the next one.
std::set<std::string> checkedScreens(std::string& scriptsRead) {
  std::set<std::string> checked;
  for (const char* folder : {"scripts", "tests/shell/walks"}) {
    const auto dir = testsupport::sourcePath(folder);
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().extension() != ".ffscript") continue;
      scriptsRead += entry.path().filename().string() + " ";
      std::ifstream in(entry.path());
      std::string line, screen;
      while (std::getline(in, line)) {
        if (line.rfind("expect-screen ", 0) == 0) {
          screen = line.substr(14);
          while (!screen.empty() && (screen.back() == ' ' || screen.back() == '\r')) screen.pop_back();
        } else if ((line == "check" || line == "check\r") && !screen.empty()) {
          checked.insert(screen);
        }
      }
    }
  }
  return checked;
}

// What no script can reach yet, and why. A screen leaves this list once a script checks it.
const std::map<std::string, std::string> kNotWalked = {
    {"APPIntroductionPagesViewController", "nothing in the app opens it"},
    {"CommonMainFuctionViewController", "the older template screen: nothing in the app opens it"},
    {"LSWebView", "nothing in the app opens its scene"},
    {"SharedImageViewController", "saves the composed picture without showing itself"},
    {"ViewController", "a plain screen the save flow only looks for in its navigation stack"},
    {"SCNavigationController", "the camera's navigation: a script sees the camera screen it holds"},
};

TEST(ScreenWalks, EveryScreenTheAppRegistersIsCheckedByAScript) {
  MainStoryboard::registerScenes();
  const std::vector<std::string> registered = kit::ClassRegistry::classNames();
  ASSERT_FALSE(registered.empty());
  std::string scriptsRead;
  const std::set<std::string> checked = checkedScreens(scriptsRead);
  ASSERT_FALSE(scriptsRead.empty()) << "no scripts under " << testsupport::sourcePath("scripts");

  std::ostringstream unwalked, walkedAfterAll;
  for (const auto& name : registered) {
    const bool listed = kNotWalked.count(name) > 0;
    if (!checked.count(name) && !listed) unwalked << " " << name;
    if (checked.count(name) && listed) walkedAfterAll << " " << name;
  }
  EXPECT_EQ(unwalked.str(), "") << "screens no script checks (add them to a walk in tests/shell/walks): read "
                                << scriptsRead;
  EXPECT_EQ(walkedAfterAll.str(), "") << "screens a script now checks: take them off the list of those it cannot";
  for (const auto& [name, why] : kNotWalked) {
    EXPECT_TRUE(kit::ClassRegistry::hasClass(name)) << name << " is no screen the app registers any more";
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "SourceTree.h"
#include "WholeAppTest.h"
#include "app/MainStoryboard.h"
#include "kit/ui/ClassRegistry.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/ViewController.h"

namespace {

// The walks as tests/CMakeLists.txt plays them. A walk's first line reads
//   #walk sizes=375x667,414x736 login=out then=browse
// (the screen sizes it runs at, whether it starts logged in, the parts played after it on the same
// app home); a part's first line reads `#walk part`. A `#walk login=in` (or out) line further down
// says where a walk logs in or out.
struct Walk {
  std::string name;
  std::vector<std::string> sizes;
  bool loggedIn = false;
  std::vector<std::filesystem::path> scripts;
};

std::map<std::string, std::string> walkFields(const std::string& line) {
  std::map<std::string, std::string> fields;
  std::istringstream in(line);
  std::string field;
  in >> field;  // "#walk"
  while (in >> field) {
    const auto equals = field.find('=');
    fields[field.substr(0, equals)] = equals == std::string::npos ? "" : field.substr(equals + 1);
  }
  return fields;
}

std::vector<std::string> commaList(const std::string& text) {
  std::vector<std::string> items;
  std::istringstream in(text);
  for (std::string item; std::getline(in, item, ',');) items.push_back(item);
  return items;
}

std::vector<Walk> readWalks(std::string& problems) {
  const auto folder = testsupport::sourcePath("tests/shell/walks");
  std::vector<Walk> walks;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".ffscript") continue;
    std::ifstream in(entry.path());
    std::string first;
    std::getline(in, first);
    const auto fields = walkFields(first);
    if (first.rfind("#walk ", 0) != 0 || (!fields.count("part") && (!fields.count("sizes") || !fields.count("login")))) {
      problems += entry.path().filename().string() + ": its first line is no \"#walk sizes=... login=...\" nor \"#walk part\"\n";
      continue;
    }
    if (fields.count("part")) continue;
    Walk walk{entry.path().stem().string(), commaList(fields.at("sizes")), fields.at("login") == "in", {entry.path()}};
    if (fields.count("then")) {
      for (const auto& part : commaList(fields.at("then"))) {
        walk.scripts.push_back(folder / (part + ".ffscript"));
        if (!std::filesystem::exists(walk.scripts.back())) problems += walk.name + " plays " + part + ", which is no part\n";
      }
    }
    walks.push_back(std::move(walk));
  }
  return walks;
}

// What the walks look at: a screen is looked at when a `check` runs while it is the one the last
// `expect-screen` named (which fails unless it is on top); a state of a screen when the `check`
// follows the line that opened it with nothing between but waiting, typing and expecting.
struct Looks {
  std::set<std::tuple<std::string, std::string, bool>> screens;  // screen, size, logged in
  std::set<std::tuple<std::string, std::string, std::string>> states;  // screen, opening line, size
};

bool leavesTheStateAsItIs(const std::string& line) {
  for (const char* verb : {"wait ", "expect ", "type ", "screenshot ", "check allow ", "dump"}) {
    if (line.rfind(verb, 0) == 0) return true;
  }
  return line.empty() || line[0] == '#';
}

Looks walk(const std::vector<Walk>& walks) {
  Looks looks;
  for (const Walk& w : walks) {
    for (const auto& size : w.sizes) {
      bool loggedIn = w.loggedIn;
      for (const auto& file : w.scripts) {
        std::ifstream in(file);
        std::string line, screen, opening, fault;
        while (std::getline(in, line)) {
          while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
          if (line.rfind("server \"/__control/fault", 0) == 0) {
            fault = line.find("/fault/clear") == std::string::npos ? line : std::string();
          }
          if (line.rfind("#walk ", 0) == 0) {
            const auto fields = walkFields(line);
            if (fields.count("login") && !fields.count("sizes")) loggedIn = fields.at("login") == "in";
          } else if (line.rfind("expect-screen ", 0) == 0) {
            screen = line.substr(14);
            opening.clear();
          } else if (line == "check") {
            if (screen.empty()) continue;
            looks.screens.emplace(screen, size, loggedIn);
            if (!opening.empty()) looks.states.emplace(screen, opening, size);
            if (!fault.empty()) looks.states.emplace(screen, fault, size);
          } else if (!leavesTheStateAsItIs(line)) {
            opening = line;
          }
        }
      }
    }
  }
  return looks;
}

const std::vector<std::string> kSizes = {"375x667", "414x736"};
const std::string kSmallSize = "320x568";

// What no walk can reach, and why; opened and checked below instead.
const std::map<std::string, std::string> kNotWalked = {
    {"APPIntroductionPagesViewController", "nothing in the app opens it"},
    {"CommonMainFuctionViewController", "the older template screen: nothing in the app opens it"},
    {"LSWebView", "nothing in the app opens its scene"},
    {"MeetMeetingController", "only a discover module the server marks native 1 opens it, and the sample server's "
                              "meet-up module is a web page"},
    {"SharedImageViewController", "saves the composed picture without showing itself"},
    {"ViewController", "a plain screen the save flow only looks for in its navigation stack"},
    {"SCNavigationController", "the camera's navigation: a script sees the camera screen it holds"},
};

// Screens a person reaches in one login state only; every other screen is walked both ways.
const std::map<std::string, bool> kOneLoginState = {
    {"GuideViewController", false},          // the first start-up only, before anyone logs in
    {"LoginViewController", false},          // "点击登录" shows only to a visitor
    {"RegisterViewController", false},       // from the login form
    {"AccountViewController", true},         // the rows of "我的" a visitor does not have
    {"ResetPSWViewController", true},        // from the account screen
    {"ResetPhoneViewController", true},      // from the account screen
    {"ResetUserInfoViewController", true},   // after registering, or the member's own picture
    {"MyIntegrationViewController", true},   // a member's points
    {"IntegrationDescriptionViewController", true},
    {"MyOrderViewController", true},         // a member's orders
    {"MyOrderDetailViewController", true},
    {"MyRecAddViewCtroller", true},          // a member's addresses
    {"UpdateRecAddViewController", true},
    {"ConfirmOrderViewController", true},    // a visitor's exchange asks to log in first
    {"SureOrderViewController", true},
};

// Every state a screen shows besides itself, and the walk line that opens it: a `check` must
// follow that line on that screen at both sizes. A server fault (a `server "/__control/fault?..."`
// line) stays in force until a `server "/__control/fault/clear..."` line, and counts as the line
// that opened what every `check` meanwhile sees.
struct State {
  std::string screen;
  std::string what;
  std::string line;
};
const std::vector<State> kStates = {
    // Sheets, pickers, strips, panels, masks and alerts.
    {"CommenMainFunc2ViewController", "the date sheet", "tap today"},
    {"CommenMainFunc2ViewController", "the strip of more movies", "tap 63.5%,6.3%"},
    {"CommenMainFunc2ViewController", "the photo source sheet", "tap 75%,60%"},
    {"MainFuctionViewController", "the card of more movies past the last one", "swipe left"},
    {"MainFuctionViewController", "the strip of more movies", "tap 62.5%,6.3%"},
    {"D3WebController", "the share panel", "tap 94%,6.3%"},
    {"IntegralShopDetailViewController", "the exchange question", "tap \"兑换\""},
    {"UpdateRecAddViewController", "the area picker", "tap #615"},
    {"MineViewController", "the sex sheet", "tap #502"},
    {"ScannViewController", "the text of a code the camera reads, read again once its message is closed",
     "tap \"确定\""},
    // The keyboard up on every form, each field focused in turn.
    {"CommenMainFunc2ViewController", "the caption typed into", "tap #100"},
    {"CommenMainFunc2ViewController", "the review typed into", "tap #200"},
    {"SearchViewController", "the search field typed into", "tap 50%,6.3%"},
    {"LoginViewController", "the phone number typed", "tap #11"},
    {"LoginViewController", "the password typed", "tap #12"},
    {"RegisterViewController", "the phone number typed", "tap #101"},
    {"RegisterViewController", "the code typed", "tap #102"},
    {"RegisterViewController", "the password typed", "tap #103"},
    {"RegisterViewController", "the password typed again", "tap #104"},
    {"ResetUserInfoViewController", "the nickname typed", "tap #201"},
    {"MineViewController", "the nickname edited", "tap #503"},
    {"AddressSearchViewController", "the place typed", "tap #901"},
    {"FeedBackViewController", "the feedback typed", "tap #701"},
    {"FeedBackViewController", "the contact typed", "tap #702"},
    {"ResetPSWViewController", "the old password typed", "tap #301"},
    {"ResetPSWViewController", "the new password typed", "tap #302"},
    {"ResetPSWViewController", "the new password typed again", "tap #303"},
    {"ResetPhoneViewController", "the new number typed", "tap #401"},
    {"ResetPhoneViewController", "the code typed", "tap #402"},
    {"UpdateRecAddViewController", "the name typed", "tap #611"},
    {"UpdateRecAddViewController", "the phone number typed", "tap #612"},
    {"UpdateRecAddViewController", "the mail address typed", "tap #614"},
    {"UpdateRecAddViewController", "the street typed", "tap #616"},
    {"ConfirmOrderViewController", "the texted code typed", "tap #701"},
    // An empty result and a failed load.
    {"SearchViewController", "a search that finds nothing", "key return"},
    {"PiankuViewController", "the film library that cannot load",
     "server \"/__control/fault?path=/movie/getTLibrary&status=500\""},
};

TEST(ScreenWalks, EveryScreenTheAppRegistersIsCheckedAtEverySizeAndLoginState) {
  MainStoryboard::registerScenes();
  const std::vector<std::string> registered = kit::ClassRegistry::classNames();
  ASSERT_FALSE(registered.empty());
  std::string problems;
  const std::vector<Walk> walks = readWalks(problems);
  ASSERT_EQ(problems, "");
  ASSERT_FALSE(walks.empty()) << "no walks under " << testsupport::sourcePath("tests/shell/walks");
  const Looks looks = walk(walks);

  std::ostringstream missing, walkedAfterAll;
  for (const auto& name : registered) {
    const bool seen = std::any_of(looks.screens.begin(), looks.screens.end(),
                                  [&](const auto& look) { return std::get<0>(look) == name; });
    if (kNotWalked.count(name)) {
      if (seen) walkedAfterAll << " " << name;
      continue;
    }
    std::vector<bool> states = {false, true};
    if (auto only = kOneLoginState.find(name); only != kOneLoginState.end()) states = {only->second};
    for (const bool loggedIn : states) {
      for (const auto& size : kSizes) {
        if (!looks.screens.count({name, size, loggedIn})) {
          missing << "\n  " << name << " at " << size << (loggedIn ? " logged in" : " logged out");
        }
      }
    }
    const bool small = looks.screens.count({name, kSmallSize, false}) || looks.screens.count({name, kSmallSize, true});
    if (!small) missing << "\n  " << name << " at " << kSmallSize;
  }
  EXPECT_EQ(missing.str(), "") << "no walk in tests/shell/walks checks these (a walk's #walk line says its sizes "
                                  "and login state)";
  EXPECT_EQ(walkedAfterAll.str(), "") << "screens a walk now checks: take them off the list of those it cannot";
  for (const auto& [name, why] : kNotWalked) {
    EXPECT_TRUE(kit::ClassRegistry::hasClass(name)) << name << " is no screen the app registers any more";
  }
  for (const auto& [name, loggedIn] : kOneLoginState) {
    EXPECT_TRUE(kit::ClassRegistry::hasClass(name)) << name << " is no screen the app registers any more";
  }
}

TEST(ScreenWalks, EveryStateAScreenCanShowIsOpenedAndChecked) {
  std::string problems;
  const Looks looks = walk(readWalks(problems));
  ASSERT_EQ(problems, "");
  std::ostringstream missing;
  for (const State& state : kStates) {
    for (const auto& size : kSizes) {
      if (!looks.states.count({state.screen, state.line, size})) {
        missing << "\n  " << state.screen << ": " << state.what << " (`" << state.line << "` then `check`) at "
                << size;
      }
    }
  }
  EXPECT_EQ(missing.str(), "") << "states no walk opens and checks";
}

// The screens no walk reaches, made by their class name on the started app as the app makes a
// named screen class, shown as the app would show them (pushed, or presented when the screen is a
// navigation of its own) and looked at as a person would.
class UnwalkedScreensTest : public testsupport::WholeAppTest {};

TEST_F(UnwalkedScreensTest, EachOpensAndShowsNothingAPersonWouldFindWrong) {
  auto home = showPlainHome();
  for (const auto& [name, why] : kNotWalked) {
    SCOPED_TRACE(name);
    auto screen = kit::ClassRegistry::createInstance(name);
    ASSERT_TRUE(screen);
    // A navigation of its own (as the home page shows the camera's) and the full-screen
    // introduction pages are presented over the screen, not pushed under its bar.
    const bool ownNavigation = std::dynamic_pointer_cast<kit::NavigationController>(screen) != nullptr ||
                               name == "APPIntroductionPagesViewController";
    if (ownNavigation) {
      home->presentViewController(screen, true, {});
    } else {
      home->navigationController()->pushViewController(screen, true);
    }
    app.advance(1);
    waitForQuietServer(std::chrono::milliseconds(150), 1, 20);
    app.advance(1);
    EXPECT_TRUE(ownNavigation ? home->presentedViewController() == screen : app.topViewController() == screen);
    std::string report;
    for (const auto& finding : app.check()) {
      // The older template page draws its review light grey on brown by design, and its date in
      // the sample template's colour over the sample template's picture: their contrast goes with
      // the sample templates, not with this screen.
      const bool templateColours = name == "CommonMainFuctionViewController" &&
                                   finding.kind == kit::ScreenFinding::Kind::LowContrast;
      if (!templateColours) report += finding.line() + "\n";
    }
    EXPECT_EQ(report, "");
    if (ownNavigation) home->dismissViewControllerAnimated(false);
    home->navigationController()->popToRootViewControllerAnimated(false);
    app.advance(0.5);
  }
}

}  // namespace

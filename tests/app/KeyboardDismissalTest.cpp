/*
 * Walks through the app's forms on two screen sizes and proves that tapping an empty spot puts the
 * keyboard away. For each form it measures the resting position, then for each field taps it,
 * searches the raised screen for a spot that is no control, taps there and compares with the
 * resting position. The keyboard is judged twice, by its own state and by the colour of one
 * screenshot pixel, so a keyboard that is hidden in name but still painted fails too. The forms
 * share one running app, so each turn must end back on the home page, and a login made along the
 * way lasts for the remaining forms.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "WholeAppTest.h"
#include "account/AccountFlow.h"
#include "account/LoginViewController.h"
#include "account/MineViewController.h"
#include "content/SearchViewController.h"
#include "kit/graphics/Color.h"
#include "kit/ui/Control.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/SearchBar.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/ViewController.h"
#include "kit/ui/Window.h"
#include "mall/ConfirmOrderViewController.h"
#include "studio/AddressSearchViewController.h"

namespace {

// The colour of the keyboard's tray, between and below its keys.
const kit::Color kTray = kit::Color::fromHex("d1d4d9");

// Channels run from 0 to 1, so 0.02 is about five steps of 255: for the tray's red of 0xd1 (209),
// 204 to 214 pass. Alpha is not compared.
bool looksLike(kit::Color a, kit::Color b) {
  return std::abs(a.r - b.r) < 0.02 && std::abs(a.g - b.g) < 0.02 && std::abs(a.b - b.b) < 0.02;
}

// The null target means window coordinates, so the result also changes when a parent of the view
// is moved, which the view's own frame would not show.
kit::Rect inWindow(const kit::View& view) { return view.convertRect(view.bounds(), nullptr); }

// A point of the screen a person would call its background: what lies there takes the touch but
// is no control, no row of a list and nothing typed into, and the keys do not cover it.
std::optional<kit::Point> backgroundPoint(kit::Window& window, const kit::ViewController& screen) {
  const kit::View* root = screen.viewIfLoaded().get();
  const double keysTop = kit::Keyboard::shared().frame().y();
  // The search starts 6 points above the keys and works upwards, left to right in each row, so the
  // first match is the lowest one. On a 320 wide screen x runs from 6 to 318.
  for (double y = keysTop - 6; y > 0; y -= 6) {
    for (double x = 6; x < window.bounds().width(); x += 6) {
      auto hit = window.hitTest({x, y});
      if (!hit || !hit->isDescendantOf(root)) continue;
      bool control = false;
      // The hit may be a label or picture inside a button or a cell, so its parents are checked as
      // well. The walk stops before the root view, which is background by definition here.
      for (const kit::View* v = hit.get(); v && v != root; v = v->superview().get()) {
        control = control || dynamic_cast<const kit::Control*>(v) || dynamic_cast<const kit::TextInput*>(v) ||
                  dynamic_cast<const kit::TableViewCell*>(v);
      }
      if (control) continue;
      // A table's empty area below its rows still counts as background. The point is converted
      // first because rows are looked up in the table's own coordinates.
      if (auto table = std::dynamic_pointer_cast<kit::TableView>(hit)) {
        if (table->indexPathForRowAtPoint(window.convertPoint({x, y}, table.get()))) continue;
      }
      return kit::Point{x, y};
    }
  }
  return std::nullopt;
}

// A form as the app opens it, and its fields in the order a person fills them in. The forms of a
// visitor come first: a member logs in once, for the rest.
struct Form {
  const char* name;
  bool member;
  // Only starts the opening; the test loop lets time pass before it looks for the new screen.
  std::function<void()> open;
  // Called once the screen is up, since the views to be tapped belong to that screen instance.
  std::function<std::vector<std::shared_ptr<kit::View>>(kit::ViewController&)> fields;
};

void push(const char* identifier, std::optional<kit::Value> query = std::nullopt) {
  WJUtility::sharedInstance()->pushControllerWithIdentifier(identifier, std::move(query));
}

// The tags are captured by value because the returned function outlives this call. A tag that
// finds no view puts a null in the list, and the test stops there instead of skipping the field.
std::function<std::vector<std::shared_ptr<kit::View>>(kit::ViewController&)> tagged(std::vector<int> tags) {
  return [tags](kit::ViewController& screen) {
    std::vector<std::shared_ptr<kit::View>> fields;
    for (int tag : tags) fields.push_back(screen.view()->viewWithTag(tag));
    return fields;
  };
}

// On the small screen the forms move up to make room for the keys, and must come back down.
class KeyboardDismissalTest : public testsupport::WholeAppTest, public ::testing::WithParamInterface<kit::Size> {
 protected:
  KeyboardDismissalTest() : WholeAppTest(options(GetParam())) {}
};

// Each field of each form in turn: the keys come up over the screen, a tap on the background
// takes them away, and the screen stands where it stood before the field was tapped.
TEST_P(KeyboardDismissalTest, ATapOnTheBackgroundOfEveryFormClosesTheKeyboard) {
  auto home = showPlainHome();
  // The button is on the login screen, so that screen gets a second to arrive before the tap. The
  // button text is captured by value, as the inner function runs long after this one has returned.
  const auto fromLogin = [&](const char* button) {
    return [this, button] {
      AccountFlow::presentLoginScreen();
      app.advance(1);
      app.tapButton(button);
    };
  };
  const std::vector<Form> forms = {
      {"login", false, [] { AccountFlow::presentLoginScreen(); }, tagged({11, 12})},
      {"registration", false, fromLogin(LoginViewController::kRegisterTitle), tagged({101, 102, 103, 104})},
      {"password reset", false, fromLogin(LoginViewController::kForgotTitle), tagged({101, 102, 103, 104})},
      {"feedback", false, [] { push("FeedBackViewController"); }, tagged({701, 702})},
      {"search", false, [] { push("SearchViewController"); },
       [](kit::ViewController& screen) {
         // The cast is to a reference, so a different screen on top throws and fails the test.
         return std::vector<std::shared_ptr<kit::View>>{dynamic_cast<SearchViewController&>(screen).mySearchBar()};
       }},
      {"place search", false, [] { push("AddressSearchViewController"); },
       [](kit::ViewController& screen) {
         return std::vector<std::shared_ptr<kit::View>>{dynamic_cast<AddressSearchViewController&>(screen).keyCity()};
       }},
      {"profile fill-in", true, [] { push("ResetUserInfoViewController"); }, tagged({201})},
      {"password change", true, [] { push("ResetPSWViewController"); }, tagged({301, 302, 303})},
      {"phone change", true, [] { push("ResetPhoneViewController", kit::Value{{"key", "修改手机号"}}); },
       tagged({401, 402})},
      {"personal centre", true, [] { push(MineViewController::kIdentifier); },
       [](kit::ViewController& screen) {
         return std::vector<std::shared_ptr<kit::View>>{dynamic_cast<MineViewController&>(screen).nickName()};
       }},
      {"address", true, [] { push("UpdateRecAddViewController"); }, tagged({611, 612, 614, 616})},
      {"exchange code", true,
       [] { push(ConfirmOrderViewController::kIdentifier, kit::Value{{"code", "4321"}, {"count", 1}}); },
       tagged({ConfirmOrderViewController::kCodeFieldTag})},
  };
  // The corner lies 2 points in from the keyboard's left and bottom edges, where the tray shows
  // and no key does.
  const kit::Rect keys = kit::Keyboard::shared().frame();
  const kit::Point trayCorner{keys.x() + 2, keys.maxY() - 2};
  // Points become pixels through the screenshot's scale: at scale 2, x = 2 reads pixel 4. A new
  // screenshot is taken on every call, so the answer is current.
  const auto seen = [&](kit::Point p) {
    const kit::ImagePtr shot = app.screenshot();
    return shot->getPixel(static_cast<int>(p.x * shot->scale()), static_cast<int>(p.y * shot->scale()));
  };

  bool member = false;
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    if (form.member && !member) logIn("13800138000", "123456");
    member = member || form.member;
    form.open();
    app.advance(1);
    waitForQuietServer(std::chrono::milliseconds(100), 1, 20);
    auto screen = app.topViewController();
    // Comparing with home catches an opening that led nowhere.
    ASSERT_TRUE(screen && screen != home);
    // Taken once per form, before any tap, so a shift left behind by one field cannot become the
    // baseline of the next.
    const kit::Rect atRest = inWindow(*screen->view());
    // If this corner already had the tray's colour, the later colour checks would prove nothing.
    ASSERT_FALSE(looksLike(seen(trayCorner), kTray)) << "keys before any field was tapped";

    for (const auto& field : form.fields(*screen)) {
      ASSERT_TRUE(field);
      SCOPED_TRACE(field->tag());
      ASSERT_TRUE(app.tap(*field));
      app.advance(1);
      ASSERT_TRUE(kit::Keyboard::shared().isVisible());
      EXPECT_TRUE(looksLike(seen(trayCorner), kTray)) << "no keys on the screen";

      // Looked up anew for each field, with the keys up, because the form may have moved by a
      // different amount.
      const auto background = backgroundPoint(*app.window(), *screen);
      ASSERT_TRUE(background) << "nowhere to tap outside the controls";
      app.tap(*background);
      app.advance(1);
      EXPECT_FALSE(kit::Keyboard::shared().isVisible()) << "tapped at " << background->x << "," << background->y;
      EXPECT_FALSE(looksLike(seen(trayCorner), kTray)) << "the keys are still drawn";
      EXPECT_EQ(inWindow(*screen->view()), atRest) << "the screen did not come back down";
      // The expectations above do not end the loop when they fail, so the keyboard is closed by
      // force to give the next field a fair start.
      app.window()->endEditing(true);
      app.advance(1);
    }

    // Login is presented over the home page while other forms are pushed, so both ways are undone
    // before the next form opens.
    if (home->presentedViewController()) home->dismissViewControllerAnimated(false);
    home->navigationController()->popToRootViewControllerAnimated(false);
    app.advance(1);
    waitForQuietServer(std::chrono::milliseconds(100), 1, 20);
  }
}

// Names each run by its size, such as 375x667, in place of a bare index.
INSTANTIATE_TEST_SUITE_P(Screens, KeyboardDismissalTest, ::testing::Values(kit::Size{375, 667}, kit::Size{320, 568}),
                         [](const ::testing::TestParamInfo<kit::Size>& info) {
                           return std::to_string(static_cast<int>(info.param.width)) + "x" +
                                  std::to_string(static_cast<int>(info.param.height));
                         });

}  // namespace

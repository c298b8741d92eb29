#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/foundation/Value.h"

namespace kit {
class ViewController;
}

// How the account screens open the next screen of a login flow. A login screen presented on a
// navigation controller of its own pushes there; one presented bare (the mall presents the scene
// itself) has none, and a push on the app's current navigation controller would land under the
// modal screen, out of sight, so the next screen is presented on a new navigation controller
// instead. Main thread only.
namespace AccountFlow {

// A new screen of that "Main" scene, handed the query; nullptr when there is no such scene.
std::shared_ptr<kit::ViewController> makeScreen(const std::string& identifier, std::optional<kit::Value> query);

// Shows the scene after `from` (see above).
void showNext(kit::ViewController& from, const std::string& identifier, std::optional<kit::Value> query);

// Closes the login flow `from` is part of with one animated dismissal, back to the screen that
// asked for the login. A login screen presented bare shows the flow's next screens on a
// navigation controller it presents in turn, so the flow is every presentation, going up from
// `from`, that holds a screen of the flow; dismissing only the nearest would leave the login
// screen behind. Nothing when `from` is not presented (a binding opened from the account
// security screen lives in the app's own stack).
void closeFlow(kit::ViewController& from);

// Back one screen within the flow: a pop or, for the first screen of the navigation controller a
// bare login screen presented, the dismissal of that navigation controller (a pop there would do
// nothing and leave the person no way back).
void goBack(kit::ViewController& from);

// Back to the flow's login screen (a reset password is tried there): the root of the navigation
// controller, or the bare login screen under the navigation controller presented from it.
void backToLogin(kit::ViewController& from);

// The login screen in a new navigation controller, presented from the current top screen (the
// way every screen that needs a login asks for one).
void presentLoginScreen();

// Logs in with the number and password under "正在登录"; a failure shows its text, a success
// takes the overlay away and calls `loggedIn` (on the main queue).
void logIn(const std::string& mobile, const std::string& password, std::function<void()> loggedIn);

// The account's number is now `mobile`: the stored profile, the phone login's number and the user
// model follow, so a later password change is for the number the account holds.
void rememberMobile(const std::string& mobile);

// The picked date's age in years, as the date sheet works it out: whole days between the
// "yyyy-MM-dd" day and now, over 365, plus 1. An empty or unreadable text counts as now (1).
long long ageOfBirthday(const std::string& birthday);

}  // namespace AccountFlow

#pragma once

#include "kit/ui/ViewController.h"

// Sharing needs a logged-in user. The share screen and the web page's share panel both ask here
// first and, when nobody is logged in, send the user to the login screen instead. Main thread only.
namespace ShareLoginGate {

inline constexpr const char* kLoginSceneIdentifier = "LoginViewController";
inline constexpr const char* kLoginFirstText = "请先登录再分享！";
inline constexpr double kLoginDelay = 2.0;

// The user-defaults bool "isLogin".
bool isLogin();

// Shows the toast "请先登录再分享！" over `screen` and, two seconds later, opens the login screen
// (see presentLoginScreen).
void askToLogIn(kit::ViewController& screen);

// Presents a new navigation controller holding the "LoginViewController" scene, animated, from
// the navigation utility's current top screen. Nothing (with a log line) when there is no top
// screen or no such scene, and nothing when the top screen is the login screen already, so a
// second tap during the delay does not stack a second login screen.
void presentLoginScreen();

}  // namespace ShareLoginGate

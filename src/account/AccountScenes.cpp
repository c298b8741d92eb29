/*
 * Ties each account screen's class to the identifier it is created by, so that other code can open
 * these screens by name without including their headers.
 */
#include "account/AccountScenes.h"

#include "account/AboutUSViewController.h"
#include "account/AccountViewController.h"
#include "account/FeedBackViewController.h"
#include "account/LoginViewController.h"
#include "account/MineViewController.h"
#include "account/RegisterViewController.h"
#include "account/ResetPSWViewController.h"
#include "account/ResetPhoneViewController.h"
#include "account/ResetUserInfoViewController.h"
#include "account/SetViewController.h"
#include "kit/ui/Storyboard.h"

void registerAccountScenes(kit::Storyboard& storyboard) {
  // Screens are also opened by literal names, such as "RegisterViewController" in AccountFlow and
  // "ResetPSWViewController" in AccountViewController, so the kIdentifier constants and those
  // literals must stay equal. For a name with no scene, AccountFlow::makeScreen returns null and
  // showNext only logs it.
  storyboard.registerScene<LoginViewController>(LoginViewController::kIdentifier);
  storyboard.registerScene<RegisterViewController>(RegisterViewController::kIdentifier);
  storyboard.registerScene<MineViewController>(MineViewController::kIdentifier);
  storyboard.registerScene<SetViewController>(SetViewController::kIdentifier);
  storyboard.registerScene<FeedBackViewController>(FeedBackViewController::kIdentifier);
  storyboard.registerScene<AboutUSViewController>(AboutUSViewController::kIdentifier);
  storyboard.registerScene<ResetUserInfoViewController>(ResetUserInfoViewController::kIdentifier);
  storyboard.registerScene<ResetPSWViewController>(ResetPSWViewController::kIdentifier);
  storyboard.registerScene<ResetPhoneViewController>(ResetPhoneViewController::kIdentifier);
  storyboard.registerScene<AccountViewController>(AccountViewController::kIdentifier);
}

#include "account/AccountScenes.h"

#include "account/LoginViewController.h"
#include "account/RegisterViewController.h"
#include "kit/ui/Storyboard.h"

void registerAccountScenes(kit::Storyboard& storyboard) {
  storyboard.registerScene<LoginViewController>(LoginViewController::kIdentifier);
  storyboard.registerScene<RegisterViewController>(RegisterViewController::kIdentifier);
}

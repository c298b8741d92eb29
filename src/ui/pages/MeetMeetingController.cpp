/*
 * Loads the base page first, then writes kTitle into the navigation label.
 */
#include "ui/pages/MeetMeetingController.h"

void MeetMeetingController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  navTitleLabel()->setText(kTitle);
}

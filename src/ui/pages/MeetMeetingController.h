#pragma once

#include "ui/base/BaseViewController.h"

// The meet-up page: a titled placeholder, the standard bar with its back button and nothing else.
// The discover page makes one for each visit. Main thread only.
class MeetMeetingController : public BaseViewController {
 public:
  static constexpr const char* kTitle = "见面会";

  void viewDidLoad() override;
  void didReceiveMemoryWarning() override { BaseViewController::didReceiveMemoryWarning(); }
};

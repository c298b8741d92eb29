#pragma once

#include "kit/ui/ViewController.h"

// A plain screen with nothing of its own; the save screen looks for it in its navigation stack.
class ViewController : public kit::ViewController {
 public:
  void viewDidLoad() override;
  void didReceiveMemoryWarning() override;
};

#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/RunLoop.h"
#include "kit/ui/ActionSheet.h"

// Ends the wait of a modal action sheet: it keeps the chosen index and stops the nested loop the
// sheet's show runs.
class SUIModalActionSheetDelegate : public kit::ActionSheetDelegate {
 public:
  explicit SUIModalActionSheetDelegate(kit::RunLoop& runLoop) : currentLoop_(&runLoop) {}

  int _buttonIndex() const { return buttonIndex_; }
  void set_buttonIndex(int index) { buttonIndex_ = index; }
  bool isStopped() const { return stopped_; }

  void clickedButtonAtIndex(kit::ActionSheet& sheet, int buttonIndex) override;
  // A sheet taken away without a choice ends the wait too, with the cancel button's index.
  void didDismissWithButtonIndex(kit::ActionSheet& sheet, int buttonIndex) override;

 private:
  void stop();

  kit::RunLoop* currentLoop_;
  int buttonIndex_ = 0;
  bool stopped_ = false;
};

// An action sheet whose show returns only once a button was chosen; the choice is then in
// _buttonIndex(). Meanwhile the main loop keeps running inside the show (touches, timers and
// queued work go on), so code that runs then must not expect the caller to have finished.
class SUIModalActionSheet : public kit::ActionSheet {
 public:
  using kit::ActionSheet::ActionSheet;

  void showInView(const std::shared_ptr<kit::View>& view);
  void showFromToolbar(const std::shared_ptr<kit::Toolbar>& toolbar);
  void showFromTabBar(const std::shared_ptr<kit::TabBar>& tabBar);

  int _buttonIndex() const { return buttonIndex_; }
  void set_buttonIndex(int index) { buttonIndex_ = index; }

 private:
  // Shows the sheet with `show` and waits for the choice.
  void showAndWait(const std::function<void()>& show);

  int buttonIndex_ = 0;
};

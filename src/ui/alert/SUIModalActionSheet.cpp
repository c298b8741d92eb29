#include "ui/alert/SUIModalActionSheet.h"

#include <chrono>

void SUIModalActionSheetDelegate::clickedButtonAtIndex(kit::ActionSheet&, int buttonIndex) {
  buttonIndex_ = buttonIndex;
  stop();
}

void SUIModalActionSheetDelegate::didDismissWithButtonIndex(kit::ActionSheet& sheet, int) {
  if (stopped_) return;
  buttonIndex_ = sheet.cancelButtonIndex();
  stop();
}

void SUIModalActionSheetDelegate::stop() {
  stopped_ = true;
  // Wakes the loop so the waiting show sees it at once.
  currentLoop_->post([] {});
}

void SUIModalActionSheet::showInView(const std::shared_ptr<kit::View>& view) {
  showAndWait([&] { kit::ActionSheet::showInView(view); });
}

void SUIModalActionSheet::showFromToolbar(const std::shared_ptr<kit::Toolbar>& toolbar) {
  showAndWait([&] { kit::ActionSheet::showFromToolbar(toolbar); });
}

void SUIModalActionSheet::showFromTabBar(const std::shared_ptr<kit::TabBar>& tabBar) {
  showAndWait([&] { kit::ActionSheet::showFromTabBar(tabBar); });
}

void SUIModalActionSheet::showAndWait(const std::function<void()>& show) {
  auto& loop = kit::RunLoop::main();
  auto delegate = std::make_shared<SUIModalActionSheetDelegate>(loop);
  setDelegate(delegate);
  auto keep = std::static_pointer_cast<SUIModalActionSheet>(sharedView());
  show();
  // The loop is spun here rather than run-and-stopped, so a wait inside the app's own running
  // loop does not stop that loop as well.
  while (!delegate->isStopped()) {
    if (!isVisible() || !superviewPtr()) {
      // Never shown, or taken off the screen by someone else: nobody can choose any more.
      delegate->set_buttonIndex(cancelButtonIndex());
      break;
    }
    loop.runOnce(std::chrono::milliseconds(20));
  }
  buttonIndex_ = delegate->_buttonIndex();
}

// The composer's save: the composition area drawn off screen and handed to a save-and-upload
// object; and the keyboard, which must not cover the caption or the review being typed.
#include <algorithm>
#include <memory>

#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Renderer.h"
#include "kit/ui/Responder.h"
#include "kit/ui/Screen.h"
#include "studio/CommenMainFunc2ViewController.h"
#include "studio/SharedImageViewController.h"
#include "ui/base/BaseScreenParts.h"

namespace {

// Room left between the review being typed and the keyboard.
constexpr double kTypingMargin = 8;

// Pixels per point of the saved picture, whatever the screen's own scale.
constexpr double kCaptureScale = 2.0;
constexpr double kSaveButtonPause = 2.0;

}  // namespace

void CommenMainFunc2ViewController::rightAction(kit::Responder*) {
  // Held by the button, not the screen: it comes back even when the screen has gone.
  std::shared_ptr<kit::Button> button = rightBtn();
  button->setEnabled(false);
  kit::DispatchQueue::main()->after(std::chrono::duration_cast<kit::Clock::Duration>(
                                        std::chrono::duration<double>(kSaveButtonPause)),
                                    [button] { button->setEnabled(true); });

  if (!selectPhotoImg_ && formBoardModel_ && formBoardModel_->isphotograph() == "1") {
    showToast(kTakePhotoFirstText);
    return;
  }
  // Without a template (none came, or their load failed) there is nothing laid out to save.
  if (!commonMainFuctionModel_ || !formBoardModel_) {
    showToast(kRetryOnlineText);
    return;
  }
  removeEditImageView();
  auto saver = std::make_shared<SharedImageViewController>();
  saver->setImage(captureComposition());
  saver->setMovieid(commonMainFuctionModel_->movieId());
  saver->saveImageToAblm();
}

kit::ImagePtr CommenMainFunc2ViewController::captureComposition() {
  kit::ScrollView& area = *contentView_;
  const kit::Point offset = area.contentOffset();
  const kit::Rect frame = area.frame();
  area.setContentOffset({0, 0});
  area.setFrame(kit::Rect({0, 0}, area.contentSize()));
  // Drawn over what the screen shows beneath the area: where the composition leaves it clear (a
  // picture aspect-fit in a cell of another shape) the file shows what the screen does, not
  // holes a white caption would vanish into.
  kit::ImagePtr picture = kit::renderAsShown(area, kCaptureScale);
  area.setFrame(frame);
  area.setContentOffset(offset);
  return picture;
}

void CommenMainFunc2ViewController::keyboardWillShowFor(const kit::Notification& notification) {
  auto change = BaseScreenParts::keyboardChange(notification);
  if (!change || !taiciTextView_ || !formBoardScroll_) return;
  if (!restingViewTop_) restingViewTop_ = view()->frame().y();
  const double H = kit::Screen::main().bounds().height();
  const double keyboardTop = H - change->endFrame.height();
  if (taiciTextView_->frame().maxY() > keyboardTop) {
    kit::Rect frame = view()->frame();
    frame.origin.y = *restingViewTop_ + formBoardScroll_->frame().height() - change->endFrame.height() + 20;
    view()->setFrame(frame);
  }
  // The caption's rise alone left the review, which lies lower, under the keyboard of the smaller
  // phones: a person typed into it blind.
  if (ypTextView_ && kit::Responder::firstResponder().get() == ypTextView_.get()) liftReviewAbove(keyboardTop);
}

void CommenMainFunc2ViewController::liftReviewAbove(double keyboardTop) {
  const kit::Rect box = ypTextView_->convertRect(ypTextView_->bounds(), nullptr);
  const double need = box.maxY() + kTypingMargin - keyboardTop;
  if (need <= 0) return;
  // Never so far that the box's own top goes under the bar above the screen.
  kit::Rect frame = view()->frame();
  const double screenTop = view()->convertRect(view()->bounds(), nullptr).y() + (*restingViewTop_ - frame.y());
  frame.origin.y -= std::min(need, std::max(0.0, box.y() - screenTop));
  view()->setFrame(frame);
}

void CommenMainFunc2ViewController::keyboardWillHideFor(const kit::Notification&) {
  if (!restingViewTop_) return;
  kit::Rect frame = view()->frame();
  frame.origin.y = *restingViewTop_;
  view()->setFrame(frame);
}

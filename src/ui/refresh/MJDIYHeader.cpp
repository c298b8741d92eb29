/*
 * Drives the pull-down picture: prepare sets up the frames, setState lets the loop follow the
 * refresh state, and endRefreshing measures from the time noted in beginRefreshing before it goes
 * idle.
 */
#include "ui/refresh/MJDIYHeader.h"

#include "ui/refresh/RefreshPictures.h"

namespace {

const char* const kHeaderStill = "刷新动效-最终版-4803500000.png";
const std::vector<std::string> kHeaderFrames = {
    "刷新动效-最终版-4803500000.png", "刷新动效-最终版-4803500010.png", "刷新动效-最终版-4803500020.png",
    "刷新动效-最终版-4803500030.png", "刷新动效-最终版-4803500040.png", "刷新动效-最终版-4803500050.png",
};
// Six frames share it, about 83 ms each.
constexpr double kHeaderCycleSeconds = 0.5;
// The picture reaches this far above the header, so a long pull still shows it.
constexpr double kReachAbove = 200;

}  // namespace

void MJDIYHeader::prepare() {
  RefreshHeader::prepare();
  setFrame(kit::Rect(frame().x(), frame().y(), frame().width(), kHeight));
  logo_ = std::make_shared<kit::ImageView>(
      kit::Rect(0, -kReachAbove, frame().width(), frame().height() + kReachAbove));
  addSubview(logo_);
  refreshpictures::setUpAnimation(*logo_, kHeaderStill, kHeaderFrames, kHeaderCycleSeconds);
}

void MJDIYHeader::placeSubviews() {
  RefreshHeader::placeSubviews();
  // Fitted again at each layout because the width may have changed since prepare(); a header 50
  // high gives a picture from y -200, 250 high.
  if (logo_) logo_->setFrame(kit::Rect(0, -kReachAbove, frame().width(), frame().height() + kReachAbove));
}

void MJDIYHeader::setState(kit::RefreshState state) {
  if (state == this->state()) return;
  RefreshHeader::setState(state);
  if (logo_) refreshpictures::followState(*logo_, state);
}

void MJDIYHeader::beginRefreshing() {
  // Taken before the base call, so whatever that call triggers already finds the new start time.
  begintime_ = refreshpictures::nowSince1970();
  RefreshHeader::beginRefreshing();
}

void MJDIYHeader::endRefreshing() {
  auto self = std::static_pointer_cast<MJDIYHeader>(sharedView());
  refreshpictures::endAfterMinimumTime(begintime_, self, [this] { end(); });
}

void MJDIYHeader::end() { setState(kit::RefreshState::Idle); }

/*
 * Ties the footer's dots to its refresh state: beginRefreshing notes the time, setState starts or
 * stops the loop, and endRefreshing returns to idle only once the minimum time has passed.
 */
#include "ui/refresh/MJDIYBackFooter.h"

#include "kit/ui/Screen.h"
#include "ui/refresh/RefreshPictures.h"

namespace {

const char* const kFooterStill = "下刷新02";
const std::vector<std::string> kFooterFrames = {"下刷新02", "下刷新03", "下刷新01", "下刷新02", "下刷新03", "下刷新01"};
// One cycle, as the animation timing stores it (single precision).
const double kFooterCycleSeconds = static_cast<double>(1.3f);

}  // namespace

void MJDIYBackFooter::prepare() {
  RefreshBackFooter::prepare();
  setFrame(kit::Rect(frame().x(), frame().y(), frame().width(), kHeight));
  logo_ = std::make_shared<kit::ImageView>(kit::Rect(0, 8, 38, 9));
  addSubview(logo_);
  logo_->setCenter({kit::Screen::main().bounds().width() / 2, logo_->center().y});
  refreshpictures::setUpAnimation(*logo_, kFooterStill, kFooterFrames, kFooterCycleSeconds);
}

void MJDIYBackFooter::setState(kit::RefreshState state) {
  // A repeated state stops here, so the running loop is not started over.
  if (state == this->state()) return;
  RefreshBackFooter::setState(state);
  if (logo_) refreshpictures::followState(*logo_, state);
}

void MJDIYBackFooter::beginRefreshing() {
  begintime_ = refreshpictures::nowSince1970();
  RefreshBackFooter::beginRefreshing();
}

void MJDIYBackFooter::endRefreshing() {
  // end() may run later from a timer with only `this`; the shared pointer passed along keeps the
  // footer alive until then.
  auto self = std::static_pointer_cast<MJDIYBackFooter>(sharedView());
  refreshpictures::endAfterMinimumTime(begintime_, self, [this] { end(); });
}

void MJDIYBackFooter::end() { setState(kit::RefreshState::Idle); }

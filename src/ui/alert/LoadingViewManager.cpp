/*
 * Shows progress overlays in two independent ways. The shared way keeps one overlay in hud_: the
 * text and spinner calls all go through show, and the hide calls end in removeHUDFromSuperView,
 * directly or by a timer. The tagged way stores nothing here and finds its overlay among the
 * host's direct subviews, so hiding one kind leaves the other up.
 */
#include "ui/alert/LoadingViewManager.h"

#include <chrono>

#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/RunLoop.h"
#include "kit/ui/ImageView.h"

namespace {

// Returns a reference to the slot itself, so sharedInstance can fill it and releaseInstance can
// empty it.
std::shared_ptr<LoadingViewManager>& sharedSlot() {
  static std::shared_ptr<LoadingViewManager> instance;
  return instance;
}

// The cast is explicit because fractional seconds do not convert by themselves to a duration that
// counts whole ticks. For example, 1.5 becomes 1500 milliseconds.
kit::Clock::Duration seconds(float s) {
  return std::chrono::duration_cast<kit::Clock::Duration>(std::chrono::duration<double>(s));
}

}  // namespace

std::shared_ptr<LoadingViewManager> LoadingViewManager::sharedInstance() {
  auto& slot = sharedSlot();
  if (!slot) slot = std::make_shared<LoadingViewManager>();
  return slot;
}

void LoadingViewManager::releaseInstance() { sharedSlot().reset(); }

// Reuses the overlay while hud_ is set and makes one otherwise. The frame is set on each call
// because a reused overlay may have been sized for another host. A null host leaves the current
// overlay as it was.
void LoadingViewManager::show(const std::shared_ptr<kit::View>& host, kit::ProgressHUD::Mode mode,
                              const std::string& text, std::shared_ptr<kit::View> customView) {
  if (!host) return;
  if (!hud_) hud_ = std::make_shared<kit::ProgressHUD>(host);
  hud_->setFrame(host->bounds());
  if (customView) hud_->setCustomView(std::move(customView));
  hud_->setMode(mode);
  hud_->setLabelText(text);
  host->addSubview(hud_);
  hud_->show(true);
}

void LoadingViewManager::showHUDWithText(const std::string& text, const std::shared_ptr<kit::View>& host,
                                         float duration) {
  show(host, kit::ProgressHUD::Mode::Text, text);
  hideHUDAfterDelay(duration);
}

void LoadingViewManager::showHUDWithText(const std::string& text, const std::shared_ptr<kit::View>& host) {
  show(host, kit::ProgressHUD::Mode::Indeterminate, text);
}

void LoadingViewManager::showNetworkFailedText(const std::string& text, const std::shared_ptr<kit::View>& host) {
  auto picture = std::make_shared<kit::ImageView>(kit::Rect(0, 0, 34, 34));
  picture->setBackgroundColor(kit::Color::clear());
  show(host, kit::ProgressHUD::Mode::CustomView, text, picture);
}

void LoadingViewManager::showText(const std::string& text, const std::shared_ptr<kit::View>& host) {
  show(host, kit::ProgressHUD::Mode::Text, text);
}

// Only changes an overlay that is already held; with none, the text is not shown at all.
void LoadingViewManager::hideHUDWithText(const std::string& text, float delay) {
  if (!hud_) return;
  hud_->setLabelText(text);
  hud_->setMode(kit::ProgressHUD::Mode::Text);
  hideHUDAfterDelay(delay);
}

void LoadingViewManager::hideHUDAfterDelay(float delay) {
  if (!hud_) return;
  // Removes the overlay it was asked for only: one shown again since is left alone.
  std::weak_ptr<LoadingViewManager> weak = weak_from_this();
  // Both captures are weak, so a waiting timer keeps neither the manager nor the overlay alive.
  std::weak_ptr<kit::ProgressHUD> shown = hud_;
  kit::RunLoop::main().scheduleAfter(seconds(delay), [weak, shown] {
    auto manager = weak.lock();
    auto hud = shown.lock();
    // If overlay A is removed by hand and B is shown before A's timer fires, hud_ is B, the
    // comparison fails and B stays.
    if (manager && hud && manager->hud_ == hud) manager->removeHUDFromSuperView();
  });
}

// The notification goes out first, while hud_ is still set, and also when there is no overlay.
void LoadingViewManager::removeHUDFromSuperView() {
  kit::NotificationCenter::defaultCenter().post(kRemoveHUDNotification);
  if (hud_) hud_->removeFromSuperview();
  hud_.reset();
}

void LoadingViewManager::showLoadingViewInView(const std::shared_ptr<kit::View>& host, const std::string& text,
                                               std::int64_t viewTag) {
  if (!host) return;
  for (const auto& sub : host->subviews()) {
    if (sub->tag() != viewTag) continue;
    // A view that has the tag but is another type is passed over and the search goes on.
    if (auto hud = std::dynamic_pointer_cast<kit::ProgressHUD>(sub)) {
      hud->setLabelText(text);
      return;
    }
  }
  auto hud = std::make_shared<kit::ProgressHUD>(host);
  hud->setTag(viewTag);
  hud->setMode(kit::ProgressHUD::Mode::Indeterminate);
  hud->setLabelText(text);
  host->addSubview(hud);
  hud->show(true);
}

// Matches by tag alone, so the tag must belong to the overlay within that host. It stops at the
// first match, so the loop does not go on over a list it has just changed.
void LoadingViewManager::removeLoadingView(const std::shared_ptr<kit::View>& host, std::int64_t viewTag) {
  if (!host) return;
  for (const auto& sub : host->subviews()) {
    if (sub->tag() == viewTag) {
      sub->removeFromSuperview();
      return;
    }
  }
}

// Uses the default tag, the same one hideLoadViewInView looks for, so the two work as a pair on
// one host.
void LoadingViewManager::showLoadViewWithText(const std::string& text, bool, bool,
                                              const std::shared_ptr<kit::View>& host) {
  sharedInstance()->showLoadingViewInView(host, text);
}

void LoadingViewManager::showLoadViewInView(const std::shared_ptr<kit::View>& host) {
  if (host) showLoadViewWithText(kLoadingText, true, true, host);
}

void LoadingViewManager::hideLoadViewInView(const std::shared_ptr<kit::View>& host) {
  if (host) sharedInstance()->removeLoadingView(host);
}

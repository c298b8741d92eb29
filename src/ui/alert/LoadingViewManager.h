#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kit/ui/ProgressHUD.h"
#include "kit/ui/View.h"

// Progress overlays over a host view, either through one shared overlay (the instance
// operations on sharedInstance) or through overlays found in the host by their tag (9999 by
// default). Main thread only.
class LoadingViewManager : public std::enable_shared_from_this<LoadingViewManager> {
 public:
  static constexpr std::int64_t kDefaultTag = 9999;
  static constexpr const char* kRemoveHUDNotification = "k_notification_name_removeHUD";
  static constexpr const char* kLoadingText = "加载中……";

  static std::shared_ptr<LoadingViewManager> sharedInstance();
  // Forgets the shared manager; the next sharedInstance makes a new one.
  static void releaseInstance();

  // --- The shared overlay ---
  const std::shared_ptr<kit::ProgressHUD>& HUD() const { return hud_; }
  // Text only, gone after `duration` seconds.
  void showHUDWithText(const std::string& text, const std::shared_ptr<kit::View>& host, float duration);
  // Spinner and text, until hidden.
  void showHUDWithText(const std::string& text, const std::shared_ptr<kit::View>& host);
  // An empty 34 x 34 picture in place of the spinner, and the text.
  void showNetworkFailedText(const std::string& text, const std::shared_ptr<kit::View>& host);
  // Text only, until hidden.
  void showText(const std::string& text, const std::shared_ptr<kit::View>& host);
  // When an overlay shows: turns it into text only with the new text and removes it after `delay`.
  void hideHUDWithText(const std::string& text, float delay);
  void hideHUDAfterDelay(float delay);
  // Posts "k_notification_name_removeHUD", takes the overlay out of its host and forgets it.
  void removeHUDFromSuperView();

  // --- Overlays by tag ---
  // Changes the text of the host's overlay with the tag, or adds a spinner overlay with it.
  void showLoadingViewInView(const std::shared_ptr<kit::View>& host, const std::string& text,
                             std::int64_t viewTag = kDefaultTag);
  void removeLoadingView(const std::shared_ptr<kit::View>& host, std::int64_t viewTag = kDefaultTag);
  // The two flags are accepted and have no effect.
  static void showLoadViewWithText(const std::string& text, bool shimmering, bool blurEffect,
                                   const std::shared_ptr<kit::View>& host);
  static void showLoadViewInView(const std::shared_ptr<kit::View>& host);
  static void hideLoadViewInView(const std::shared_ptr<kit::View>& host);

 private:
  void show(const std::shared_ptr<kit::View>& host, kit::ProgressHUD::Mode mode, const std::string& text,
            std::shared_ptr<kit::View> customView = nullptr);

  std::shared_ptr<kit::ProgressHUD> hud_;
};

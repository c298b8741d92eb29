#pragma once

#include <memory>
#include <string>

#include "kit/ui/View.h"
#include "kit/ui/WebView.h"
#include "ui/base/BaseViewController.h"
#include "ui/share/ShareAppView.h"
#include "ui/web/D3WebModel.h"

// One web page the server names, shown inside the app under the standard bar, with a share button
// on the right that slides up the share panel. Picking a platform there posts the page's share
// text, picture and link to it, once the user is logged in. The opening screen makes it with the
// plain constructor, sets the model (and maybe hides the share button) and pushes it. Main thread
// only.
class D3WebController : public BaseViewController,
                        public kit::WebViewDelegate,
                        public ShareAppBtnDelegate {
 public:
  static constexpr const char* kProductName = "帧趣坊";
  static constexpr double kPanelHeight = 190;
  static constexpr double kSlideDuration = 0.3;
  static constexpr double kMaskAlpha = 0.4;
  static constexpr double kShareButtonInset = 15;
  static constexpr const char* kLoadingText = "正在加载";
  static constexpr const char* kLoadFailedText = "加载失败";
  static constexpr const char* kPictureLoadingText = "正在加载中";
  static constexpr const char* kSharedText = "分享成功！";
  static constexpr const char* kDefaultSharePicture = "banner默认图";

  D3WebController();

  // Set before the view loads. Never null: an empty page until the opening screen sets one.
  const std::shared_ptr<D3WebModel>& d3WebModel() const { return d3WebModel_; }
  void setD3WebModel(std::shared_ptr<D3WebModel> model);
  // Set before the view loads.
  bool isHideShareButton() const { return isHideShareButton_; }
  void setIsHideShareButton(bool hide) { isHideShareButton_ = hide; }

  std::shared_ptr<kit::WebView> d3WebView() const { return d3WebView_.lock(); }
  // Made on first use: the panel just below the page, and the dark layer behind it.
  std::shared_ptr<ShareAppView> shareAppView();
  std::shared_ptr<kit::View> shareMaskView();

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void customNavigationBar();
  void loadRequest();
  void clickRightButton(kit::Responder* sender);
  // Opens the panel: the dark layer at once, the panel sliding up over 0.3 s.
  void shareViewShow();
  // Closes it: the dark layer at once, the panel sliding down over 0.3 s.
  void hideShareView();

  // Shares the page to the platform of the panel button's tag (1000 to 1005).
  void shareAppBtnAction(int tag) override;

  bool webViewShouldStartLoad(kit::WebView& webView, const std::string& url, kit::WebViewNavigationType type) override;
  void webViewDidStartLoad(kit::WebView& webView) override;
  void webViewDidFinishLoad(kit::WebView& webView) override;
  void webViewDidFailLoad(kit::WebView& webView, const kit::HttpError& error) override;

 private:
  // Where the panel's top is when open / closed: measured from the bottom of the page's own view,
  // which is what the user sees of the screen under the bar.
  double panelTop(bool open);

  std::shared_ptr<D3WebModel> d3WebModel_;
  bool isHideShareButton_ = false;
  std::weak_ptr<kit::WebView> d3WebView_;
  std::shared_ptr<ShareAppView> shareAppView_;
  std::shared_ptr<kit::View> shareMaskView_;
};

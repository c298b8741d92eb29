#pragma once

#include <memory>

#include "kit/ui/WebView.h"
#include "ui/base/BaseViewController.h"

// The points rules ("积分说明"): the server's page at "/set/jifenshuoming", with the status
// overlay while it loads and the failure's text when it cannot.
class IntegrationDescriptionViewController : public BaseViewController, public kit::WebViewDelegate {
 public:
  static constexpr const char* kIdentifier = "IntegrationDescriptionViewController";

  const std::shared_ptr<kit::WebView>& webView() const { return webView_; }

  void viewDidLoad() override;
  void webViewDidStartLoad(kit::WebView& webView) override;
  void webViewDidFinishLoad(kit::WebView& webView) override;
  void webViewDidFailLoad(kit::WebView& webView, const kit::HttpError& error) override;

 private:
  std::shared_ptr<kit::WebView> webView_;
};

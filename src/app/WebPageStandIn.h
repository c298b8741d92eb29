#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kit/ui/WebView.h"
#include "ui/base/BaseViewController.h"

// The app's web page until the full in-app web page (with its share panel) is wired in: a base
// screen that loads one address into a web view. Opened in code with an address and a title, or
// as the storyboard's plain web scene with the address under the query's "key".
class WebPageStandIn : public BaseViewController, public kit::WebViewDelegate {
 public:
  static constexpr const char* kDefaultTitle = "帧趣坊";
  static constexpr const char* kSceneTitle = "网站详情";

  WebPageStandIn() : title_(kSceneTitle) {}
  WebPageStandIn(std::string url, std::string title) : url_(std::move(url)), title_(std::move(title)) {}

  const std::string& url() const { return url_; }
  const std::shared_ptr<kit::WebView>& webView() const { return webView_; }

  void setupQueryData(std::optional<kit::Value> queryData) override;
  void viewDidLoad() override;

  void webViewDidFinishLoad(kit::WebView&) override;
  void webViewDidFailLoad(kit::WebView&, const kit::HttpError&) override;

 private:
  std::string url_;
  std::string title_;
  std::shared_ptr<kit::WebView> webView_;
};

// A new web page for `url`, ready to push. Screens that open pages ask here, so the page class can
// change in one place.
std::shared_ptr<kit::ViewController> makeWebPage(const std::string& url, bool hideShareButton);

#pragma once

#include <memory>

#include "kit/ui/WebView.h"
#include "ui/base/BaseViewController.h"

// The plainer web screen of the storyboard ("LSWebView"): the page at the address under the
// query's "key", titled "网站详情", always with the bar shown. Main thread only.
class LSWebView : public BaseViewController {
 public:
  static constexpr const char* kSceneIdentifier = "LSWebView";
  static constexpr const char* kTitle = "网站详情";

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  std::shared_ptr<kit::WebView> webView() const { return webView_.lock(); }

 private:
  std::weak_ptr<kit::WebView> webView_;
};

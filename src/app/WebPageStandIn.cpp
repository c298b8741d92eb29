/*
 * Loads one address into a web view that fills the screen and shows the progress in the status
 * overlay: a message at the start, taken away on success and replaced by an error on failure. The
 * address comes from the constructor or from setupQueryData, which must run before viewDidLoad,
 * the one place where it is loaded.
 */
#include "app/WebPageStandIn.h"

#include "kit/foundation/Log.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/View.h"

void WebPageStandIn::setupQueryData(std::optional<kit::Value> queryData) {
  if (queryData && queryData->is_object()) {
    // A query without "key", or with a value that is not a string, leaves the address as it was.
    const auto key = queryData->find("key");
    if (key != queryData->end() && key->is_string()) url_ = key->get<std::string>();
  }
  // The query is moved away here, so the address has to be read before this call.
  BaseViewController::setupQueryData(std::move(queryData));
}

void WebPageStandIn::viewDidLoad() {
  BaseViewController::viewDidLoad();
  navTitleLabel()->setText(title_);
  auto content = view();
  webView_ = std::make_shared<kit::WebView>(content->bounds());
  webView_->setAutoresizingMask(kit::AutoresizingMask::FlexibleWidth | kit::AutoresizingMask::FlexibleHeight);
  webView_->setNavigationDelegate(
      std::weak_ptr<kit::WebViewDelegate>(std::static_pointer_cast<WebPageStandIn>(sharedViewController())));
  content->addSubview(webView_);
  // Returns before the loading message is shown; with no request under way, no callback would come
  // to take it down.
  if (url_.empty()) {
    kit::Log::line("web page: no address to load");
    return;
  }
  kit::StatusOverlay::showWithStatus("正在加载");
  webView_->loadRequest(url_);
}

void WebPageStandIn::webViewDidFinishLoad(kit::WebView&) { kit::StatusOverlay::dismiss(); }

void WebPageStandIn::webViewDidFailLoad(kit::WebView&, const kit::HttpError&) {
  kit::StatusOverlay::showErrorWithStatus("加载失败");
}

std::shared_ptr<kit::ViewController> makeWebPage(const std::string& url, bool /*hideShareButton*/) {
  // The stand-in has no share button to hide.
  return std::make_shared<WebPageStandIn>(url, WebPageStandIn::kDefaultTitle);
}

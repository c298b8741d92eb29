/*
 * Shows one server page in a web view that fills the screen and mirrors its loading on the status
 * overlay: the start of a load shows the overlay, the end dismisses it, and a failure puts the
 * error's domain text there instead.
 */
#include "mall/IntegrationDescriptionViewController.h"

#include "core/WJNetworkManager.h"
#include "kit/net/HttpError.h"
#include "kit/ui/StatusOverlay.h"

void IntegrationDescriptionViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  navTitleLabel()->setText("积分说明");
  view()->setBackgroundColor(kit::Color::white());
  webView_ = std::make_shared<kit::WebView>(view()->bounds());
  webView_->setAutoresizingMask(kit::AutoresizingMask::FlexibleWidth | kit::AutoresizingMask::FlexibleHeight);
  // Set before loadRequest below, so that the first load's start already reaches the overlay.
  webView_->setNavigationDelegate(
      std::static_pointer_cast<IntegrationDescriptionViewController>(sharedViewController()));
  view()->addSubview(webView_);
  webView_->loadRequest(WJNetworkManager::apiServerUrl() + "/set/jifenshuoming");
}

void IntegrationDescriptionViewController::webViewDidStartLoad(kit::WebView&) { kit::StatusOverlay::show(); }

void IntegrationDescriptionViewController::webViewDidFinishLoad(kit::WebView&) { kit::StatusOverlay::dismiss(); }

void IntegrationDescriptionViewController::webViewDidFailLoad(kit::WebView&, const kit::HttpError& error) {
  kit::StatusOverlay::showErrorWithStatus(error.domain);
}

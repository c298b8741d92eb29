/*
 * Puts one web view inside a white root view and, once the view has loaded, sends it to the
 * address the page query carries.
 */
#include "ui/web/LSWebView.h"

#include <string>

#include "kit/foundation/Log.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"

void LSWebView::loadView() {
  auto content = std::make_shared<kit::View>(kit::Screen::main().bounds());
  content->setBackgroundColor(kit::Color::white());
  auto web = std::make_shared<kit::WebView>(content->bounds());
  web->setAutoresizingMask(kit::AutoresizingMask::FlexibleWidth | kit::AutoresizingMask::FlexibleHeight);
  content->addSubview(web);
  // The root view owns the web view; this weak reference just observes it.
  webView_ = web;
  setView(std::move(content));
}

void LSWebView::viewDidLoad() {
  BaseViewController::viewDidLoad();
  navTitleLabel()->setText(kTitle);
  // No query at all counts as an empty address, so the page stays blank.
  const std::string address = pageQueryData() ? kit::stringForKey(*pageQueryData(), "key") : std::string();
  if (address.empty()) {
    kit::Log::line("LSWebView: no page address under \"key\"");
    return;
  }
  if (auto web = webView()) web->loadRequest(address);
}

void LSWebView::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, true);
}

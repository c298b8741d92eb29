#include "kit/ui/WebView.h"

#include <algorithm>

#include "kit/foundation/Log.h"
#include "kit/ui/Label.h"
#include "kit/ui/TapGestureRecognizer.h"

namespace kit {
namespace {

bool startsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

Font fontFor(const HtmlBlock& block) {
  if (block.headingLevel > 0) return Font::boldSystemFont(std::max(14, 24 - 2 * block.headingLevel));
  return Font::systemFont(15);
}

}  // namespace

WebView::WebView() : WebView(Rect()) {}

WebView::WebView(const Rect& frame) : ScrollView(frame) {
  setBackgroundColor(Color::white());
  setAlwaysBounceVertical(true);
}

WebView::~WebView() {
  if (request_) request_->cancel();
}

void WebView::loadRequest(const std::string& url) { start(url, WebViewNavigationType::Other); }

void WebView::activateLink(const std::string& href) {
  if (href.empty()) return;
  start(HtmlDocument::resolveUrl(url_, href), WebViewNavigationType::LinkClicked);
}

void WebView::reload() {
  if (!url_.empty()) start(url_, WebViewNavigationType::Other);
}

void WebView::stopLoading() {
  if (!request_) return;
  request_->cancel();
  request_.reset();
}

void WebView::start(const std::string& url, WebViewNavigationType type) {
  if (auto d = navigationDelegate(); d && !d->webViewShouldStartLoad(*this, url, type)) return;
  stopLoading();
  HttpClient client;
  auto request = client.makeRequest("GET", url);
  std::weak_ptr<View> weak = sharedView();
  request->setCompletion(
      [weak, url](const std::shared_ptr<HttpRequest>& r, const Value&) {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self || self->request_ != r) return;
        self->request_.reset();
        const std::string type = lower(r->responseHeader("Content-Type"));
        if (type.empty() || type.find("html") != std::string::npos) {
          self->show(HtmlDocument::parse(r->responseBody(), url), url);
        } else if (startsWith(type, "text/")) {
          self->show(HtmlDocument::plainText(r->responseBody()), url);
        } else {
          Log::line("web view: nothing to show for " + type + " at " + url);
          self->show(HtmlDocument(), url);
        }
        if (auto d = self->navigationDelegate()) d->webViewDidFinishLoad(*self);
      },
      [weak](const std::shared_ptr<HttpRequest>& r, const HttpError& error) {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self || self->request_ != r) return;
        self->request_.reset();
        Log::line("web view: load failed: " + error.describe());
        if (auto d = self->navigationDelegate()) d->webViewDidFailLoad(*self, error);
      });
  request_ = request;
  if (auto d = navigationDelegate()) d->webViewDidStartLoad(*this);
  // The delegate may have stopped or replaced the load.
  if (request_ == request) request->start();
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseUrl) {
  stopLoading();
  if (auto d = navigationDelegate()) d->webViewDidStartLoad(*this);
  show(HtmlDocument::parse(html, baseUrl), baseUrl);
  if (auto d = navigationDelegate()) d->webViewDidFinishLoad(*this);
}

void WebView::show(HtmlDocument document, std::string url) {
  document_ = std::move(document);
  url_ = std::move(url);
  rebuildBlocks();
  setContentOffset(minimumContentOffset());
}

void WebView::rebuildBlocks() {
  for (auto& view : blockViews_) view->removeFromSuperview();
  blockViews_.clear();
  for (const auto& block : document_.blocks()) {
    auto label = std::make_shared<Label>();
    label->setText(block.text);
    label->setFont(fontFor(block));
    label->setNumberOfLines(0);
    if (!block.href.empty()) {
      label->setTextColor(Color{0.0, 0.4, 0.8, 1});
      label->setUserInteractionEnabled(true);
      auto tap = std::make_shared<TapGestureRecognizer>();
      std::weak_ptr<View> weak = sharedView();
      const std::string href = block.href;
      tap->addTarget([weak, href](GestureRecognizer& g) {
        if (g.state() != GestureRecognizer::State::Recognized) return;
        if (auto self = std::static_pointer_cast<WebView>(weak.lock())) self->activateLink(href);
      });
      label->addGestureRecognizer(tap);
    }
    addSubview(label);
    blockViews_.push_back(std::move(label));
  }
  laidOutWidth_ = -1;
  setNeedsLayout();
  layoutIfNeeded();
}

void WebView::layoutSubviews() {
  ScrollView::layoutSubviews();
  const double width = bounds().width();
  if (width == laidOutWidth_) return;
  laidOutWidth_ = width;
  const double textWidth = std::max(0.0, width - 2 * kMargin);
  double y = kMargin;
  for (auto& view : blockViews_) {
    const Size fit = view->sizeThatFits({textWidth, 1e9});
    view->setFrame(Rect(kMargin, y, textWidth, std::ceil(fit.height)));
    y += std::ceil(fit.height) + kBlockSpacing;
  }
  setContentSize({width, blockViews_.empty() ? 0 : y - kBlockSpacing + kMargin});
}

}  // namespace kit

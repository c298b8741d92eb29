#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/net/HttpClient.h"
#include "kit/net/HttpError.h"
#include "kit/ui/HtmlDocument.h"
#include "kit/ui/ScrollView.h"

namespace kit {

class WebView;
class Label;

enum class WebViewNavigationType { LinkClicked, Other };

// What a web view tells whoever shows it. Held weakly; every call optional.
class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;
  // Asked before every load (a link tap or a load asked for in code); false: the page stays.
  virtual bool webViewShouldStartLoad(WebView&, const std::string& /*url*/, WebViewNavigationType) { return true; }
  virtual void webViewDidStartLoad(WebView&) {}
  virtual void webViewDidFinishLoad(WebView&) {}
  // A transport failure or a status outside 200-299; the page shown before stays.
  virtual void webViewDidFailLoad(WebView&, const HttpError&) {}
};

// A page fetched over HTTP and shown as readable text: headings, paragraphs and links one under
// the other, scrolling when longer than the view. A tapped link asks the delegate, then loads.
// Starting a load drops the one still in flight (no event for it). Main thread only.
class WebView : public ScrollView {
 public:
  static constexpr double kMargin = 12;
  static constexpr double kBlockSpacing = 10;

  WebView();
  explicit WebView(const Rect& frame);
  ~WebView() override;

  void setNavigationDelegate(std::weak_ptr<WebViewDelegate> delegate) { webDelegate_ = std::move(delegate); }
  std::shared_ptr<WebViewDelegate> navigationDelegate() const { return webDelegate_.lock(); }

  void loadRequest(const std::string& url);
  // Shows markup without fetching it; relative links resolve against `baseUrl`.
  void loadHTMLString(const std::string& html, const std::string& baseUrl = {});
  void reload();
  void stopLoading();
  bool isLoading() const { return request_ != nullptr; }

  // The page shown: its address, its <title> and its text.
  const std::string& url() const { return url_; }
  const std::string& title() const { return document_.title(); }
  const HtmlDocument& document() const { return document_; }
  std::string text() const { return document_.text(); }

  // One view per block of the page, in order (links are the ones with a target).
  const std::vector<std::shared_ptr<Label>>& blockViews() const { return blockViews_; }
  // What a tap on a link does: asks the delegate, then loads the link's target.
  void activateLink(const std::string& href);

  void layoutSubviews() override;

 private:
  void start(const std::string& url, WebViewNavigationType type);
  void show(HtmlDocument document, std::string url);
  void rebuildBlocks();

  std::weak_ptr<WebViewDelegate> webDelegate_;
  std::shared_ptr<HttpRequest> request_;
  std::string url_;
  HtmlDocument document_;
  std::vector<std::shared_ptr<Label>> blockViews_;
  double laidOutWidth_ = -1;
};

}  // namespace kit

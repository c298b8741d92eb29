#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "kit/net/HttpClient.h"
#include "kit/graphics/Image.h"
#include "kit/net/HttpError.h"
#include "kit/ui/ScrollView.h"

namespace kit {

class WebView;
class WebPage;

enum class WebViewNavigationType { LinkClicked, Other };

// What a web view tells whoever shows it. Held weakly; every call optional.
class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;
  // Asked before every load (a link tap or a load asked for in code); false: the page stays.
  virtual bool webViewShouldStartLoad(WebView&, const std::string& /*url*/, WebViewNavigationType) { return true; }
  virtual void webViewDidStartLoad(WebView&) {}
  // The page and its style sheets are in and shown; pictures may still be on their way.
  virtual void webViewDidFinishLoad(WebView&) {}
  // A transport failure or a status outside 200-299; the page shown before stays.
  virtual void webViewDidFailLoad(WebView&, const HttpError&) {}
};

// A page fetched over HTTP, laid out and drawn as a browser does (styles, pictures, tables,
// lists), scrolling when longer than the view and laid out again when the view's width changes.
// A reply in plain text shows as text. A tapped link asks the delegate, then loads in this view;
// only http and https links are followed. Starting a load drops the one still in flight (no event
// for it). Main thread only.
class WebView : public ScrollView {
 public:
  // Style sheets importing style sheets: how deep the chain is followed.
  static constexpr int kStyleSheetRounds = 3;
  // A page or style sheet may be larger than an API reply (the client's default cap).
  static constexpr std::size_t kMaximumPageSize = std::size_t{16} << 20;

  WebView();
  explicit WebView(const Rect& frame);
  ~WebView() override;

  void setNavigationDelegate(std::weak_ptr<WebViewDelegate> delegate) { webDelegate_ = std::move(delegate); }
  std::shared_ptr<WebViewDelegate> navigationDelegate() const { return webDelegate_.lock(); }

  void loadRequest(const std::string& url);
  // Shows markup without fetching it; relative links, style sheets and pictures resolve against
  // `baseUrl`.
  void loadHTMLString(const std::string& html, const std::string& baseUrl = {});
  void reload();
  void stopLoading();
  // From the start event until the page and its style sheets are in (or the load failed).
  bool isLoading() const { return request_ != nullptr || !styleRequests_.empty(); }

  // The page shown: its address, its <title>, its readable text.
  const std::string& url() const;
  const std::string& title() const;
  std::string text() const;
  // The laid-out page; null before the first page.
  const WebPage* page() const { return page_.get(); }

  // The link under a point of the view (bounds coordinates), resolved; "" when there is none.
  std::string linkAtPoint(Point point) const;
  // What a tap on a link does: asks the delegate, then loads the link's target.
  void activateLink(const std::string& href);

  void layoutSubviews() override;
  void draw(Context& context, const Rect& rect) override;

 private:
  struct Pending;
  void start(const std::string& url, WebViewNavigationType type);
  void begin(std::string html, std::string url, bool plain);
  void fetchStyleSheets(const std::vector<std::string>& missing);
  void finishPending();
  void show(std::unique_ptr<WebPage> page);
  void loadImages();
  void imageArrived(unsigned generation, const std::string& url, ImagePtr image);

  std::weak_ptr<WebViewDelegate> webDelegate_;
  std::shared_ptr<HttpRequest> request_;
  std::vector<std::shared_ptr<HttpRequest>> styleRequests_;
  std::unique_ptr<Pending> pending_;
  std::unique_ptr<WebPage> page_;
  unsigned pageGeneration_ = 0;
  std::vector<std::string> requestedImages_;
  double laidOutWidth_ = -1;
};

}  // namespace kit

/*
 * Loads a page over HTTP or takes markup directly, collects the style sheets it names, then shows
 * it and fills in pictures as they arrive. A load runs from start() through begin() to
 * finishPending(), which alternates with fetchStyleSheets() until nothing is missing or the round
 * limit is reached, and ends in show(). The load in flight lives in request_, styleRequests_ and
 * pending_, apart from page_, so the old page stays up until the new one is ready. Late replies
 * are recognised by request identity or page generation and dropped.
 */
#include "kit/ui/WebView.h"

#include <algorithm>

#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Log.h"
#include "kit/net/ImageCache.h"
#include "kit/net/Url.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "kit/ui/WebPage.h"

namespace kit {
namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 can be.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

bool isWebScheme(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

// Enough pictures for any page made for a phone; a page asking for more gets the first ones.
constexpr std::size_t kMaxImagesPerPage = 200;

// url() and title() return references, so with no page they need a string that outlives the call.
const std::string kEmpty;

}  // namespace

// A page whose style sheets are still on their way.
struct WebView::Pending {
  std::string html;
  std::string url;
  bool plain = false;
  // An empty text still counts as an answer: the sheet is in the set, so the next parse does not
  // list it as missing again.
  WebPage::StyleSheets styleSheets;
  // Fetch rounds begun for this page, checked against kStyleSheetRounds.
  int rounds = 0;
};

WebView::WebView() : WebView(Rect()) {}

WebView::WebView(const Rect& frame) : ScrollView(frame) {
  setBackgroundColor(Color::white());
  setAlwaysBounceVertical(true);
  auto tap = std::make_shared<TapGestureRecognizer>();
  tap->addTarget([this](GestureRecognizer& g) {
    if (g.state() != GestureRecognizer::State::Recognized) return;
    // The link may replace the page: the view stays alive through the call.
    auto keep = sharedView();
    const std::string href = linkAtPoint(g.locationInView(this));
    if (!href.empty()) activateLink(href);
  });
  addGestureRecognizer(tap);
}

WebView::~WebView() { stopLoading(); }

const std::string& WebView::url() const { return page_ ? page_->url() : kEmpty; }
const std::string& WebView::title() const { return page_ ? page_->title() : kEmpty; }
std::string WebView::text() const { return page_ ? page_->text() : std::string(); }

void WebView::loadRequest(const std::string& url) { start(url, WebViewNavigationType::Other); }

std::string WebView::linkAtPoint(Point point) const { return page_ ? page_->linkAt(point) : std::string(); }

void WebView::activateLink(const std::string& href) {
  if (href.empty()) return;
  start(resolveUrl(page_ ? page_->baseUrl() : std::string(), href), WebViewNavigationType::LinkClicked);
}

void WebView::reload() {
  // Does nothing before the first page or for markup shown without a base URL. Markup shown with
  // one is replaced by whatever that address serves.
  if (!url().empty()) start(url(), WebViewNavigationType::Other);
}

// Ends the load in flight without telling the delegate. The shown page and its pictures still on
// the way are left alone.
void WebView::stopLoading() {
  if (request_) request_->cancel();
  request_.reset();
  for (auto& r : styleRequests_) r->cancel();
  styleRequests_.clear();
  pending_.reset();
}

void WebView::start(const std::string& url, WebViewNavigationType type) {
  // Scripts and local files are never opened from a page; refused before the delegate hears of
  // it, so nothing waits for a load that will not come.
  if (const std::string scheme = urlScheme(url); !scheme.empty() && !isWebScheme(scheme)) {
    Log::line("web view: not opening a " + scheme + ": address");
    return;
  }
  // Asked before stopLoading(), so a refusal leaves a load already in flight running.
  if (auto d = navigationDelegate(); d && !d->webViewShouldStartLoad(*this, url, type)) return;
  stopLoading();
  HttpClient client;
  client.setMaximumBodySize(kMaximumPageSize);
  auto request = client.makeRequest("GET", url);
  std::weak_ptr<View> weak = sharedView();
  request->setCompletion(
      [weak, url](const std::shared_ptr<HttpRequest>& r, const Value&) {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        // A reply whose request is no longer request_ belongs to a load that was stopped or
        // replaced.
        if (!self || self->request_ != r) return;
        self->request_.reset();
        // A missing type is taken as HTML. Searching for "html" also accepts "text/html;
        // charset=utf-8" and "application/xhtml+xml", while "text/plain" falls through to the
        // plain text branch.
        const std::string type = lower(r->responseHeader("Content-Type"));
        if (type.empty() || type.find("html") != std::string::npos) {
          self->begin(r->responseBody(), url, false);
        } else if (type.starts_with("text/")) {
          self->begin(r->responseBody(), url, true);
        } else {
          Log::line("web view: nothing to show for " + type + " at " + url);
          // Another type, such as image/png, shows an empty page at this URL, so the delegate
          // still gets its finish event.
          self->begin({}, url, false);
        }
      },
      [weak](const std::shared_ptr<HttpRequest>& r, const HttpError& error) {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self || self->request_ != r) return;
        self->request_.reset();
        Log::line("web view: load failed: " + error.describe());
        if (auto d = self->navigationDelegate()) d->webViewDidFailLoad(*self, error);
      });
  // Stored before the start event, so isLoading() is already true there and stopLoading() has
  // something to cancel.
  request_ = request;
  if (auto d = navigationDelegate()) d->webViewDidStartLoad(*this);
  // The delegate may have stopped or replaced the load.
  if (request_ == request) request->start();
}

// The delegate is not asked for permission here. With no style sheet to fetch, the finish event
// comes before this call returns.
void WebView::loadHTMLString(const std::string& html, const std::string& baseUrl) {
  stopLoading();
  if (auto d = navigationDelegate()) d->webViewDidStartLoad(*this);
  begin(html, baseUrl, false);
}

void WebView::begin(std::string html, std::string url, bool plain) {
  pending_ = std::make_unique<Pending>();
  pending_->html = std::move(html);
  pending_->url = std::move(url);
  pending_->plain = plain;
  finishPending();
}

// Parses the pending page with the style sheets in so far; fetches the ones it still lacks, or
// shows it when none is missing (or the import chain is as deep as it gets followed).
void WebView::finishPending() {
  // Parsed afresh each round, since a sheet's imports are known only once its text is in. If the
  // page links a.css, which imports b.css, which imports c.css, three rounds fetch them and the
  // fourth parse is shown; a d.css imported by c.css is only logged.
  auto page = pending_->plain ? WebPage::plainText(pending_->html, pending_->url)
                              : std::make_unique<WebPage>(pending_->html, pending_->url, pending_->styleSheets);
  if (!page->missingStyleSheets().empty() && pending_->rounds < kStyleSheetRounds) {
    ++pending_->rounds;
    fetchStyleSheets(page->missingStyleSheets());
    return;
  }
  for (const auto& missing : page->missingStyleSheets()) Log::line("web view: style sheet not applied: " + missing);
  // Cleared before the finish event, so a new load the delegate starts there keeps its own pending
  // page.
  pending_.reset();
  show(std::move(page));
  if (auto d = navigationDelegate()) d->webViewDidFinishLoad(*this);
}

// Every missing sheet gets a request; the page is parsed for good once the last one is back.
void WebView::fetchStyleSheets(const std::vector<std::string>& missing) {
  std::weak_ptr<View> weak = sharedView();
  for (const auto& sheetUrl : missing) {
    if (!isWebScheme(urlScheme(sheetUrl))) {
      Log::line("web view: style sheet not fetched: " + sheetUrl);
      pending_->styleSheets[sheetUrl] = "";
      continue;
    }
    HttpClient client;
    client.setMaximumBodySize(kMaximumPageSize);
    auto request = client.makeRequest("GET", sheetUrl);
    auto done = [weak, sheetUrl](const std::shared_ptr<HttpRequest>& r, std::string text) {
      auto self = std::static_pointer_cast<WebView>(weak.lock());
      if (!self) return;
      auto& list = self->styleRequests_;
      auto it = std::find(list.begin(), list.end(), r);
      // After stopLoading() the list no longer holds this request, so its text cannot reach a
      // newer page.
      if (it == list.end() || !self->pending_) return;
      list.erase(it);
      self->pending_->styleSheets[sheetUrl] = std::move(text);
      if (list.empty()) self->finishPending();
    };
    request->setCompletion(
        [done, sheetUrl](const std::shared_ptr<HttpRequest>& r, const Value&) {
          const std::string type = lower(r->responseHeader("Content-Type"));
          // As browsers do: a reply that says it is something else is no style sheet.
          if (!type.empty() && !type.starts_with("text/css")) {
            Log::line("web view: " + sheetUrl + " is " + type + ", not a style sheet");
            done(r, "");
            return;
          }
          done(r, r->responseBody());
        },
        [done, sheetUrl](const std::shared_ptr<HttpRequest>& r, const HttpError& error) {
          Log::line("web view: style sheet " + sheetUrl + " did not load: " + error.describe());
          done(r, "");
        });
    // Replies erase from this list, which is why the loop that starts the requests walks a copy.
    styleRequests_.push_back(request);
  }
  // No sheet had a web address, so no reply will come to continue the load. The round count keeps
  // this recursion finite.
  if (styleRequests_.empty()) {
    finishPending();
    return;
  }
  // Started only once all are listed: a reply cannot finish the page before its siblings count.
  for (const auto& request : std::vector(styleRequests_)) request->start();
}

void WebView::show(std::unique_ptr<WebPage> page) {
  page_ = std::move(page);
  // Pictures asked for by the previous page carry the old number and are ignored by
  // imageArrived().
  ++pageGeneration_;
  requestedImages_.clear();
  if (page_->hasScripts()) Log::line("web view: scripts on " + page_->url() + " are not run");
  // No real width equals -1, so the new page is laid out even when the view's width has not
  // changed.
  laidOutWidth_ = -1;
  setNeedsLayout();
  layoutIfNeeded();
  setContentOffset(minimumContentOffset());
  setNeedsDisplay();
  // layoutSubviews() returns early while the view has no width, so pictures are asked for here as
  // well; those already requested are skipped.
  loadImages();
}

void WebView::loadImages() {
  const unsigned generation = pageGeneration_;
  std::weak_ptr<View> weak = sharedView();
  for (const auto& url : page_->imageUrls()) {
    if (requestedImages_.size() >= kMaxImagesPerPage) break;
    if (std::find(requestedImages_.begin(), requestedImages_.end(), url) != requestedImages_.end()) continue;
    requestedImages_.push_back(url);
    const std::string scheme = urlScheme(url);
    if (scheme == "data") {
      // Decoding runs off the main thread. The weak pointer is locked only back on the main queue,
      // where the page may be touched.
      DispatchQueue::global()->async([weak, generation, url] {
        ImagePtr image;
        if (auto bytes = dataUrlBytes(url)) image = Image::fromData(*bytes);
        DispatchQueue::main()->async([weak, generation, url, image] {
          if (auto self = std::static_pointer_cast<WebView>(weak.lock())) self->imageArrived(generation, url, image);
        });
      });
    } else if (isWebScheme(scheme)) {
      ImageCache::shared().load(url, [weak, generation](const ImageLoadResult& result) {
        if (auto self = std::static_pointer_cast<WebView>(weak.lock())) {
          self->imageArrived(generation, result.url, result.image);
        }
      });
    } else {
      Log::line("web view: picture not fetched: " + url.substr(0, 80));
    }
  }
}

// A null image is passed on too, which tells the page that the picture will not come.
void WebView::imageArrived(unsigned generation, const std::string& url, ImagePtr image) {
  if (generation != pageGeneration_ || !page_) return;
  if (!image) Log::line("web view: no picture from " + url.substr(0, 80));
  if (page_->setImage(url, std::move(image))) {
    const Size size = page_->contentSize();
    setContentSize({std::max(size.width, bounds().width()), size.height});
  }
  // Needed even when the layout is unchanged, because the picture itself still has to be drawn.
  setNeedsDisplay();
}

void WebView::layoutSubviews() {
  ScrollView::layoutSubviews();
  const double width = bounds().width();
  // Only a new width calls for a new page layout; a change in height alone does not.
  if (!page_ || width <= 0 || width == laidOutWidth_) return;
  laidOutWidth_ = width;
  page_->layout(bounds().size);
  const Size size = page_->contentSize();
  // A page wider than the view scrolls sideways: a 600 point table in a 375 point view gives a
  // content width of at least 600.
  setContentSize({std::max(size.width, width), size.height});
  setNeedsDisplay();
  // Pictures named only by styles of a wider or narrower layout come in now.
  loadImages();
}

void WebView::draw(Context& context, const Rect& rect) {
  ScrollView::draw(context, rect);
  // Drawn after the base class, so the page lies on top. The view's coordinates serve directly as
  // page coordinates, as in linkAtPoint().
  if (page_) page_->draw(context, rect);
}

}  // namespace kit

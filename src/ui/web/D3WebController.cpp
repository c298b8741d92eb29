/*
 * Shows a web page from a model and shares it to social platforms from a panel that slides up over
 * a dark mask. loadView makes the web view, and viewDidLoad sets up the bar, starts the load and
 * adds the hidden mask and panel. The bar's button opens the panel, and a picked platform comes
 * back to shareAppBtnAction, which checks the login, builds a PageShare and posts it, first
 * downloading a picture where one is needed. Page loads and picture downloads report through the
 * same status overlay, so each notice replaces or clears what is there.
 */
#include "ui/web/D3WebController.h"

#include <optional>
#include <utility>

#include "core/D3Util.h"
#include "kit/foundation/Log.h"
#include "kit/graphics/NamedImage.h"
#include "kit/net/HttpClient.h"
#include "kit/net/ImageCache.h"
#include "kit/services/SocialService.h"
#include "kit/ui/GestureRecognizer.h"
#include "kit/ui/Screen.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "ui/categories/UIView+MTDLib.h"
#include "ui/share/ShareLoginGate.h"

namespace {

// The text is wrapped because isEmptyString takes an optional; what counts as empty is decided
// there.
bool isEmpty(const std::string& text) { return D3Util::isEmptyString(std::optional<std::string>(text)); }

// What sharing the page posts, worked out from the model when the platform is picked.
struct PageShare {
  std::string title;
  std::string text;
  std::string link;
  std::string pictureUrl;
};

// Maps the panel's button tags to platforms. Any other tag gives nullopt, on which
// shareAppBtnAction closes the panel and posts nothing.
std::optional<kit::SocialPlatform> platformForTag(int tag) {
  switch (tag) {
    case 1000: return kit::SocialPlatform::WechatTimeline;
    case 1001: return kit::SocialPlatform::WechatSession;
    case 1002: return kit::SocialPlatform::QZone;
    case 1003: return kit::SocialPlatform::QQ;
    case 1004: return kit::SocialPlatform::Sina;
    case 1005: return kit::SocialPlatform::Douban;
    default: return std::nullopt;
  }
}

// Only success shows a notice; other response codes pass without one.
void reportSuccess(const kit::SocialResponse& response) {
  if (response.responseCode == kit::kSocialResponseSuccess) {
    kit::StatusOverlay::showSuccessWithStatus(D3WebController::kSharedText);
  }
}

void post(const PageShare& share, kit::SocialPlatform platform, kit::ImagePtr picture) {
  auto service = kit::SocialService::shared();
  const kit::SocialUrlResource link{kit::SocialUrlResource::Type::Default, share.link};
  switch (platform) {
    case kit::SocialPlatform::WechatTimeline:
    case kit::SocialPlatform::WechatSession:
    case kit::SocialPlatform::QZone:
    case kit::SocialPlatform::QQ:
      // postSNS has no parameter for a title, so the title and link are handed over beforehand
      // through setShareData.
      service->setShareData(platform, {share.title, share.link});
      service->postSNS({platform}, share.text, std::move(picture), link, reportSuccess);
      break;
    case kit::SocialPlatform::Sina: {
      // Weibo fetches the picture itself from its address.
      kit::Log::line("sharecontent" + share.text);
      kit::Log::line("shareImage(null)");
      kit::Log::line("(null)");
      kit::Log::line(share.title);
      kit::Log::line(share.link);
      // No picture is passed; its address travels as an Image resource instead, so this platform
      // needs no download beforehand.
      service->postSNS({platform}, share.text, nullptr,
                       kit::SocialUrlResource{kit::SocialUrlResource::Type::Image, share.pictureUrl}, reportSuccess);
      break;
    }
    case kit::SocialPlatform::Douban:
      service->postSNS({platform}, share.text, std::move(picture), link, reportSuccess);
      break;
  }
}

// Fetches the share picture, then posts; a picture that does not come posts without one. The
// post goes out even when the page has been closed meanwhile, as the user asked for it.
void loadPictureThenPost(PageShare share, kit::SocialPlatform platform) {
  // Stays up until one of the two completions below dismisses it.
  kit::StatusOverlay::showErrorWithStatus(D3WebController::kPictureLoadingText);
  kit::HttpClient client;
  client.setMaximumBodySize(kit::ImageCache::kMaximumDownloadSize);
  auto request = client.makeRequest("GET", share.pictureUrl);
  request->setCompletion(
      [share, platform](const std::shared_ptr<kit::HttpRequest>& r, const kit::Value&) {
        auto picture = kit::Image::fromData(r->responseBody());
        if (!picture) kit::Log::line("share: the picture at " + share.pictureUrl + " does not decode");
        // Dismissed before posting, so that it cannot take down the success notice the post may
        // bring up.
        kit::StatusOverlay::dismiss();
        post(share, platform, std::move(picture));
      },
      [share, platform](const std::shared_ptr<kit::HttpRequest>&, const kit::HttpError& error) {
        kit::Log::line("share: the picture at " + share.pictureUrl + " did not load: " + error.describe());
        kit::StatusOverlay::dismiss();
        post(share, platform, nullptr);
      });
  request->start();
}

}  // namespace

// Starts with an empty model so that d3WebModel_ can be read without a null check.
D3WebController::D3WebController() : d3WebModel_(std::make_shared<D3WebModel>()) {}

void D3WebController::setD3WebModel(std::shared_ptr<D3WebModel> model) {
  // Null is replaced by an empty model, which keeps d3WebModel_ non-null for the code that
  // dereferences it. viewDidLoad reads the title and address, so the model should be set before
  // the view loads; the share fields are read when a platform is picked.
  d3WebModel_ = model ? std::move(model) : std::make_shared<D3WebModel>();
}

void D3WebController::loadView() {
  auto content = std::make_shared<kit::View>(kit::Screen::main().bounds());
  content->setBackgroundColor(kit::Color::white());
  auto web = std::make_shared<kit::WebView>(content->bounds());
  web->setAutoresizingMask(kit::AutoresizingMask::FlexibleWidth | kit::AutoresizingMask::FlexibleHeight);
  content->addSubview(web);
  d3WebView_ = web;
  setView(std::move(content));
  // shared_from_this works only once a shared_ptr owns the controller, so the view must not be
  // loaded from a constructor. The outer cast is needed because the pointer comes back as a base
  // type.
  web->setNavigationDelegate(
      std::static_pointer_cast<D3WebController>(std::static_pointer_cast<kit::ViewController>(shared_from_this())));
}

void D3WebController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  customNavigationBar();
  loadRequest();
  // The mask goes in before the panel so that the panel lies above it and receives its own
  // touches. The two accessors create the views on first use, both hidden.
  view()->addSubview(shareMaskView());
  view()->addSubview(shareAppView());
}

void D3WebController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // The base screen clears the overlay as it appears; a page still on its way keeps its notice.
  if (auto web = d3WebView(); web && web->isLoading()) kit::StatusOverlay::showWithStatus(kLoadingText);
}

void D3WebController::customNavigationBar() {
  if (auto right = rightBtn()) {
    right->setImage(kit::NamedImage::named("more_view"));
    // The button belongs to the screen's bar, so its action holds the controller weakly to avoid a
    // cycle.
    std::weak_ptr<D3WebController> weak =
        std::static_pointer_cast<D3WebController>(sharedViewController());
    right->addTarget(
        [weak](kit::Control& sender) {
          if (auto self = weak.lock()) self->clickRightButton(&sender);
        },
        kit::ControlEvents::TouchUpInside);
    right->setImageEdgeInsets({kShareButtonInset, kShareButtonInset, kShareButtonInset, kShareButtonInset});
    right->setHidden(isHideShareButton_);
  }
  if (auto title = navTitleLabel()) {
    title->setText(isEmpty(d3WebModel_->titleString()) ? kProductName : d3WebModel_->titleString());
  }
}

void D3WebController::loadRequest() {
  if (auto web = d3WebView()) web->loadRequest(d3WebModel_->urlString());
}

// Made on first call and then reused, so shareViewShow and hideShareView can call it without
// caring about the order.
std::shared_ptr<kit::View> D3WebController::shareMaskView() {
  if (!shareMaskView_) {
    const kit::Rect screen = kit::Screen::main().bounds();
    shareMaskView_ = std::make_shared<kit::View>(kit::Rect(0, 0, screen.width(), screen.height()));
    shareMaskView_->setBackgroundColor(kit::Color::black());
    shareMaskView_->setAlpha(kMaskAlpha);
    shareMaskView_->setHidden(true);
    shareMaskView_->setUserInteractionEnabled(true);
    std::weak_ptr<D3WebController> weak =
        std::static_pointer_cast<D3WebController>(sharedViewController());
    auto tap = std::make_shared<kit::TapGestureRecognizer>();
    tap->addTarget([weak](kit::GestureRecognizer& g) {
      // Acts on the completed tap only and passes over the recogniser's other states.
      if (g.state() != kit::GestureRecognizer::State::Recognized) return;
      if (auto self = weak.lock()) self->hideShareView();
    });
    shareMaskView_->addGestureRecognizer(tap);
  }
  return shareMaskView_;
}

std::shared_ptr<ShareAppView> D3WebController::shareAppView() {
  if (!shareAppView_) {
    const kit::Rect screen = kit::Screen::main().bounds();
    // Starts with its top at the screen's lower edge, for example y = 568 on a 568-point screen,
    // so the first opening slides it up from outside.
    shareAppView_ = std::make_shared<ShareAppView>(kit::Rect(0, screen.height(), screen.width(), kPanelHeight));
    shareAppView_->setDelegate(std::static_pointer_cast<D3WebController>(sharedViewController()));
    // Parked below the window until the bar's button slides it up: its buttons are not there.
    shareAppView_->setHidden(true);
  }
  return shareAppView_;
}

void D3WebController::clickRightButton(kit::Responder*) { shareViewShow(); }

// Worked out from the view's present height on each call. With a height of 568 the closed top is
// 568 and the open top is 568 less kPanelHeight.
double D3WebController::panelTop(bool open) {
  const double bottom = view()->bounds().height();
  return open ? bottom - kPanelHeight : bottom;
}

void D3WebController::shareViewShow() {
  shareMaskView()->setHidden(false);
  auto panel = shareAppView();
  // Has to come before the animation, as a hidden panel would slide up unseen.
  panel->setHidden(false);
  const double top = panelTop(true);
  kit::View::animate(kSlideDuration, [panel, top] { MTDLib::setTop(*panel, top); });
}

void D3WebController::hideShareView() {
  auto mask = shareMaskView();
  // The mask goes at once while the panel is still sliding. Its hidden flag also tells the
  // completion below whether shareViewShow has run in the meantime: if so, the mask is visible
  // again and the panel is left showing.
  mask->setHidden(true);
  auto panel = shareAppView();
  const double top = panelTop(false);
  std::weak_ptr<kit::View> weakPanel = panel, weakMask = mask;
  kit::View::animate(
      kSlideDuration, [panel, top] { MTDLib::setTop(*panel, top); },
      [weakPanel, weakMask](bool) {
        // Parked again, unless it was called back up meanwhile.
        auto parked = weakPanel.lock();
        auto shown = weakMask.lock();
        if (parked && shown && shown->isHidden()) parked->setHidden(true);
      });
}

void D3WebController::shareAppBtnAction(int tag) {
  const bool loggedIn = ShareLoginGate::isLogin();
  kit::Log::line(loggedIn ? "1" : "0");
  // The login check comes before anything else, so without a login nothing is posted and the panel
  // is not closed here.
  if (!loggedIn) {
    ShareLoginGate::askToLogIn(*this);
    return;
  }
  // Closes before the tag is looked up, so an unknown tag still closes the panel.
  hideShareView();

  const auto platform = platformForTag(tag);
  if (!platform) return;
  const D3WebModel& model = *d3WebModel_;
  // A copy, so a later change of model does not alter a post that is waiting for its picture. A
  // model with only a page address shares kProductName as title and text, the page address as link
  // and the bundled default picture.
  PageShare share;
  share.title = isEmpty(model.shareTitle()) ? kProductName : model.shareTitle();
  share.text = isEmpty(model.shareContent()) ? kProductName : model.shareContent();
  share.link = isEmpty(model.shareUrl()) ? model.urlString() : model.shareUrl();
  share.pictureUrl = model.shareImageUrl();

  // Tested first because this platform takes the picture's address as it is, even an empty one,
  // and so passes by both the default picture and the download.
  if (*platform == kit::SocialPlatform::Sina) {
    post(share, *platform, nullptr);
  } else if (isEmpty(share.pictureUrl)) {
    post(share, *platform, kit::NamedImage::named(kDefaultSharePicture));
  } else {
    loadPictureThenPost(std::move(share), *platform);
  }
}

// Returning true lets each load go ahead; the call serves to put up the loading notice, which
// webViewDidFinishLoad dismisses.
bool D3WebController::webViewShouldStartLoad(kit::WebView&, const std::string&, kit::WebViewNavigationType) {
  kit::StatusOverlay::showWithStatus(kLoadingText);
  return true;
}

void D3WebController::webViewDidStartLoad(kit::WebView&) { kit::Log::line("did start load web view ..."); }

void D3WebController::webViewDidFinishLoad(kit::WebView&) {
  kit::Log::line("did finish load web view ...");
  kit::StatusOverlay::dismiss();
}

void D3WebController::webViewDidFailLoad(kit::WebView&, const kit::HttpError&) {
  kit::Log::line("did fail load web view");
  // Puts the failure text up in place of the loading notice, so no dismiss is called here.
  kit::StatusOverlay::showErrorWithStatus(kLoadFailedText);
}

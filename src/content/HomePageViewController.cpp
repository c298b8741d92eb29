#include "content/HomePageViewController.h"

#include <cmath>
#include <cstdio>

#include "content/ContentRoutes.h"
#include "content/DiscoverViewController.h"
#include "content/HomeView.h"
#include "content/PageDataCache.h"
#include "content/SearchViewController.h"
#include "core/D3Util.h"
#include "core/LSUserModel.h"
#include "kit/foundation/DateFormat.h"
#include "kit/foundation/DispatchQueue.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/graphics/NamedImage.h"
#include "kit/ui/NavigationController.h"
#include "ui/pages/PostViewController.h"
#include "kit/ui/RefreshAutoFooter.h"
#include "kit/ui/RefreshNormalHeader.h"
#include "kit/ui/Screen.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/TapGestureRecognizer.h"
#include "kit/ui/WebImage.h"
#include "ui/scan/ScannViewController.h"
#include "ui/web/D3WebController.h"
#include "ui/web/D3WebModel.h"

namespace {

constexpr std::int64_t kPosterTag = 1001;
constexpr std::int64_t kFirstTileTag = 1002;
constexpr std::int64_t kSecondTileTag = 1003;

double screenWidth() { return kit::Screen::main().bounds().width(); }
double screenHeight() { return kit::Screen::main().bounds().height(); }

const kit::Value& recordsOf(const std::optional<kit::Value>& reply) {
  static const kit::Value none = kit::Value::array();
  return reply ? kit::arrayForKey(*reply, "allRecord") : none;
}

}  // namespace

HomePageViewController::~HomePageViewController() = default;

std::shared_ptr<HomePageViewController> HomePageViewController::self() {
  return std::static_pointer_cast<HomePageViewController>(sharedViewController());
}

void HomePageViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  const double W = screenWidth();
  const kit::Rect bounds = view()->bounds();
  view()->setBackgroundColor(kit::Color::fromHex("f7f7f7"));

  homeScrollView_ = std::make_shared<kit::ScrollView>(
      kit::Rect(0, 0, bounds.width(), bounds.height() - kBottomBarHeight));
  homeScrollView_->setAutoresizingMask(kit::AutoresizingMask::FlexibleWidth | kit::AutoresizingMask::FlexibleHeight);
  view()->addSubview(homeScrollView_);
  buildBottomBar();

  // The Sign-in dot sits at the top right of "我的": the button shows a title and no picture, so
  // a dot on its picture would have no room to be seen.
  redTipLab_ = std::make_shared<kit::Label>(kit::Rect(0, 0, 7, 7));
  redTipLab_->setBackgroundColor(kit::Color::fromHex("ff0000"));
  redTipLab_->setCornerRadius(3.5);
  redTipLab_->setClipsToBounds(true);
  mineBtn_->layoutIfNeeded();
  const kit::Rect mineTitle = mineBtn_->titleLabel()->frame();
  redTipLab_->setFrame(kit::Rect(mineTitle.maxX() + 1, mineTitle.y() - 3, 7, 7));
  mineBtn_->addSubview(redTipLab_);
  redTipLab_->setHidden(true);

  buildTiles();

  leftButton_->setImageEdgeInsets({-3, -65, 0, 0});
  rightButton_->setImageEdgeInsets({-5, 35, 0, 0});

  leftBtn()->setImage(kit::NamedImage::named("扫码"));
  navTitleLabel()->setText(kTitle);
  rightBtn()->setImage(kit::NamedImage::named("home-search"));
  rightBtn()->setImageEdgeInsets({0, 0, -2, -8});

  bannerImageView_ = std::make_shared<kit::ImageView>(kit::Rect(0, 0, W, W * 140 / 320));
  bannerImageView_->setImage(kit::NamedImage::named("home-banner"));
  homeScrollView_->addSubview(bannerImageView_);

  const double bannerBottom = bannerImageView_->frame().maxY();
  postersBgImageView_ = std::make_shared<kit::ImageView>(kit::Rect(4, bannerBottom - 4, W - 10, W * 400 / 320));
  postersBgImageView_->setImage(kit::NamedImage::named("home-海报位置"));
  homeScrollView_->addSubview(postersBgImageView_);
  postersImageView_ = std::make_shared<kit::ImageView>(kit::Rect(8, bannerBottom, W - 16, W * 400 / 320));
  postersImageView_->setClipsToBounds(true);
  homeScrollView_->addSubview(postersImageView_);

  adview_ = ADView::viewFromNib();
  if (adview_) {
    adview_->setDelegate(std::static_pointer_cast<ADViewDelegate>(self()));
    adview_->setFrame(kit::Rect(0, 0, W, screenHeight()));
  }
  homeView_ = std::make_shared<HomeView>();

  std::weak_ptr<HomePageViewController> weakSelf = self();
  header_ = kit::RefreshComponent::make<kit::RefreshNormalHeader>();
  header_->setRefreshingBlock([weakSelf] {
    if (auto screen = weakSelf.lock()) screen->refreshContent();
  });
  homeScrollView_->addSubview(header_);
  footer_ = kit::RefreshComponent::make<kit::RefreshAutoFooter>();
  // It loads nothing: each move of a drag past the end tells how far the page is pulled.
  footer_->setStartsOnEveryMove(true);
  footer_->setRefreshingBlock([weakSelf] {
    if (auto screen = weakSelf.lock()) screen->loadMoreTriggered();
  });
  homeScrollView_->addSubview(footer_);
  // Its invitation to pull for more belongs under the mosaic: on a page whose steps stopped
  // short it would stand at the top of the page.
  footer_->setHidden(true);

  // Made before the steps start: offline, stored replies are used at once and move it.
  moreFilmBtn_ = std::make_shared<kit::Button>(kit::Rect(0, 0, 120, 40), kit::ButtonType::Custom);
  moreFilmBtn_->setCenter({view()->center().x, moreFilmBtn_->center().y});
  moreFilmBtn_->setTitle(std::string(kMoreFilmTitle));
  moreFilmBtn_->setTitleColor(kit::Color::white());
  moreFilmBtn_->titleLabel()->setFont(kit::Font::systemFont(14));
  moreFilmBtn_->setBackgroundImage(kit::NamedImage::named("确定按钮"));
  moreFilmBtn_->addTarget(
      weakSelf, [weakSelf](kit::Control& sender) {
        if (auto screen = weakSelf.lock()) screen->gotoMoreFilm(&sender);
      },
      kit::ControlEvents::TouchUpInside);
  homeScrollView_->addSubview(moreFilmBtn_);
  moreFilmBtn_->setHidden(true);

  // The first loads start on the next turn of the main loop: the screen's view is made before the
  // app has finished launching, and only then is the network state known.
  kit::DispatchQueue::main()->async([weakSelf] {
    auto screen = weakSelf.lock();
    if (!screen) return;
    screen->loadAD();
    screen->failureShown_ = false;
    screen->loadBanner();
    screen->loadBigPic();
  });
}

void HomePageViewController::buildBottomBar() {
  const kit::Rect bounds = view()->bounds();
  btnBgView_ = std::make_shared<kit::View>(
      kit::Rect(0, bounds.height() - kBottomBarHeight, bounds.width(), kBottomBarHeight));
  btnBgView_->setAutoresizingMask(kit::AutoresizingMask::FlexibleWidth | kit::AutoresizingMask::FlexibleTopMargin);
  btnBgView_->setBackgroundColor(kit::Color::white());
  view()->addSubview(btnBgView_);
  std::weak_ptr<HomePageViewController> weakSelf = self();
  using Action = void (HomePageViewController::*)(kit::Responder*);
  struct Entry {
    const char* title;
    Action action;
    std::shared_ptr<kit::Button>* slot;
  };
  const Entry entries[] = {{kDiscoverTitle, &HomePageViewController::gotoMainFuction, &leftButton_},
                           {kCameraTitle, &HomePageViewController::btnPressed, &centerButton_},
                           {kFunTitle, &HomePageViewController::gotoDiscover, &rightButton_},
                           {kMineTitle, &HomePageViewController::gotoPersonalCenter, &mineBtn_}};
  const double width = bounds.width() / 4;
  double x = 0;
  for (const auto& entry : entries) {
    auto button = std::make_shared<kit::Button>(kit::Rect(x, 0, width, kBottomBarHeight), kit::ButtonType::Custom);
    button->setTitle(std::string(entry.title));
    // The app's teal, darkened so the titles read on the white bar.
    button->setTitleColor(kit::Color::fromHex("3a8784"));
    button->titleLabel()->setFont(kit::Font::systemFont(14));
    const Action action = entry.action;
    button->addTarget(
        weakSelf, [weakSelf, action](kit::Control& sender) {
          if (auto screen = weakSelf.lock()) ((*screen).*action)(&sender);
        },
        kit::ControlEvents::TouchUpInside);
    btnBgView_->addSubview(button);
    *entry.slot = std::move(button);
    x += width;
  }
}

void HomePageViewController::buildTiles() {
  std::weak_ptr<HomePageViewController> weakSelf = self();
  for (auto* slot : {&imageView1_, &imageView2_}) {
    auto tile = std::make_shared<kit::ImageView>();
    tile->setTag(slot == &imageView1_ ? kFirstTileTag : kSecondTileTag);
    tile->setUserInteractionEnabled(true);
    tile->setHidden(true);
    const std::int64_t tag = tile->tag();
    tile->addGestureRecognizer(std::make_shared<kit::TapGestureRecognizer>([weakSelf, tag](kit::GestureRecognizer&) {
      if (auto screen = weakSelf.lock()) screen->picTapGesture(tag);
    }));
    homeScrollView_->addSubview(tile);
    // The four shadow strips follow the tile's frame once it is laid out.
    for (const char* image : {"影片展示-touying-top", "影片展示-touying-bottom", "影片展示-touying-left",
                              "影片展示-touying-right"}) {
      auto strip = std::make_shared<kit::ImageView>();
      strip->setImage(kit::NamedImage::named(image));
      strip->setHidden(true);
      homeScrollView_->addSubview(strip);
      tileStrips_.push_back(strip);
    }
    *slot = std::move(tile);
  }
}

void HomePageViewController::runStep(const std::string& path, const std::string& cacheName, StepHandler handle,
                                     std::function<bool(const kit::Value&)> shows) {
  if (!cacheName.empty() && !D3Util::isConnectNetwork() && PageDataCache::isExistedWithDirectory(cacheName)) {
    if (auto stored = PageDataCache::readDataWithDirectory(cacheName)) {
      handle(*stored);
      return;
    }
  }
  auto screen = self();
  LSUserModel::sharedUserModel()->GetOrvelDataMethod(
      path, kit::Value::object(),
      [screen, cacheName, handle, shows](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&,
                                         kit::Value reply, const std::shared_ptr<kit::HttpRequest>&) {
        // A server that cannot be reached while the network is up leaves the page as an offline
        // start would: filled from the stored copy, not blank.
        if (error && !cacheName.empty()) {
          if (auto stored = PageDataCache::readDataWithDirectory(cacheName)) {
            handle(*stored);
            return;
          }
        }
        if (error) {
          // Every step of a load meets the same unreachable server: one word is enough, and
          // without it the page would stay empty with nothing said.
          if (!cacheName.empty() && !screen->failureShown_) {
            screen->failureShown_ = true;
            kit::StatusOverlay::showErrorWithStatus(error->domain);
          }
          handle(std::nullopt);
          return;
        }
        // The stored copy is what the screen would show: a reply the screen passes over (an empty
        // mosaic) leaves it as it was, so an offline start shows what was last seen.
        if (!cacheName.empty() && (!shows || shows(reply))) PageDataCache::writeDataToCacheWithDirectory(cacheName, reply);
        handle(reply);
      });
}

void HomePageViewController::loadAD() {
  auto screen = self();
  runStep("/main/layer", "", [screen](const std::optional<kit::Value>& reply) {
    if (!reply) return;
    kit::Log::line(kit::describe(*reply));
    const kit::Value& records = recordsOf(reply);
    if (records.empty() || !screen->adview_) return;
    const kit::Value& record = records[0];
    screen->adview_->setAdDic(record);
    if (kit::stringForKey(record, "isshow") != "1") return;
    auto navigation = screen->navigationController();
    if (!navigation) return;
    if (kit::intForKey(record, "showtype") == 1) {
      screen->adview_->showInView(*navigation->view());
      return;
    }
    const std::string today = kit::DateFormat::formatNow("yyyy-MM-dd");
    auto& defaults = kit::UserDefaults::standard();
    if (!defaults.boolForKey(today)) {
      screen->adview_->showInView(*navigation->view());
      defaults.setBool(today, true);
    }
  });
}

void HomePageViewController::loadBanner() {
  auto screen = self();
  runStep("/main/mainpageBanner", "mainpageBanner", [screen](const std::optional<kit::Value>& reply) {
    if (reply) screen->showBanner(*reply);
  });
}

void HomePageViewController::showBanner(const kit::Value& reply) {
  bannerModelArr_ = JsonRecord::makeArray<BannerModel>(kit::arrayForKey(reply, "allRecord"));
  // Each reply builds the banner anew; the earlier one goes, so carousels never pile up.
  if (bannerView_) bannerView_->removeFromSuperview();
  const double width = view()->bounds().width();
  if (bannerModelArr_.size() < 2) {
    auto image = std::make_shared<kit::ImageView>(kit::Rect(0, 0, width, 180));
    if (bannerModelArr_.empty())
      image->setImage(kit::NamedImage::named("banner默认图"));
    else
      kit::setImageWithURL(image, bannerModelArr_[0]->showpic, kit::NamedImage::named("image_holder7"));
    bannerView_ = image;
  } else {
    std::vector<std::string> urls;
    for (const auto& banner : bannerModelArr_) urls.push_back(banner->showpic);
    auto carousel = std::make_shared<kit::Carousel>(
        kit::Rect(0, 0, screenWidth(), bannerImageView_->frame().height() - 10));
    carousel->setImageURLs(std::move(urls), kit::NamedImage::named("place.png"));
    carousel->setAutoScrollInterval(3);
    carousel->setDelegate(std::static_pointer_cast<kit::CarouselDelegate>(self()));
    bannerView_ = carousel;
  }
  homeScrollView_->addSubview(bannerView_);
}

void HomePageViewController::loadBigPic() {
  auto screen = self();
  runStep("/main/bigPic", "bigPic", [screen](const std::optional<kit::Value>& reply) {
    if (reply) screen->showBigPic(*reply);
    const double W = screenWidth();
    const double bottom = screen->postersImageView_->frame().maxY();
    screen->homeScrollView_->setContentSize({W, bottom + 40});
    screen->moveMoreFilmBelow(bottom, 10);
    screen->loadTwoPic();
  });
}

void HomePageViewController::showBigPic(const kit::Value& reply) {
  const kit::Value& first = kit::valueAtIndex(kit::arrayForKey(reply, "allRecord"), 0);
  kit::setImageWithURL(postersImageView_, kit::stringForKey(first, "showpic"), kit::NamedImage::named("image_holder10"));
  bigPicModel_ = JsonRecord::make<BigPicModel>(first);
  const bool shown = bigPicModel_ && kit::boolValue(std::string_view(bigPicModel_->isshow));
  postersImageView_->setHidden(!shown);
  postersBgImageView_->setHidden(!shown);
  if (postersImageView_->gestureRecognizers().empty()) {
    postersImageView_->setTag(kPosterTag);
    std::weak_ptr<HomePageViewController> weakSelf = self();
    postersImageView_->addGestureRecognizer(std::make_shared<kit::TapGestureRecognizer>([weakSelf](kit::GestureRecognizer&) {
      if (auto screen = weakSelf.lock()) screen->picTapGesture(kPosterTag);
    }));
  }
  postersImageView_->setUserInteractionEnabled(true);
}

double HomePageViewController::contentTop() const {
  return postersImageView_->isHidden() ? bannerImageView_->frame().maxY() : postersImageView_->frame().maxY();
}

void HomePageViewController::moveMoreFilmBelow(double bottom, double gap) {
  kit::Rect frame = moreFilmBtn_->frame();
  frame.origin.y = bottom + gap;
  moreFilmBtn_->setFrame(frame);
}

double HomePageViewController::tilesBottom() const {
  return contentTop() + 8 + HomeView::unitsForWidth(screenWidth()).d;
}

void HomePageViewController::loadTwoPic() {
  auto screen = self();
  runStep("/main/twoPic", "twoPic", [screen](const std::optional<kit::Value>& reply) {
    if (reply) screen->showTwoPic(*reply);
    // Where the tiles stand, whether or not they came: without them the mosaic would start at
    // the top of the page, over the banner and the poster.
    const double bottom = screen->tilesBottom();
    screen->homeScrollView_->setContentSize({screenWidth(), bottom + 40});
    screen->moveMoreFilmBelow(bottom, 10);
    screen->loadMosaic();
  });
}

void HomePageViewController::showTwoPic(const kit::Value& reply) {
  const kit::Value& records = kit::arrayForKey(reply, "allRecord");
  twoPicModelArr_ = JsonRecord::makeArray<TwoPicModel>(records);
  const HomeView::Units u = HomeView::unitsForWidth(screenWidth());
  const double top = contentTop();
  imageView1_->setFrame(kit::Rect(8, top + 8, 2 * u.c + 8, u.d));
  kit::setImageWithURL(imageView1_, kit::stringForKey(kit::valueAtIndex(records, 0), "showpic"),
                       kit::NamedImage::named("image_holder5"));
  imageView2_->setFrame(kit::Rect(2 * u.c + 24, top + 8, u.c, u.d));
  if (twoPicModelArr_.size() == 2) {
    kit::setImageWithURL(imageView2_, kit::stringForKey(records[1], "showpic"), kit::NamedImage::named("image_holder4"));
  }
  // A tile without a record is not shown, so it can never be tapped.
  imageView1_->setHidden(twoPicModelArr_.empty());
  imageView2_->setHidden(twoPicModelArr_.size() != 2);
  for (std::size_t i = 0; i < tileStrips_.size(); ++i) {
    const auto& tile = i < 4 ? imageView1_ : imageView2_;
    const kit::Rect f = tile->frame();
    static kit::Rect (*const place[4])(const kit::Rect&) = {
        [](const kit::Rect& t) { return kit::Rect(t.x(), t.y() - 5, t.width(), 5); },
        [](const kit::Rect& t) { return kit::Rect(t.x(), t.maxY(), t.width(), 5); },
        [](const kit::Rect& t) { return kit::Rect(t.x() - 5, t.y(), 5, t.height()); },
        [](const kit::Rect& t) { return kit::Rect(t.maxX(), t.y(), 5, t.height()); }};
    tileStrips_[i]->setFrame(place[i % 4](f));
    tileStrips_[i]->setHidden(tile->isHidden());
  }
}

void HomePageViewController::loadMosaic() {
  std::weak_ptr<HomePageViewController> weakSelf = self();
  const auto showsMosaic = [](const kit::Value& reply) { return !kit::arrayForKey(reply, "allRecord").empty(); };
  runStep(
      "/main/mainpage12pic", "mainpage12pic",
      [weakSelf, showsMosaic](const std::optional<kit::Value>& reply) {
        auto screen = weakSelf.lock();
        if (!screen) return;
        if (reply && showsMosaic(*reply))
          screen->showMosaic(*reply);
        else
          screen->keepMosaic();
        screen->header_->endRefreshing();
      },
      showsMosaic);
}

void HomePageViewController::showMosaic(const kit::Value& reply) {
  homeView_->setDataArr(kit::arrayForKey(reply, "allRecord"));
  homeView_->showInView(*homeScrollView_, static_cast<float>(tilesBottom()));
  // The tiles show at once and the more-films button only a second later: till then the page
  // still ends below the two tiles, and every mosaic tile past that end could not be scrolled to.
  homeScrollView_->setContentSize({screenWidth(), homeView_->frame().maxY() + 15});
  std::weak_ptr<HomePageViewController> weakSelf = self();
  kit::DispatchQueue::main()->after(std::chrono::seconds(1), [weakSelf] {
    if (auto screen = weakSelf.lock()) screen->placeMoreFilmBelowMosaic();
  });
}

void HomePageViewController::keepMosaic() {
  if (homeView_->dataArr().empty()) return;
  // The steps before have put the page's end and the button just below the tiles, over the
  // mosaic: the last good mosaic stays, below the tiles as they now stand, and keeps its height.
  kit::Rect frame = homeView_->frame();
  frame.origin.y = tilesBottom();
  homeView_->setFrame(frame);
  placeMoreFilmBelowMosaic();
}

void HomePageViewController::placeMoreFilmBelowMosaic() {
  moveMoreFilmBelow(homeView_->frame().maxY(), 15);
  moreFilmBtn_->setHidden(false);
  footer_->setHidden(false);
  homeScrollView_->setContentSize({screenWidth(), moreFilmBtn_->frame().maxY() + 30});
}

void HomePageViewController::loadSignDot() {
  auto screen = self();
  const std::string id = kit::UserDefaults::standard().stringForKey("userid").value_or("");
  LSUserModel::sharedUserModel()->GetOrvelDataMethod(
      "/set/isSign", kit::Value{{"id", id}},
      [screen](const std::optional<ApiError>& error, const std::shared_ptr<ApiRetObj>&, kit::Value reply,
               const std::shared_ptr<kit::HttpRequest>&) {
        if (error) return;
        screen->redTipLab_->setHidden(kit::intForKey(reply, "isSign") != 1);
      });
}

void HomePageViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  auto& defaults = kit::UserDefaults::standard();
  if (defaults.boolForKey("fromLaunchToWeb")) {
    const std::string url = defaults.stringForKey("fromLaunchToWebURL").value_or("");
    defaults.removeObjectForKey("fromLaunchToWebURL");
    defaults.setBool("fromLaunchToWeb", false);
    pushWebPage(url, "", nullptr, true);
    view()->setUserInteractionEnabled(false);
    if (moreFilmBtn_) moreFilmBtn_->setEnabled(false);
    return;
  }
  view()->setUserInteractionEnabled(true);
  if (moreFilmBtn_) moreFilmBtn_->setEnabled(true);
  // Asked on the next turn of the main loop, as the first loads are: the first appearance comes
  // before the app has finished launching.
  std::weak_ptr<HomePageViewController> weakSelf = self();
  kit::DispatchQueue::main()->async([weakSelf] {
    if (auto screen = weakSelf.lock()) screen->loadSignDot();
  });
}

void HomePageViewController::refreshContent() {
  if (!D3Util::isConnectNetwork()) {
    kit::StatusOverlay::dismiss();
    kit::StatusOverlay::showErrorWithStatus(WJBaseModel::kNoNetworkText);
    header_->endRefreshing();
    return;
  }
  failureShown_ = false;
  loadBanner();
  loadBigPic();
}

void HomePageViewController::loadMoreTriggered() {
  const double offset = homeScrollView_->contentOffset().y;
  const double height = homeScrollView_->contentSize().height;
  char line[96];
  std::snprintf(line, sizeof line, "%f=== %f", offset, height);
  kit::Log::line(line);
  // How far the page has been dragged beyond where it rests at its end: the end of the content
  // and the load-more footer under it at the bottom of the scroll area (the bottom bar hides the
  // rest of the screen). A page shorter than the area rests at its top, so a pull down on an
  // empty page is never past its end, and a fling's bounce at the end stays well short of it.
  const double pastEnd = offset - homeScrollView_->maximumContentOffset().y;
  // One drag may bring the footer round several times; only the first opens the library.
  auto navigation = navigationController();
  const bool onTop = navigation && navigation->topViewController().get() == this;
  if (onTop && pastEnd > kMoreFilmPull) {
    WJUtility::sharedInstance()->pushControllerWithIdentifier(ContentRoutes::kFilmLibrary, std::nullopt);
  }
  footer_->endRefreshing();
}

void HomePageViewController::pushWebPage(const std::string& url, const std::string& title, const BannerModel* share,
                                         bool hideShare) {
  auto model = std::make_shared<D3WebModel>();
  model->setUrlString(url);
  model->setTitleString(title);
  if (share) {
    model->setShareTitle(share->sharetitle);
    model->setShareContent(share->shareinfo);
    model->setShareImageUrl(share->sharepic);
  }
  auto page = std::make_shared<D3WebController>();
  page->setIsHideShareButton(hideShare);
  page->setD3WebModel(std::move(model));
  if (auto navigation = navigationController()) navigation->pushViewController(page, true);
}

void HomePageViewController::picTapGesture(std::int64_t tag) {
  if (tag == kPosterTag) {
    if (!bigPicModel_) return;
    switch (kit::intValue(std::string_view(bigPicModel_->showtype))) {
      case 0: pushWebPage(bigPicModel_->url, kTitle, nullptr, false); break;
      case 1:
        WJUtility::sharedInstance()->pushControllerWithIdentifier(ContentRoutes::kFunTemplates,
                                                                  kit::Value{{"movieId", bigPicModel_->goodsid}});
        break;
      case 2: ContentRoutes::openComposer(bigPicModel_->movieid, "1"); break;
      default: break;
    }
    return;
  }
  const std::size_t index = tag == kFirstTileTag ? 0 : 1;
  // A tile without a record is hidden and leads nowhere.
  if (index >= twoPicModelArr_.size() || (index == 0 ? imageView1_ : imageView2_)->isHidden()) return;
  twoPicModel_ = twoPicModelArr_[index];
  ContentRoutes::openComposer(twoPicModel_->movieid, "1");
}

void HomePageViewController::carouselDidSelectItem(kit::Carousel&, int index) {
  char line[48];
  std::snprintf(line, sizeof line, "第%d张图片", index);
  kit::Log::line(line);
  if (index < 0 || static_cast<std::size_t>(index) >= bannerModelArr_.size()) return;
  const auto record = bannerModelArr_[static_cast<std::size_t>(index)];
  switch (kit::intValue(std::string_view(record->showtype))) {
    case 0: pushWebPage(record->url, record->sharetitle, record.get(), false); break;
    case 1:
      if (auto navigation = navigationController()) ContentRoutes::openGoodsDetail(*navigation, record->goodsid);
      break;
    default: break;
  }
}

void HomePageViewController::toAdWebViewControllerWithUrlString(const std::optional<std::string>& urlString) {
  if (adview_) adview_->removeFromSuperview();
  pushWebPage(D3Util::isEmptyString(urlString) ? "" : *urlString, "", nullptr, false);
}

void HomePageViewController::gotoPersonalCenter(kit::Responder*) {
  WJUtility::sharedInstance()->pushControllerWithIdentifier(ContentRoutes::kPersonalCentre, std::nullopt);
}

void HomePageViewController::gotoMainFuction(kit::Responder*) {
  if (auto navigation = navigationController()) navigation->pushViewController(std::make_shared<DiscoverViewController>(), true);
}

void HomePageViewController::gotoDiscover(kit::Responder*) {
  WJUtility::sharedInstance()->pushControllerWithIdentifier(ContentRoutes::kFunTemplates, std::nullopt);
}

void HomePageViewController::btnPressed(kit::Responder*) {
  auto camera = std::make_shared<SCNavigationController>();
  camera->setScNaigationDelegate(std::dynamic_pointer_cast<SCNavigationControllerDelegate>(sharedViewController()));
  camera->showCameraWithParentController(sharedViewController());
}

void HomePageViewController::didTakePicture(SCNavigationController& navigation, const kit::ImagePtr& image) {
  auto preview = std::make_shared<PostViewController>();
  preview->setPostImage(image);
  navigation.pushViewController(preview, true);
}

void HomePageViewController::gotoMoreFilm(kit::Responder*) {
  WJUtility::sharedInstance()->pushControllerWithIdentifier(ContentRoutes::kFilmLibrary, std::nullopt);
}

void HomePageViewController::backAction(kit::Responder*) {
  leftBtn()->setEnabled(false);
  auto scanner = std::make_shared<ScannViewController>();
  leftBtn()->setEnabled(true);
  if (auto navigation = navigationController()) navigation->pushViewController(scanner, true);
}

void HomePageViewController::rightAction(kit::Responder*) {
  if (auto navigation = navigationController()) navigation->pushViewController(std::make_shared<SearchViewController>(), true);
}

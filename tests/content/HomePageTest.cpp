#include <algorithm>
#include <chrono>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <httplib.h>

#include "camera/SCCaptureCameraController.h"
#include "camera/SCNavigationController.h"
#include "content/DiscoverViewController.h"
#include "content/HomePageViewController.h"
#include "content/HomeView.h"
#include "content/PageDataCache.h"
#include "content/PiankuViewController.h"
#include "content/SearchViewController.h"
#include "kit/foundation/DateFormat.h"
#include "kit/foundation/Paths.h"
#include "kit/net/ImageCache.h"
#include "kit/ui/Carousel.h"
#include "kit/ui/RefreshAutoFooter.h"
#include "kit/ui/RefreshNormalHeader.h"
#include "kit/ui/Screen.h"
#include "kit/ui/ScreenFinding.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/Touch.h"
#include "kit/ui/Window.h"
#include "mall/GoodsModel.h"
#include "mall/IntegralShopDetailViewController.h"
#include "ui/scan/ScannViewController.h"
#include "ui/web/D3WebController.h"
#include "ui/web/D3WebModel.h"
#include "ContentTestSupport.h"
#include "ScopedEnv.h"

using namespace std::chrono_literals;
using filmframe::server::Fault;

namespace {

class HomePageTest : public contenttest::ContentTest {
 protected:
  std::shared_ptr<HomePageViewController> home() {
    auto navigation = std::dynamic_pointer_cast<kit::NavigationController>(app.window()->rootViewController());
    return navigation ? std::dynamic_pointer_cast<HomePageViewController>(navigation->viewControllers().front()) : nullptr;
  }
  // Scrolls the home page so that content at `y` is near the top of the screen.
  void scrollTo(HomePageViewController& page, double y) {
    page.homeScrollView()->setContentOffset({0, y - 100});
    app.advance(0.3);
  }
  // The day's advert covers the page until it is closed, as a person closes it.
  void closeAdvert(HomePageViewController& page) {
    waitFor([&] { return !server().requests("/main/layer").empty(); }, "the advert request");
    app.runUntil([&] { return page.adview()->superview() != nullptr; }, 700ms);
    if (page.adview()->superview()) app.tap(*page.adview()->closeButton());
    app.advance(1);
  }
  // The initial scene, waited on until the chain of steps has run to the mosaic (or given up).
  std::shared_ptr<HomePageViewController> openHome() {
    showInitialScene();
    auto page = home();
    EXPECT_TRUE(page);
    if (!page) return nullptr;
    waitFor([&] { return !server().requests("/main/mainpage12pic").empty() && !page->refreshHeader()->isRefreshing(); },
            "the mosaic step");
    app.runUntil([&] { return page->homeView()->count() > 0; }, 2s);
    app.advance(1.1);
    return page;
  }
  // What the sample server's home shows, from the stored replies or the server.
  void expectWholeHome(HomePageViewController& page) {
    EXPECT_EQ(page.homeView()->count(), 24);
    auto carousel = std::dynamic_pointer_cast<kit::Carousel>(page.bannerView());
    EXPECT_TRUE(carousel && carousel->imageURLs().size() == 3u);
    EXPECT_FALSE(page.postersImageView()->isHidden());
    EXPECT_FALSE(page.imageView2()->isHidden());
  }
};

}  // namespace

// The more-films button comes a second after the mosaic; the tiles can be scrolled to from the
// moment they show.
TEST_F(HomePageTest, EveryTileCanBeScrolledToAsSoonAsTheMosaicShows) {
  const nlohmann::json noAdvert = {{"showpic", "{{base}}/pic/ad.jpg"}, {"tip", "t"}, {"weburl", ""}, {"isshow", "0"},
                                   {"showtype", "1"}};
  server().setReply("/main/layer", {{"code", "0"}, {"allRecord", nlohmann::json::array({noAdvert})}});
  showInitialScene();
  auto page = home();
  ASSERT_TRUE(page);
  app.runUntil([&] { return page->homeView()->count() > 0; }, 2s);
  ASSERT_EQ(page->homeView()->count(), 24);
  ASSERT_TRUE(page->moreFilmBtn()->isHidden()) << "the second has passed: the button came";
  std::vector<std::string> lost;
  for (const auto& finding : app.check()) {
    if (finding.kind == kit::ScreenFinding::Kind::OffScreen) lost.push_back(finding.line());
  }
  EXPECT_EQ(lost, std::vector<std::string>{});
}

// The four way-out titles read on the white bar at the foot of the page, and the more-films
// title on its button at the end of the list.
TEST_F(HomePageTest, TheBottomBarAndMoreFilmsTitlesRead) {
  auto page = openHome();
  ASSERT_TRUE(page);
  if (page->adview()->superview()) app.tap(*page->adview()->closeButton());
  app.advance(1);
  ASSERT_FALSE(page->moreFilmBtn()->isHidden());
  auto& list = *page->homeScrollView();
  list.setContentOffset({0, std::max(0.0, list.contentSize().height - list.bounds().height())}, false);
  app.advance(0.5);
  std::vector<std::string> pale;
  for (const auto& finding : app.check()) {
    if (finding.kind != kit::ScreenFinding::Kind::LowContrast) continue;
    for (const char* title : {HomePageViewController::kDiscoverTitle, HomePageViewController::kCameraTitle,
                              HomePageViewController::kFunTitle, HomePageViewController::kMineTitle,
                              HomePageViewController::kMoreFilmTitle}) {
      if (finding.name == title) pale.push_back(finding.line());
    }
  }
  EXPECT_EQ(pale, std::vector<std::string>{});
}

TEST_F(HomePageTest, TheChainFillsBannerPosterTilesAndMosaic) {
  auto page = openHome();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->navTitleLabel()->text(), "帧趣坊");
  auto carousel = std::dynamic_pointer_cast<kit::Carousel>(page->bannerView());
  ASSERT_TRUE(carousel);
  EXPECT_EQ(carousel->imageURLs().size(), 3u);
  EXPECT_FALSE(page->postersImageView()->isHidden());
  // 375 points wide: c = 114, d = 127; the tiles start 8 points below the poster.
  const double top = page->postersImageView()->frame().maxY() + 8;
  EXPECT_EQ(page->imageView1()->frame(), kit::Rect(8, top, 236, 127));
  EXPECT_EQ(page->imageView2()->frame(), kit::Rect(252, top, 114, 127));
  EXPECT_FALSE(page->imageView2()->isHidden());
  EXPECT_EQ(page->homeView()->count(), 24);
  EXPECT_EQ(page->homeView()->frame().y(), page->imageView1()->frame().maxY());
  EXPECT_EQ(page->homeView()->frame().height(), 2 * 818);
  EXPECT_FALSE(page->moreFilmBtn()->isHidden());
  EXPECT_EQ(page->moreFilmBtn()->frame().y(), page->homeView()->frame().maxY() + 15);
  EXPECT_EQ(page->homeScrollView()->contentSize().height, page->moreFilmBtn()->frame().maxY() + 30);
  // Every step that has a name kept its reply.
  for (const char* name : {"mainpageBanner", "bigPic", "twoPic", "mainpage12pic"}) {
    EXPECT_TRUE(PageDataCache::readDataWithDirectory(name)) << name;
  }
}

namespace {

struct BannerCase {
  int count;
  bool carousel;
};
void PrintTo(const BannerCase& c, std::ostream* os) { *os << c.count << " banners"; }
class HomeBannerTest : public HomePageTest, public ::testing::WithParamInterface<BannerCase> {};

}  // namespace

TEST_P(HomeBannerTest, ShowsDefaultImageOnePictureOrACarousel) {
  const BannerCase c = GetParam();
  nlohmann::json list = nlohmann::json::array();
  for (int i = 0; i < c.count; ++i) {
    list.push_back({{"showpic", "{{base}}/pic/b" + std::to_string(i) + ".jpg"}, {"showtype", "0"}, {"url", "{{base}}/web/about.html"}});
  }
  server().setReply("/main/mainpageBanner", {{"code", "0"}, {"allRecord", list}});
  auto page = openHome();
  ASSERT_TRUE(page);
  ASSERT_TRUE(page->bannerView());
  EXPECT_EQ(std::dynamic_pointer_cast<kit::Carousel>(page->bannerView()) != nullptr, c.carousel);
  if (!c.carousel) {
    EXPECT_EQ(page->bannerView()->frame(), kit::Rect(0, 0, 375, 180));
  }
  // A pull-down builds the banner again in place of the old one, never on top of it.
  page->refreshContent();
  waitFor([&] { return server().requests("/main/mainpage12pic").size() == 2; }, "the reload");
  app.runUntil([&] { return !page->refreshHeader()->isRefreshing(); }, 2s);
  int banners = 0;
  for (const auto& sub : page->homeScrollView()->subviews()) {
    if (sub->frame().y() == 0 && sub != page->bannerImageView() && (sub->frame().height() == 180 || std::dynamic_pointer_cast<kit::Carousel>(sub))) ++banners;
  }
  EXPECT_EQ(banners, 1);
}

INSTANTIATE_TEST_SUITE_P(Counts, HomeBannerTest,
                         ::testing::Values(BannerCase{0, false}, BannerCase{1, false}, BannerCase{3, true}));

TEST_F(HomePageTest, HiddenPosterMovesTheTilesUnderTheBanner) {
  server().setReply("/main/bigPic", {{"code", "0"}, {"allRecord", {{{"showpic", "{{base}}/pic/p.jpg"}, {"isshow", "0"}, {"showtype", "2"}}}}});
  auto page = openHome();
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->postersImageView()->isHidden());
  EXPECT_TRUE(page->postersBgImageView()->isHidden());
  EXPECT_EQ(page->imageView1()->frame().y(), page->bannerImageView()->frame().maxY() + 8);
}

namespace {

struct TilesCase {
  int count;
  bool first;
  bool second;
};
void PrintTo(const TilesCase& c, std::ostream* os) { *os << c.count << " tiles"; }
class HomeTilesTest : public HomePageTest, public ::testing::WithParamInterface<TilesCase> {};

}  // namespace

TEST_P(HomeTilesTest, ShowsOnlyTilesWithARecordAndTapsOpenTheirMovie) {
  const TilesCase c = GetParam();
  nlohmann::json list = nlohmann::json::array();
  for (int i = 0; i < c.count; ++i) list.push_back({{"showpic", "{{base}}/pic/t.jpg"}, {"movieid", std::to_string(2001 + i)}});
  server().setReply("/main/twoPic", {{"code", "0"}, {"allRecord", list}});
  auto page = openHome();
  ASSERT_TRUE(page);
  EXPECT_EQ(!page->imageView1()->isHidden(), c.first);
  EXPECT_EQ(!page->imageView2()->isHidden(), c.second);
  // A tap on a tile without a record does nothing, whatever reaches it.
  page->picTapGesture(1003);
  app.advance(1);
  if (c.second) {
    auto composer = topScreenNamed("CommenMainFunc2ViewController");
    ASSERT_TRUE(composer);
    EXPECT_EQ(*composer->pageQueryData(), (kit::Value{{"movieId", "2002"}, {"isToRoot", "1"}}));
  } else {
    EXPECT_EQ(app.topViewController(), page);
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, HomeTilesTest,
                         ::testing::Values(TilesCase{0, false, false}, TilesCase{1, true, false}, TilesCase{2, true, true},
                                           TilesCase{3, true, false}));

TEST_F(HomePageTest, TilesShrinkingAfterAReloadHideTheSecond) {
  auto page = openHome();
  ASSERT_TRUE(page);
  ASSERT_FALSE(page->imageView2()->isHidden());
  server().setReply("/main/twoPic", {{"code", "0"}, {"allRecord", {{{"showpic", "x"}, {"movieid", "7"}}}}});
  page->refreshContent();
  waitFor([&] { return server().requests("/main/mainpage12pic").size() == 2; }, "the reload");
  EXPECT_TRUE(page->imageView2()->isHidden());
  page->picTapGesture(1003);
  app.advance(1);
  EXPECT_EQ(app.topViewController(), page);
}

// A failing step shows what it can and the chain goes on; nothing bad is stored.
TEST_F(HomePageTest, AFaultAtEachStepKeepsTheChainGoing) {
  const Fault faults[] = {Fault{.status = 500}, Fault{.action = Fault::Action::Close},
                          Fault{.action = Fault::Action::NotJson}, Fault{.delay = 300ms}};
  for (const char* path : {"/main/mainpageBanner", "/main/bigPic", "/main/twoPic", "/main/mainpage12pic"}) {
    for (const auto& fault : faults) {
      SCOPED_TRACE(std::string(path) + " " + filmframe::server::actionName(fault.action) + " " + std::to_string(fault.status));
      kit::Paths::remove(kit::Paths::caches());
      server().clearRequests();
      server().setFault(path, fault);
      auto page = openHome();
      server().clearFault(path);
      ASSERT_TRUE(page);
      const bool mosaicSpoilt = std::string(path) == "/main/mainpage12pic" && fault.delay.count() == 0;
      EXPECT_EQ(page->homeView()->count(), mosaicSpoilt ? 0 : 24);
      EXPECT_FALSE(page->refreshHeader()->isRefreshing());
      const std::string name = std::string(path).substr(6);
      if (fault.delay.count() > 0) app.runUntil([&] { return PageDataCache::readDataWithDirectory(name).has_value(); });
      EXPECT_EQ(PageDataCache::readDataWithDirectory(name).has_value(), fault.delay.count() > 0);
    }
  }
}

// The dot as a person sees it: red at the top right of "我的" while today's sign-in is open.
TEST_F(HomePageTest, SignInDotShowsRedBesideMineWhileTodaysSignInIsOpen) {
  auto redBesideMine = [&] { return countPixels(*app.screenshot(), windowFrame(*home()->mineBtn()), isRed); };
  // Today's advert has been seen: nothing covers the page.
  kit::UserDefaults::standard().setBool(kit::DateFormat::formatNow("yyyy-MM-dd"), true);
  auto openAndLook = [&](bool shown) {
    server().clearRequests();
    showInitialScene();
    waitFor([&] { return !server().requests("/set/isSign").empty(); }, "the sign-in request");
    if (shown) {
      waitFor([&] { return redBesideMine() > 20; }, "the red dot");
    } else {
      app.runUntil([] { return false; }, 300ms);
      EXPECT_EQ(redBesideMine(), 0);
    }
  };
  {
    SCOPED_TRACE("a member yet to sign in today, then signed in");
    const std::string uid = registerAndLogIn("13628280001");
    openAndLook(true);
    EXPECT_EQ(server().requests("/set/isSign")[0].query.at("id"), uid);
    httplib::Client client("127.0.0.1", server().port());
    ASSERT_TRUE(client.Get(("/set/sign?id=" + uid).c_str()));
    openAndLook(false);
  }
  const std::pair<nlohmann::json, bool> cases[] = {
      {{{"code", "0"}, {"isSign", 1}}, true}, {{{"code", "0"}, {"isSign", "0"}}, false},
      {{{"code", "0"}, {"isSign", "2"}}, false}, {{{"code", "0"}}, false}};
  for (const auto& [reply, shown] : cases) {
    SCOPED_TRACE(reply.dump());
    server().setReply("/set/isSign", reply);
    openAndLook(shown);
  }
}

TEST_F(HomePageTest, AdvertShowsOncePerDayOrEveryTimeOrNever) {
  struct Case {
    const char* isshow;
    const char* showtype;
    bool first, second;
  };
  const Case cases[] = {{"1", "2", true, false}, {"1", "1", true, true}, {"0", "1", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.isshow) + "/" + c.showtype);
    kit::UserDefaults::standard().removeAllObjects();
    setOnline(true);
    nlohmann::json advert = {{"showpic", "{{base}}/pic/ad.jpg"}, {"tip", "t"}, {"weburl", "{{base}}/web/about.html"},
                             {"isshow", c.isshow}, {"showtype", c.showtype}};
    server().setReply("/main/layer", {{"code", "0"}, {"allRecord", nlohmann::json::array({advert})}});
    for (bool expected : {c.first, c.second}) {
      server().clearRequests();
      showInitialScene();
      waitFor([&] { return server().requests("/main/layer").size() == 1; }, "the advert request");
      auto page = home();
      app.runUntil([&] { return page->adview()->superview() != nullptr; }, 700ms);
      EXPECT_EQ(page->adview()->superview() != nullptr, expected);
    }
  }
}

TEST_F(HomePageTest, DraggingTheEndMoreThan155PointsOpensTheFilmLibrary) {
  auto page = openHome();
  ASSERT_TRUE(page);
  // Measured from where the page rests at its end, the footer at the bottom of the scroll area
  // (the bottom bar hides the rest of the screen).
  for (double past : {155.0, 156.0}) {
    SCOPED_TRACE(past);
    auto scroll = page->homeScrollView();
    const double offset = scroll->maximumContentOffset().y + past;
    scroll->setContentOffset({0, offset - 40});
    app.drain();
    scroll->setContentOffset({0, offset});
    app.advance(0.5);
    const bool opened = std::dynamic_pointer_cast<PiankuViewController>(app.topViewController()) != nullptr;
    EXPECT_EQ(opened, past > 155);
    EXPECT_EQ(page->refreshFooter()->state(), kit::RefreshState::Idle);
  }
  // The same drag going on brings the footer round again: the library opens once.
  page->homeScrollView()->setContentOffset({0, page->homeScrollView()->contentOffset().y + 20});
  app.advance(0.5);
  EXPECT_EQ(app.navigationStack().size(), 2u);
}

TEST_F(HomePageTest, EveryControlLeadsToItsScreen) {
  auto page = openHome();
  ASSERT_TRUE(page);
  // The day's advert covers the page until it is closed.
  ASSERT_TRUE(page->adview()->superview());
  app.tap(*page->adview()->closeButton());
  app.advance(1);
  using Check = std::function<void()>;
  struct Route {
    std::string what;
    std::function<void()> act;
    Check check;
  };
  auto opens = [this](std::string identifier, std::optional<kit::Value> query) {
    return [this, identifier, query] {
      auto screen = topScreenNamed(identifier);
      ASSERT_TRUE(screen) << identifier;
      EXPECT_EQ(screen->pageQueryData(), query);
    };
  };
  const std::vector<Route> routes = {
      {"发现", [&] { app.tapButton("发现"); }, [&] { EXPECT_TRUE(std::dynamic_pointer_cast<DiscoverViewController>(app.topViewController())); }},
      {"趣味", [&] { app.tapButton("趣味"); }, opens("MainFuctionViewController", std::nullopt)},
      {"我的", [&] { app.tapButton("我的"); }, opens("MineViewController", std::nullopt)},
      {"更多电影", [&] { scrollTo(*page, page->moreFilmBtn()->frame().y()); app.tapButton("更多电影 》"); }, [&] { EXPECT_TRUE(std::dynamic_pointer_cast<PiankuViewController>(app.topViewController())); }},
      {"scan", [&] { page->backAction(nullptr); }, [&] { EXPECT_TRUE(std::dynamic_pointer_cast<ScannViewController>(app.topViewController())); }},
      {"search", [&] { page->rightAction(nullptr); }, [&] { EXPECT_TRUE(std::dynamic_pointer_cast<SearchViewController>(app.topViewController())); }},
      {"poster", [&] { page->picTapGesture(1001); }, opens("CommenMainFunc2ViewController", kit::Value{{"movieId", "1001"}, {"isToRoot", "1"}})},
      {"tile", [&] { page->picTapGesture(1002); }, opens("CommenMainFunc2ViewController", kit::Value{{"movieId", "1002"}, {"isToRoot", "1"}})},
      {"mosaic", [&] { scrollTo(*page, page->homeView()->frame().y()); app.tap(*page->homeView()->imageViewArr()[0]); }, opens("CommenMainFunc2ViewController", kit::Value{{"movieId", "1004"}, {"isToRoot", "1"}})},
      {"goods banner", [&] { auto c = std::dynamic_pointer_cast<kit::Carousel>(page->bannerView()); page->carouselDidSelectItem(*c, 1); },
       [&] {
         auto detail = std::dynamic_pointer_cast<IntegralShopDetailViewController>(app.topViewController());
         ASSERT_TRUE(detail);
         ASSERT_TRUE(detail->goodsModel());
         EXPECT_EQ(detail->goodsModel()->uuid(), "g101");
       }},
      {"web banner", [&] { auto c = std::dynamic_pointer_cast<kit::Carousel>(page->bannerView()); page->carouselDidSelectItem(*c, 0); },
       [&] {
         auto web = std::dynamic_pointer_cast<D3WebController>(app.topViewController());
         ASSERT_TRUE(web);
         EXPECT_EQ(web->d3WebModel()->urlString(), server().baseUrl() + "/web/activity.html");
         EXPECT_EQ(web->d3WebModel()->shareTitle(), "影迷狂欢季");
       }},
  };
  for (const auto& route : routes) {
    SCOPED_TRACE(route.what);
    route.act();
    app.advance(1);
    route.check();
    page->homeScrollView()->setContentOffset({0, 0});
    app.window()->rootViewController()->dismissViewControllerAnimated(false);
    std::dynamic_pointer_cast<kit::NavigationController>(app.window()->rootViewController())->popToRootViewControllerAnimated(false);
    app.advance(1);
    ASSERT_EQ(app.topViewController(), page);
  }
  // The home camera is presented over the home page, in its own stack.
  app.tapButton("拍照");
  app.advance(1);
  EXPECT_TRUE(std::dynamic_pointer_cast<SCCaptureCameraController>(app.topViewController()));
  EXPECT_TRUE(std::dynamic_pointer_cast<SCNavigationController>(app.window()->rootViewController()->presentedViewController()));
}

// An online run fills the caches; an offline start shows the same home from them without asking.
TEST_F(HomePageTest, OfflineStartShowsTheStoredHomeWithoutARequest) {
  auto online = openHome();
  ASSERT_TRUE(online);
  const auto posterUrl = PageDataCache::readDataWithDirectory("bigPic").value()["allRecord"][0]["showpic"];
  kit::ImageCache::shared().clearMemory();
  server().clearRequests();
  setOnline(false);
  showInitialScene();
  auto page = home();
  ASSERT_TRUE(page);
  app.advance(1.05);
  EXPECT_EQ(app.statusOverlayText(), "无网络");
  app.advance(0.2);
  expectWholeHome(*page);
  waitFor([&] { return page->postersImageView()->image() && page->postersImageView()->image()->pixelWidth() == 718; },
          "the poster from the disk cache");
  for (const auto& request : server().requests()) EXPECT_EQ(request.path.rfind("/pic/", 0), 0u) << request.path;
}

// A start that gets refusals, bodies that are not JSON or replies without their records keeps
// the last good home for the next offline start.
TEST_F(HomePageTest, OnlyAGoodReplyReplacesTheHomeAnOfflineStartShows) {
  ASSERT_TRUE(openHome());
  const char* const paths[] = {"/main/mainpageBanner", "/main/bigPic", "/main/twoPic", "/main/mainpage12pic"};
  for (const auto& [name, spoil] : replySpoilers()) {
    SCOPED_TRACE(name);
    setOnline(true);
    server().clearRequests();
    for (const char* path : paths) spoil(path);
    showInitialScene();
    waitFor([&] { return !server().requests("/main/mainpage12pic").empty() && !home()->refreshHeader()->isRefreshing(); },
            "the spoilt chain to its end");
    server().clearFaults();
    server().clearReplies();

    setOnline(false);
    showInitialScene();
    auto page = home();
    ASSERT_TRUE(page);
    app.advance(1.25);
    expectWholeHome(*page);
  }
}

// The app believes it is online, but the server is gone: the page shows what was stored, as an
// offline start does, rather than nothing.
TEST_F(HomePageTest, ServerStoppedWhileOnlineShowsTheStoredHome) {
  ASSERT_TRUE(openHome());
  server().clearRequests();
  server().setFault("*", Fault{.action = Fault::Action::Close});
  showInitialScene();
  auto page = home();
  ASSERT_TRUE(page);
  // The last step's failure reaches the page some time after the server saw its request: wait for
  // the stored mosaic it falls back on, not for the request.
  waitFor([&] { return page->homeView()->count() > 0 && !page->refreshHeader()->isRefreshing(); },
          "the stored mosaic after the last step failed");
  app.advance(1.25);
  server().clearFault("*");
  expectWholeHome(*page);
}

// A page whose steps stopped short (offline with nothing stored, or the server gone with nothing
// stored) has no mosaic to load more under: no invitation to pull for more shows on it.
TEST_F(HomePageTest, APageThatStoppedShortShowsNoInvitationToLoadMore) {
  for (const bool offline : {true, false}) {
    SCOPED_TRACE(offline ? "offline" : "server gone");
    kit::Paths::remove(kit::Paths::caches());
    setOnline(!offline);
    if (!offline) server().setFault("*", Fault{.action = Fault::Action::Close});
    showInitialScene();
    auto page = home();
    ASSERT_TRUE(page);
    app.advance(2);
    app.runUntil([&] { return !page->refreshHeader()->isRefreshing(); }, 2s);
    app.advance(2);
    server().clearFault("*");
    EXPECT_EQ(page->homeView()->count(), 0);
    EXPECT_FALSE(showsText(kit::RefreshAutoFooter::kIdleText));
  }
}

// Flings that reach the end glide a little past it and bounce back: that is no request for more.
TEST_F(HomePageTest, FlingsToTheEndNeverOpenTheLibraryAndA160PointPullDoes) {
  auto page = openHome();
  ASSERT_TRUE(page);
  closeAdvert(*page);
  auto scroll = page->homeScrollView();
  const kit::Rect area = windowFrame(*scroll);
  // A quick stroke over two fifths of the screen, as a thumb flings.
  const double middle = app.window()->bounds().midY();
  for (int fling = 0; fling < 3; ++fling) {
    stroke({187, middle}, {187, middle - 0.4 * app.window()->bounds().height()}, 8, 0.016);
    EXPECT_EQ(app.topViewController(), page) << "fling " << fling;
  }
  EXPECT_EQ(scroll->contentOffset().y, scroll->maximumContentOffset().y) << "the flings reached the end";
  // Pulled slowly: the page held 160 points beyond where it rests at its end, then let go.
  auto window = app.window();
  kit::Point finger{187, area.maxY() - 20};
  window->sendTouch(1, kit::TouchPhase::Began, finger);
  const double end = scroll->maximumContentOffset().y;
  while (scroll->contentOffset().y - end < 160 && finger.y > area.minY() - 400) {
    app.advance(0.05);
    finger.y -= 10;
    window->sendTouch(1, kit::TouchPhase::Moved, finger);
  }
  window->sendTouch(1, kit::TouchPhase::Ended, finger);
  app.advance(1);
  EXPECT_TRUE(std::dynamic_pointer_cast<PiankuViewController>(app.topViewController()));
}

// Without the tiles the mosaic stands where it would have stood below them, never over the banner
// and the poster, whose taps still reach it.
TEST_F(HomePageTest, AFailedTilesStepLeavesTheMosaicBelowThePoster) {
  server().setFault("/main/twoPic", Fault{.status = 500});
  auto page = openHome();
  ASSERT_TRUE(page);
  closeAdvert(*page);
  EXPECT_TRUE(page->imageView1()->isHidden());
  const double tilesBottom = page->postersImageView()->frame().maxY() + 8 + 127;
  EXPECT_EQ(page->homeView()->frame(), kit::Rect(0, tilesBottom, 375, 2 * 818));
  EXPECT_EQ(page->homeScrollView()->contentSize().height, page->moreFilmBtn()->frame().maxY() + 30);
  ASSERT_TRUE(app.tap(*page->postersImageView()));
  app.advance(1);
  auto composer = topScreenNamed("CommenMainFunc2ViewController");
  ASSERT_TRUE(composer);
  EXPECT_EQ(*composer->pageQueryData(), (kit::Value{{"movieId", "1001"}, {"isToRoot", "1"}}));
}

// The app believes it is online, but the server is gone: a person is told so once, and the empty
// page keeps its shape (the footer below the poster area, which scrolls).
TEST_F(HomePageTest, AServerThatCannotBeReachedIsSaidOnceAndTheEmptyPageKeepsItsShape) {
  testsupport::ScopedEnv env;
  env.set("FILMFRAME_API_BASE", testsupport::refusingBaseUrl());
  showInitialScene();
  auto page = home();
  ASSERT_TRUE(page);
  waitFor([&] { return app.statusOverlayText() == std::optional<std::string>("无服务"); }, "the failure said");
  // Each failing step comes a little later; the text shows for its time once, not again after each.
  const double shownFor = kit::StatusOverlay::displayDurationForString("无服务");
  double visible = 0;
  for (double t = 0; t < shownFor + 2; t += 0.05) {
    app.runUntil([] { return false; }, 20ms);
    if (app.statusOverlayText()) visible += 0.05;
    app.advance(0.05);
  }
  EXPECT_LE(visible, shownFor + 0.1);
  EXPECT_FALSE(app.statusOverlayText());

  const double tilesBottom = page->postersImageView()->frame().maxY() + 8 + 127;
  EXPECT_GE(page->refreshFooter()->frame().y(), tilesBottom) << "the footer below the poster and tiles";
  EXPECT_GT(page->homeScrollView()->contentSize().height, page->homeScrollView()->bounds().height());
  EXPECT_EQ(page->moreFilmBtn()->frame().y(), tilesBottom + 10);
}

// Replies that are of no use (not JSON, cut short, a server error) leave no spinner, and a pull
// on the empty page that follows is a refresh, never a way into the library.
TEST_F(HomePageTest, BrokenRepliesEndTheRefreshAndAPullOnTheEmptyPageStaysHome) {
  const Fault faults[] = {Fault{.action = Fault::Action::NotJson}, Fault{.action = Fault::Action::Truncated},
                          Fault{.status = 200, .body = R"({"code":"1","comment":"维护中"})"}};
  const char* paths[] = {"/main/mainpageBanner", "/main/bigPic", "/main/twoPic", "/main/mainpage12pic"};
  for (const auto& fault : faults) {
    SCOPED_TRACE(filmframe::server::actionName(fault.action) + std::string(" ") + fault.body);
    kit::Paths::remove(kit::Paths::caches());
    server().clearRequests();
    for (const char* path : paths) server().setFault(path, fault);
    auto page = openHome();
    ASSERT_TRUE(page);
    closeAdvert(*page);
    const kit::Rect area = windowFrame(*page->homeScrollView());
    stroke({187, area.minY() + 40}, {187, area.minY() + 340}, 15, 0.05);
    waitFor([&] { return server().requests("/main/mainpage12pic").size() == 2; }, "the refresh");
    app.runUntil([&] { return !page->refreshHeader()->isRefreshing(); }, 2s);
    app.advance(1);
    EXPECT_FALSE(page->refreshHeader()->isRefreshing());
    EXPECT_EQ(app.topViewController(), page);
    for (const char* path : paths) server().clearFault(path);
  }
}

TEST(HomeViewLayout, TilesAndHeightsForOneThirteenAndTwentyFour) {
  testsupport::App app;
  struct Case {
    int records;
    kit::Rect last;
    double height;
  };
  // 375 points: c = 114, d = 127, a block is 818 high.
  const Case cases[] = {{1, kit::Rect(8, 8, 114, 127), 127 + 16},
                        {13, kit::Rect(8, 818 + 8, 114, 127), 818 + 127 + 16},
                        {24, kit::Rect(252, 818 + 5 * 127 + 48, 114, 127), 2 * 818}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.records);
    auto mosaic = std::make_shared<HomeView>();
    kit::Value records = kit::Value::array();
    for (int i = 0; i < c.records; ++i) records.push_back({{"showpic", "x"}, {"movieid", i}});
    mosaic->setDataArr(records);
    auto host = std::make_shared<kit::View>(kit::Rect(0, 0, 375, 3000));
    mosaic->showInView(*host, 40);
    ASSERT_EQ(mosaic->imageViewArr().size(), static_cast<std::size_t>(c.records));
    EXPECT_EQ(mosaic->imageViewArr().back()->frame(), c.last);
    EXPECT_EQ(mosaic->frame(), kit::Rect(0, 40, 375, c.height));
    // Tiles, buttons and four strips per tile; placing again rebuilds rather than adds.
    mosaic->showInView(*host, 40);
    EXPECT_EQ(mosaic->subviews().size(), static_cast<std::size_t>(6 * c.records));
  }
  EXPECT_EQ(HomeView::tileFrame(2, HomeView::unitsForWidth(375)), kit::Rect(130, 8, 236, 262));
  EXPECT_EQ(HomeView::tileFrame(6, HomeView::unitsForWidth(375)), kit::Rect(8, 3 * 127 + 32, 236, 262));
}

// After a good load, a pull-down whose mosaic request brings nothing (a failure, or a good reply
// without tiles) keeps the mosaic shown, the page's height and the button below the mosaic: at
// the end of the page nothing is out of reach or covered. The next offline start shows that
// mosaic too.
TEST_F(HomePageTest, ARefreshWhoseMosaicStepFailsKeepsTheLastGoodMosaic) {
  const Fault faults[] = {Fault{.status = 500}, Fault{.status = 200, .body = R"({"code":"1","comment":"维护中"})"},
                          Fault{.action = Fault::Action::NotJson},
                          Fault{.status = 200, .body = R"({"code":"0","comment":"","allRecord":[]})"}};
  for (const auto& fault : faults) {
    SCOPED_TRACE(filmframe::server::actionName(fault.action) + std::string(" ") + std::to_string(fault.status));
    server().clearRequests();
    auto page = openHome();
    ASSERT_TRUE(page);
    closeAdvert(*page);
    auto scroll = page->homeScrollView();
    const double height = scroll->contentSize().height;
    const kit::Rect mosaic = page->homeView()->frame();
    ASSERT_EQ(page->homeView()->count(), 24);
    server().setFault("/main/mainpage12pic", fault);
    pullDown(*scroll);
    waitFor([&] { return server().requests("/main/mainpage12pic").size() == 2 && !page->refreshHeader()->isRefreshing(); },
            "the refresh");
    app.advance(1.1);
    server().clearFault("/main/mainpage12pic");
    EXPECT_EQ(page->homeView()->count(), 24);
    EXPECT_EQ(page->homeView()->frame(), mosaic);
    EXPECT_EQ(scroll->contentSize().height, height);
    EXPECT_EQ(page->moreFilmBtn()->frame().y(), mosaic.maxY() + 15);
    for (int fling = 0; fling < 4; ++fling) flingUp();
    EXPECT_EQ(app.checkReport(), "") << "at the end of the page";

    setOnline(false);
    showInitialScene();
    auto offline = home();
    ASSERT_TRUE(offline);
    app.advance(1.25);
    EXPECT_EQ(offline->homeView()->count(), 24) << "offline";
    setOnline(true);
  }
}

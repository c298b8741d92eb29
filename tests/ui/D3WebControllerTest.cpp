/*
 * Drives a web page screen against a local HTTP server: loading with its notices, following links,
 * and sharing the page through a slide-up panel. The fixture builds a model, pushes the screen,
 * and waits on the event loop until the web view stops loading. Shares start from a panel button
 * and end in a recording social service, whose posts the tests read back. A share that needs a
 * picture posts only after the download ends, so those tests wait for the post; the others find it
 * as soon as the tap returns. Later tests feed the screen a very large page and damaged ones from
 * servers of their own.
 */
#include "ui/web/D3WebController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "SharingTestSupport.h"
#include "filmframe/server/Server.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Value.h"
#include "kit/graphics/NamedImage.h"
#include "kit/services/LocalSocialService.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/StatusOverlay.h"
#include "kit/ui/WebView.h"
#include "kit/ui/Window.h"
#include "ui/alert/UIViewController+alertView.h"

namespace {

using kit::SocialPlatform;
using kit::SocialUrlResource;

// Helpers come in steps: model() describes a page, open() pushes it, openLoaded() also waits for
// the load and lets notices fade. Tests that check the loading notice use open(), since
// openLoaded() returns too late to see it.
class D3WebControllerTest : public sharingtest::SharingTest {
 protected:
  // Pushes the page for `model` without animation; the load starts as the view loads.
  std::shared_ptr<D3WebController> open(std::shared_ptr<D3WebModel> model, bool hideShareButton = false) {
    // The model and the button flag are set before the push, because the view loads during it and
    // starts the request from the model.
    auto page = std::make_shared<D3WebController>();
    page->setD3WebModel(std::move(model));
    page->setIsHideShareButton(hideShareButton);
    navigation->pushViewController(page, false);
    return page;
  }
  std::shared_ptr<D3WebModel> model(const std::string& path, const std::string& title = {}) {
    auto m = std::make_shared<D3WebModel>();
    // A full address is kept as it is, so pages can come from another server; a bare path such as
    // "/web/about.html" goes to the sample server.
    m->setUrlString(path.rfind("http", 0) == 0 ? path : base() + path);
    m->setTitleString(title);
    return m;
  }
  // Waits for the page's load to end, whichever way.
  bool waitForLoad(const D3WebController& page) {
    // Success and failure both end the wait. The result is false if loading goes on past
    // runUntil's time limit, so callers assert it.
    return app.runUntil([&] { return !page.d3WebView()->isLoading(); });
  }
  // The wait is checked with EXPECT because a function that returns a value cannot use gtest's
  // ASSERT macros.
  std::shared_ptr<D3WebController> openLoaded(std::shared_ptr<D3WebModel> m) {
    auto page = open(std::move(m));
    EXPECT_TRUE(waitForLoad(*page));
    app.advance(2);  // the "加载失败" notice, if any, goes away
    return page;
  }
  // Open means two things at once: the dark layer is visible, and the panel's top edge sits 190
  // points above the bottom of the view.
  bool panelOpen(D3WebController& page) {
    return !page.shareMaskView()->isHidden() && page.shareAppView()->frame().y() == page.view()->bounds().height() - 190;
  }
  // The 0.3 s let the panel slide up before its button is tapped. A failed ASSERT here leaves only
  // this helper, and the calling test goes on to its own checks.
  void shareTo(D3WebController& page, int index) {
    ASSERT_TRUE(app.tap(*page.rightBtn()));
    app.advance(0.3);
    ASSERT_TRUE(app.tap(*page.shareAppView()->buttonAtIndex(index)));
  }
  // The count is the total since the test began, not the number of new posts, so loops take the
  // size before sharing and wait for one more.
  bool waitForPosts(std::size_t count) {
    return app.runUntil([&] { return social->posts().size() >= count; });
  }
};

TEST_F(D3WebControllerTest, LoadsThePageWithTheLoadingNoticeAndLogsItsEvents) {
  // The capture has to exist before open(), because the load starts, and is logged, while the page
  // is being pushed.
  kit::LogCapture log;
  auto page = open(model("/web/about.html", "关于我们"));
  EXPECT_EQ(page->navTitleLabel()->text(), "关于我们");
  // The notice stays up through the base screen's clearing as the page appears.
  EXPECT_EQ(app.statusOverlayText(), "正在加载");
  ASSERT_TRUE(waitForLoad(*page));
  EXPECT_EQ(app.statusOverlayText(), std::nullopt);
  EXPECT_EQ(page->d3WebView()->title(), "关于帧趣坊");
  EXPECT_EQ(page->navTitleLabel()->text(), "关于我们") << "the bar keeps the opener's title";
  const auto lines = log.lines();
  // Both searches run over the same list, so comparing the positions they return shows which event
  // was logged first.
  const auto start = std::find(lines.begin(), lines.end(), "did start load web view ...");
  const auto finish = std::find(lines.begin(), lines.end(), "did finish load web view ...");
  EXPECT_NE(start, lines.end());
  EXPECT_NE(finish, lines.end());
  EXPECT_LT(start, finish);
}

TEST_F(D3WebControllerTest, AnEmptyTitleShowsTheProductName) {
  // The literal text "(null)" counts as no title, just like an empty one; otherwise the bar would
  // show it to the user.
  for (const std::string title : {"", "(null)"}) {
    auto page = open(model("/web/untitled.html", title));
    EXPECT_EQ(page->navTitleLabel()->text(), "帧趣坊") << "title \"" << title << "\"";
    ASSERT_TRUE(waitForLoad(*page));
    // Each pass leaves the stack as it found it, so the next page opens from the same screen.
    navigation->popViewControllerAnimated(false);
  }
}

TEST_F(D3WebControllerTest, ALinkInThePageLoadsInTheSameViewWithTheNotice) {
  auto page = openLoaded(model("/web/about.html"));
  page->d3WebView()->activateLink(base() + "/web/activity.html");
  // Checked before the event loop runs again, so the notice must go up as the link is activated
  // and not when the reply arrives.
  EXPECT_EQ(app.statusOverlayText(), "正在加载");
  ASSERT_TRUE(waitForLoad(*page));
  EXPECT_EQ(app.statusOverlayText(), std::nullopt);
  EXPECT_EQ(page->d3WebView()->title(), "影迷狂欢季");
}

TEST_F(D3WebControllerTest, AFailedLoadSaysSoAndKeepsThePageShown) {
  struct Case {
    const char* name;
    std::string url;
  };
  // Three ways to fail: the server has no such page, it answers with status 500, or the connection
  // itself fails because the port is not expected to have a listener.
  const std::vector<Case> cases{
      {"missing page", base() + "/web/no-such-page.html"},
      {"server error", base() + "/web/update.html"},
      {"server down", "http://127.0.0.1:1/web/about.html"},
  };
  testsupport::sampleServer().setFault("/web/update.html", {.status = 500});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A good page is loaded first, so that there is a title to keep when the link fails. The log
    // capture starts after it and holds only the failing load.
    auto page = openLoaded(model("/web/about.html"));
    kit::LogCapture log;
    page->d3WebView()->activateLink(c.url);
    ASSERT_TRUE(waitForLoad(*page));
    // Read right after the load ends, since the failure notice goes away by itself as time
    // advances.
    EXPECT_EQ(app.statusOverlayText(), "加载失败");
    EXPECT_EQ(kit::StatusOverlay::style(), kit::StatusOverlayStyle::Error);
    EXPECT_TRUE(log.contains("did fail load web view"));
    EXPECT_EQ(page->d3WebView()->title(), "关于帧趣坊");
    navigation->popViewControllerAnimated(false);
  }
}

TEST_F(D3WebControllerTest, TheShareButtonSlidesThePanelUpAndTheDarkLayerClosesIt) {
  auto page = openLoaded(model("/web/about.html"));
  auto panel = page->shareAppView();
  auto mask = page->shareMaskView();
  EXPECT_EQ(page->rightBtn()->imageForState(kit::ControlState::Normal), kit::NamedImage::named("more_view"));
  EXPECT_EQ(page->rightBtn()->imageEdgeInsets(), (kit::EdgeInsets{15, 15, 15, 15}));
  EXPECT_TRUE(mask->isHidden());
  EXPECT_EQ(mask->frame(), kit::Rect(0, 0, 375, 667));
  EXPECT_DOUBLE_EQ(mask->alpha(), 0.4);
  EXPECT_EQ(panel->superview(), page->view());
  EXPECT_EQ(mask->superview(), page->view());
  // Subviews are drawn in list order, later ones on top. The panel must come after the dark layer,
  // or the layer would cover its buttons.
  const auto& siblings = page->view()->subviews();
  EXPECT_LT(std::find(siblings.begin(), siblings.end(), mask), std::find(siblings.begin(), siblings.end(), panel))
      << "the panel lies above the dark layer";
  // The closed panel stays in the view tree and is only moved out of sight, so its place is
  // checked in window coordinates against the screen height of 667.
  EXPECT_GE(panel->convertRect(panel->bounds(), nullptr).y(), 667) << "closed: below the screen";

  ASSERT_TRUE(app.tap(*page->rightBtn()));
  EXPECT_FALSE(mask->isHidden()) << "the dark layer shows at once";
  app.advance(0.3);
  EXPECT_TRUE(panelOpen(*page));
  // The whole panel is on screen, down to the second row of buttons.
  EXPECT_EQ(panel->convertRect(panel->bounds(), nullptr), kit::Rect(0, 667 - 190, 375, 190));

  ASSERT_TRUE(app.tap(kit::Point{187, 200}));  // the dark layer above the panel
  // The dark layer goes at once, while the panel needs the 0.3 s below to slide out. The tap at y
  // = 200 was well above the panel's top edge at 667 - 190 = 477.
  EXPECT_TRUE(mask->isHidden());
  app.advance(0.3);
  EXPECT_GE(panel->convertRect(panel->bounds(), nullptr).y(), 667);
  EXPECT_TRUE(social->posts().empty());
}

TEST_F(D3WebControllerTest, AHiddenShareButtonNeverOpensThePanel) {
  auto page = open(model("/web/about.html"), /*hideShareButton=*/true);
  ASSERT_TRUE(waitForLoad(*page));
  EXPECT_TRUE(page->rightBtn()->isHidden());
  // The tap helper reports false because a hidden button cannot be hit; the closed panel is then
  // checked separately.
  EXPECT_FALSE(app.tap(*page->rightBtn()));
  app.advance(0.3);
  EXPECT_TRUE(page->shareMaskView()->isHidden());
}

// One platform of the panel: what goes to the social service.
struct PanelCase {
  // Position in the panel, as buttonAtIndex() takes it.
  int index;
  SocialPlatform platform;
  bool setsTitleAndLink;
};

TEST_F(D3WebControllerTest, EachPanelButtonPostsThePageToItsPlatform) {
  logIn();
  const std::vector<PanelCase> cases{
      {0, SocialPlatform::WechatTimeline, true},
      {1, SocialPlatform::WechatSession, true},
      {2, SocialPlatform::QZone, true},
      {3, SocialPlatform::QQ, true},
  };
  // The share link differs from the page's own address, so the checks below can tell which of the
  // two was posted. The picture's expected 40 by 30 size comes from the w and h in its address.
  auto m = model("/web/activity.html");
  m->setShareTitle("影迷狂欢季");
  m->setShareContent("每天签到送双倍积分");
  m->setShareUrl("http://example.invalid/activity");
  m->setShareImageUrl(base() + "/pic/share.jpg?w=40&h=30&color=ff0000");
  auto page = openLoaded(m);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    // Clearing the request list makes the count below belong to this share alone: one download for
    // each share, even though the picture is the same every time.
    testsupport::sampleServer().clearRequests();
    const std::size_t before = social->posts().size();
    shareTo(*page, c.index);
    ASSERT_TRUE(waitForPosts(before + 1));
    const auto& post = social->posts().back();
    EXPECT_EQ(post.platform, c.platform);
    EXPECT_EQ(post.text, "每天签到送双倍积分");
    ASSERT_TRUE(post.image) << "the picture from the share address";
    EXPECT_EQ(post.image->size(), (kit::Size{40, 30}));
    ASSERT_TRUE(post.urlResource);
    EXPECT_EQ(post.urlResource->type, SocialUrlResource::Type::Default);
    EXPECT_EQ(post.urlResource->url, "http://example.invalid/activity");
    EXPECT_EQ(post.shareData.title, "影迷狂欢季");
    EXPECT_EQ(post.shareData.url, "http://example.invalid/activity");
    EXPECT_EQ(testsupport::sampleServer().requests("/pic/share.jpg").size(), 1u);
    // The service's answer comes after the post itself, so the queued work has to run before the
    // success notice can be seen.
    app.drain();
    EXPECT_EQ(app.statusOverlayText(), "分享成功！");
    EXPECT_TRUE(page->shareMaskView()->isHidden()) << "a share closes the panel";
    // Lets the success notice go, so that the next platform's check cannot pass on a leftover one.
    app.advance(5);
  }
}

TEST_F(D3WebControllerTest, TheSharePictureLoadsUnderANoticeBeforeThePostGoes) {
  logIn();
  auto m = model("/web/activity.html");
  m->setShareImageUrl(base() + "/pic/wait.png?w=20&h=20");
  auto page = openLoaded(m);
  ASSERT_TRUE(app.tap(*page->rightBtn()));
  app.advance(0.3);
  auto button = page->shareAppView()->buttonAtIndex(1);
  // Tapped straight on the window, so nothing that arrives meanwhile runs before the check.
  app.window()->tap(button->convertPoint(button->bounds().center(), nullptr));
  EXPECT_EQ(app.statusOverlayText(), "正在加载中");
  EXPECT_TRUE(social->posts().empty()) << "the post waits for the picture";
  // Only here does the event loop run again: the picture arrives and the post follows with it.
  ASSERT_TRUE(waitForPosts(1));
  EXPECT_TRUE(social->posts()[0].image);
}

TEST_F(D3WebControllerTest, SinaGetsThePictureAddressInsteadOfThePicture) {
  logIn();
  auto m = model("/web/activity.html", "活动");
  m->setShareImageUrl(base() + "/pic/sina.jpg?w=40&h=30");
  auto page = openLoaded(m);
  testsupport::sampleServer().clearRequests();
  shareTo(*page, 4);
  // No wait is needed. With nothing to download, the post is made during the tap itself.
  ASSERT_EQ(social->posts().size(), 1u);
  const auto& post = social->posts()[0];
  EXPECT_EQ(post.platform, SocialPlatform::Sina);
  EXPECT_EQ(post.text, "帧趣坊") << "no share text given";
  EXPECT_FALSE(post.image);
  ASSERT_TRUE(post.urlResource);
  EXPECT_EQ(post.urlResource->type, SocialUrlResource::Type::Image);
  // The address travels in the link resource, marked as an image, with its query string unchanged.
  EXPECT_EQ(post.urlResource->url, base() + "/pic/sina.jpg?w=40&h=30");
  EXPECT_TRUE(testsupport::sampleServer().requests("/pic/sina.jpg").empty()) << "nothing downloaded";
}

TEST_F(D3WebControllerTest, MissingShareFieldsFallBackToTheProductThePageAndTheBundledPicture) {
  logIn();
  auto page = openLoaded(model("/web/about.html"));  // no share fields at all
  shareTo(*page, 0);
  // Without a picture address the bundled picture is used, so the post exists by the time the tap
  // returns.
  ASSERT_EQ(social->posts().size(), 1u) << "nothing to download: posted at once";
  const auto& post = social->posts()[0];
  EXPECT_EQ(post.text, "帧趣坊");
  EXPECT_EQ(post.shareData.title, "帧趣坊");
  EXPECT_EQ(post.shareData.url, base() + "/web/about.html");
  ASSERT_TRUE(post.urlResource);
  EXPECT_EQ(post.urlResource->url, base() + "/web/about.html");
  EXPECT_EQ(post.image, kit::NamedImage::named("banner默认图"));
  // Two missing pictures would also compare equal above, so this makes sure that there is one.
  EXPECT_TRUE(post.image);
}

TEST_F(D3WebControllerTest, APictureThatDoesNotComeLeavesThePostWithoutOne) {
  logIn();
  struct Case {
    const char* name;
    std::string path;
  };
  // One reply fails by its status and the other arrives with a body that is no picture. Both must
  // end the wait for the download, or the post would never go out.
  testsupport::sampleServer().setFault("/pic/broken.jpg", {.status = 404});
  testsupport::sampleServer().setFault("/pic/garbled.jpg", {.action = filmframe::server::Fault::Action::NotJson});
  const std::vector<Case> cases{
      {"not found", "/pic/broken.jpg"},
      {"no picture in the reply", "/pic/garbled.jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = model("/web/about.html");
    m->setShareImageUrl(base() + c.path);
    auto page = openLoaded(m);
    const std::size_t before = social->posts().size();
    shareTo(*page, 3);
    ASSERT_TRUE(waitForPosts(before + 1));
    EXPECT_EQ(social->posts().back().platform, SocialPlatform::QQ);
    // The bundled picture stands in only when no address was given; after a failed download the
    // post goes without any.
    EXPECT_FALSE(social->posts().back().image);
    app.drain();
    EXPECT_EQ(app.statusOverlayText(), "分享成功！");
    navigation->popViewControllerAnimated(false);
    app.advance(5);
  }
}

TEST_F(D3WebControllerTest, DoubanSetsNoShareDataAndUnknownTagsPostNothing) {
  logIn();
  auto page = openLoaded(model("/web/about.html"));
  // The action is called with the tag directly, without opening the panel. A tag with no platform
  // must leave the list of posts empty before 1005 adds the single one.
  page->shareAppBtnAction(1006);
  EXPECT_TRUE(social->posts().empty());
  page->shareAppBtnAction(1005);
  ASSERT_EQ(social->posts().size(), 1u);
  const auto& post = social->posts()[0];
  EXPECT_EQ(post.platform, SocialPlatform::Douban);
  EXPECT_EQ(post.text, "帧趣坊");
  EXPECT_TRUE(post.image);
  ASSERT_TRUE(post.urlResource);
  EXPECT_EQ(post.urlResource->url, base() + "/web/about.html");
  // The link went along in the post's resource, while the platform's separate share data was left
  // untouched.
  EXPECT_EQ(social->shareData(SocialPlatform::Douban).url, "");
}

TEST_F(D3WebControllerTest, AFailedPostShowsNothing) {
  logIn();
  social->setPostResponseCode(kit::kSocialResponseFailed);
  auto page = openLoaded(model("/web/about.html"));
  shareTo(*page, 0);
  ASSERT_EQ(social->posts().size(), 1u);
  // The service records the post and then answers with the failure code. Running the queued work
  // proves that the answer came and raised neither a success nor an error notice.
  app.drain();
  EXPECT_EQ(app.statusOverlayText(), std::nullopt);
}

TEST_F(D3WebControllerTest, LoggedOutTheToastComesThenTheLoginScreenAndNothingIsPosted) {
  auto page = openLoaded(model("/web/about.html"));
  kit::LogCapture log;
  shareTo(*page, 0);
  const auto lines = log.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "0"), lines.end()) << "the login state is logged first";
  ASSERT_TRUE(alertView::isShowingAlert());
  EXPECT_EQ(alertView::sharedAlert()->title(), "请先登录再分享！");
  // The login check comes before the panel is closed, so the user still has the buttons in front
  // of them.
  EXPECT_TRUE(panelOpen(*page)) << "the panel stays open";
  // A second try while the first is pending must not stack a second login screen.
  ASSERT_TRUE(app.tap(*page->shareAppView()->buttonAtIndex(2)));
  // The login screen follows the first tap by about two seconds: it is absent after 1.9 s and
  // present after 2.1 s. No time passes between the two taps, so a second screen would be due at
  // the same moment.
  app.advance(1.9);
  EXPECT_FALSE(presentedLogin());
  app.advance(0.2);
  auto login = presentedLogin();
  ASSERT_TRUE(login);
  auto loginNavigation = login->navigationController();
  ASSERT_TRUE(loginNavigation);
  EXPECT_EQ(loginNavigation->viewControllers().size(), 1u) << "the login screen is the root of its own stack";
  EXPECT_NE(loginNavigation, navigation);
  // Three more seconds give a second login screen time to show up. The same screen must still be
  // the presented one, with nothing on top of it.
  app.advance(3);
  EXPECT_EQ(presentedLogin(), login);
  EXPECT_FALSE(login->presentedViewController());
  EXPECT_TRUE(social->posts().empty());
}

TEST_F(D3WebControllerTest, PostsLandInTheOutboxTaggedByPlatform) {
  // The file-writing service replaces the recording one for this test, so the results are read
  // from disk and not from social->posts().
  kit::SocialService::setShared(std::make_shared<kit::LocalSocialService>());
  logIn();
  auto m = model("/web/activity.html", "影迷狂欢季");
  m->setShareContent("每天签到送双倍积分");
  m->setShareImageUrl(base() + "/pic/outbox.jpg?w=40&h=30");
  auto page = openLoaded(m);
  const auto outbox = kit::LocalSocialService::outboxDirectory();
  const std::vector<std::string> tags{"wxtimeline", "wxsession", "qzone", "qq", "sina"};
  for (int i = 0; i < 5; ++i) {
    shareTo(*page, i);
    // Folders are numbered in posting order with six digits, then tagged: i = 0 gives
    // "000001-wxtimeline". The fixed "00000" prefix works up to nine posts.
    const auto folder = outbox / ("00000" + std::to_string(i + 1) + "-" + tags[i]);
    // Posts with a picture wait for its download, so the record appears some time after the tap
    // and has to be waited for.
    ASSERT_TRUE(app.runUntil([&] { return std::filesystem::exists(folder / "post.json"); })) << folder;
    app.advance(5);
  }
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(tags[i]);
    const auto folder = outbox / ("00000" + std::to_string(i + 1) + "-" + tags[i]);
    std::ifstream in(folder / "post.json");
    const auto record = kit::Value::parse(in);
    EXPECT_EQ(record["platform"], tags[i]);
    EXPECT_EQ(record["text"], "每天签到送双倍积分");
    if (tags[i] == "sina") {
      EXPECT_TRUE(record["image"].is_null());
      EXPECT_EQ(record["urlResource"]["type"], "image");
    } else {
      // The model has a page title, but that does not count as a share title, so the product name
      // is recorded.
      EXPECT_EQ(record["title"], "帧趣坊") << "no share title given";
      EXPECT_EQ(record["link"], base() + "/web/activity.html");
      ASSERT_TRUE(record["image"].is_string());
      // The record names the picture file relative to its own folder, hence the join before
      // loading it.
      auto picture = kit::Image::fromFile((folder / record["image"].get<std::string>()).string());
      ASSERT_TRUE(picture);
      EXPECT_EQ(picture->size(), (kit::Size{40, 30}));
    }
  }
}

// Where the page shows each of its links (window coordinates), top first.
std::vector<std::pair<std::string, kit::Point>> linksOf(kit::WebView& web) {
  // Links are found by probing points, which needs the page laid out at its current size.
  web.layoutIfNeeded();
  std::vector<std::pair<std::string, kit::Point>> links;
  const kit::Rect b = web.bounds();
  // Rows are probed from the top down in steps of 3 points, which gives the top-first order. A
  // link smaller than a step can be missed.
  for (double y = b.y() + 1; y < b.maxY(); y += 3) {
    for (double x = 1; x < b.width(); x += 3) {
      const std::string href = web.linkAtPoint({x, y});
      // Links are told apart by address alone, so two links to the same page yield one entry, at
      // the first point hit.
      if (href.empty() || std::any_of(links.begin(), links.end(), [&](const auto& l) { return l.first == href; })) {
        continue;
      }
      // The first hit may lie right at the link's edge, so the tap point is moved 2 points further
      // in.
      links.emplace_back(href, web.convertPoint({x + 2, y + 2}, nullptr));
    }
  }
  return links;
}

std::optional<kit::Point> firstLinkOf(kit::WebView& web) {
  const auto links = linksOf(web);
  if (links.empty()) return std::nullopt;
  return links.front().second;
}

TEST_F(D3WebControllerTest, ATappedLinkLoadsItsPageAndBackReturnsToTheOpener) {
  auto opener = navigation->topViewController();
  auto page = openLoaded(model("/web/about.html"));
  const auto link = firstLinkOf(*page->d3WebView());
  ASSERT_TRUE(link);
  ASSERT_TRUE(app.tap(*link));
  EXPECT_EQ(app.statusOverlayText(), "正在加载");
  ASSERT_TRUE(waitForLoad(*page));
  EXPECT_EQ(page->d3WebView()->title(), "影迷狂欢季");
  EXPECT_EQ(page->d3WebView()->url(), base() + "/web/activity.html");
  EXPECT_EQ(app.statusOverlayText(), std::nullopt);

  // The page has followed a link by now, yet the left button leaves the screen altogether and does
  // not step back to the first page.
  ASSERT_TRUE(app.tap(*page->leftBtn()));
  app.advance(1);
  EXPECT_EQ(navigation->topViewController(), opener);
}

// A 5 MB page (the server compresses it on the way, which takes its time on a busy machine) shows
// whole, and the notice goes.
TEST_F(D3WebControllerTest, AFiveMegabytePageShowsWhole) {
  // The page lives in a temporary folder served by a server of its own, so the sample server's
  // data stays as it is.
  testsupport::TemporaryDirectory folder;
  std::filesystem::create_directories(folder.path() / "web");
  std::string big = "<html><head><title>大页面</title></head><body>";
  // Each paragraph takes about 57 bytes, so reaching 5 MB needs some 92,000 of them. The number in
  // each keeps the lines from being identical.
  for (int i = 0; big.size() < 5 * 1024 * 1024; ++i) big += "<p>第 " + std::to_string(i) + " 段：很长的页面里的一段话。</p>\n";
  // The temporary stream is closed at the end of this statement, so the whole file is on disk
  // before the server starts. The last paragraph serves as a marker for the end of the page.
  std::ofstream(folder.path() / "web" / "big.html", std::ios::binary) << big << "<p>最后一段</p></body></html>";
  filmframe::server::Server server(filmframe::server::Server::Options{.dataDir = folder.path()});
  ASSERT_TRUE(server.start());
  auto page = open(model(server.baseUrl() + "/web/big.html"));
  // Waits up to 100 seconds, in place of the default limit that waitForLoad() uses.
  ASSERT_TRUE(app.runUntil([&] { return !page->d3WebView()->isLoading(); }, std::chrono::seconds(100)));
  EXPECT_EQ(app.statusOverlayText(), std::nullopt);
  EXPECT_EQ(page->d3WebView()->title(), "大页面");
  EXPECT_GT(page->d3WebView()->contentSize().height, 100000);
  // Finding the closing marker proves that the text was kept to the very end and not cut off on
  // the way.
  EXPECT_NE(page->d3WebView()->text().find("最后一段"), std::string::npos);
}

// Pages a broken or hostile server gives, over loopback: each shows what it can, or says
// "加载失败"; never a crash, never the loading notice left up.
TEST_F(D3WebControllerTest, BadPagesShowWhatTheyCanOrSaySo) {
  testsupport::TemporaryDirectory folder;
  // Binary mode keeps the bytes exactly as given, which matters for the noise. Creating the folder
  // again on later calls does no harm.
  const auto write = [&](const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(folder.path() / "web");
    std::ofstream(folder.path() / "web" / name, std::ios::binary) << bytes;
  };
  std::string noise(64 * 1024, '\0');
  // The fixed seed gives the same noise on every run, so a failure can be repeated. Each value is
  // cut down to one byte.
  std::mt19937 random(16);
  for (char& c : noise) c = static_cast<char>(random());
  write("noise.html", noise);
  write("soup.html", "<html><body><div><p>一锅汤<b>粗<i>斜</b><table><tr><td>格子<li>条目<ul><li>更深");
  write("css-is-html.html", "<link rel=stylesheet href=sheet.css><title>样式</title><p>样式表其实是网页</p>");
  write("sheet.css", "<!DOCTYPE html><html><body><p>{ not css }</p></body></html>");
  write("bad-picture.html", "<title>图</title><img src=not-a-picture.png width=40 height=30><p>图片坏了</p>");
  write("not-a-picture.png", "this is no picture at all");
  write("links.html", "<title>链接</title><p><a href=\"javascript:alert(1)\">脚本链接</a></p>"
                      "<p><a href=\"file:///etc/passwd\">文件链接</a></p>");
  write("loop.html", "<title>never shown</title>");
  write("cut.html", "<title>断了</title>" + std::string(256 * 1024, 'x'));
  filmframe::server::Server server(filmframe::server::Server::Options{.dataDir = folder.path()});
  ASSERT_TRUE(server.start());
  // The address redirects to itself, so the load can end only by giving up, and the file's own
  // title is never seen.
  server.setFault("/web/loop.html", {.status = 302, .location = "/web/loop.html"});
  // The title is at the front of the page and may well arrive, but a body that breaks off must
  // still count as a failed load.
  server.setFault("/web/cut.html", {.action = filmframe::server::Fault::Action::Truncated});

  struct Case {
    const char* path;
    bool shows;        // false: "加载失败"
    const char* text;  // a piece of what shows
  };
  const std::vector<Case> cases{
      {"/web/noise.html", true, ""},
      {"/web/soup.html", true, "条目"},
      {"/web/css-is-html.html", true, "样式表其实是网页"},
      {"/web/bad-picture.html", true, "图片坏了"},
      {"/web/links.html", true, "脚本链接"},
      {"/web/loop.html", false, ""},
      {"/web/cut.html", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto page = open(model(server.baseUrl() + c.path));
    ASSERT_TRUE(app.runUntil([&] { return !page->d3WebView()->isLoading(); }, std::chrono::seconds(30)));
    if (c.shows) {
      EXPECT_EQ(app.statusOverlayText(), std::nullopt);
      // A page that shows must also report the address it was opened with, even if its contents
      // are damaged.
      EXPECT_EQ(page->d3WebView()->url(), server.baseUrl() + c.path);
      EXPECT_NE(page->d3WebView()->text().find(c.text), std::string::npos);
    } else {
      EXPECT_EQ(app.statusOverlayText(), "加载失败");
    }
    // Pictures that are no pictures come and go without a trace.
    app.runUntil([] { return false; }, std::chrono::milliseconds(100));
    (void)app.screenshot();
    if (std::string(c.path) == "/web/links.html") {
      // Neither link is followed, and nothing waits for them.
      const auto links = linksOf(*page->d3WebView());
      // Both addresses must be found here; otherwise the loop below would check less than it seems
      // to.
      ASSERT_EQ(links.size(), 2u);
      for (const auto& [href, point] : links) {
        SCOPED_TRACE(href);
        // The tap itself must land, but it may not start a load, raise a notice or change the
        // address.
        ASSERT_TRUE(app.tap(point));
        EXPECT_FALSE(page->d3WebView()->isLoading());
        EXPECT_EQ(app.statusOverlayText(), std::nullopt);
        EXPECT_EQ(page->d3WebView()->url(), server.baseUrl() + c.path);
      }
    }
    navigation->popViewControllerAnimated(false);
    // The failure notice needs time to go, because the next case may expect no notice at all.
    app.advance(2);
  }
}

}  // namespace
